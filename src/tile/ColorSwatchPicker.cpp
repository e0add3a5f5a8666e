// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/ColorSwatchPicker.h"

#include "board/model/BoardModel.h"

#include <QVariantMap>

namespace tesserine {

// Works out which swatch marks a tile's colour and hands the palette to QML. The two sides meet in
// the palette index: swatchSelection passes its slot through normalizedSlot, and swatches keeps
// the order of palette().
SwatchSelection swatchSelection(const Tile &tile, const BoardModel &model)
{
    if (tile.customColor)
        return {-1, true};
    // The optional is tested, not its value, so slot 0 on the tile still wins over the
    // application's slot.
    const qint64 slot = tile.colorSlot ? *tile.colorSlot : appColorSlot(appKey(tile), model);
    return {normalizedSlot(slot), false};
}

QVariantList ColorSwatchPalette::swatches() const
{
    QVariantList result;
    for (const TileSwatch &swatch : palette()) {
        result.append(QVariantMap{
            {QStringLiteral("fill"), swatch.fill},
            {QStringLiteral("border"), swatch.border},
            {QStringLiteral("name"), qtTrId(swatch.nameKey.toUtf8().constData())},
        });
    }
    return result;
}

QString ColorSwatchPalette::systemColorsName() const
{
    return qtTrId("tile.color.system");
}

} // namespace tesserine
