// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/Tile.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tesserine {

class BoardModel;

// Which swatch of the colour popover shows the tile's colour: the palette index (-1 for none) and
// whether the rainbow swatch does, for a custom colour.
struct SwatchSelection {
    int selected = -1;
    bool customSelected = false;
    bool operator==(const SwatchSelection &) const = default;
};

// A custom colour marks no palette swatch; otherwise the tile's own slot, else its application's.
SwatchSelection swatchSelection(const Tile &tile, const BoardModel &model);

// The popover's cells as the picker view draws them: the palette in slot order, each with its
// fill, border and localised name, and the name of the rainbow swatch that opens the colour dialog.
class ColorSwatchPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Each entry: {fill, border, name}.
    Q_PROPERTY(QVariantList swatches READ swatches CONSTANT)
    Q_PROPERTY(QString systemColorsName READ systemColorsName CONSTANT)

public:
    using QObject::QObject;

    QVariantList swatches() const;
    QString systemColorsName() const;
};

} // namespace tesserine
