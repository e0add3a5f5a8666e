// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/BoardModel.h"
#include "board/model/Tile.h"
#include "board/model/TileListModel.h"

#include <QtQml/qqml.h>

// The board core's types as the views see them. The core stays free of QML; these declarations
// give its enums and objects their QML names: `case TileKind.Image:`, `RichFormat.Rtfd`, a
// `required property BoardModel model`.
namespace tesserine::qml {

namespace TileKindForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(tesserine::TileContent)
QML_NAMED_ELEMENT(TileKind)
} // namespace TileKindForeign

namespace RichFormatForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(tesserine::RichContent)
QML_NAMED_ELEMENT(RichFormat)
} // namespace RichFormatForeign

struct BoardModelForeign {
    Q_GADGET
    QML_FOREIGN(tesserine::BoardModel)
    QML_NAMED_ELEMENT(BoardModel)
    QML_UNCREATABLE("The application has one board model.")
};

struct TileListModelForeign {
    Q_GADGET
    QML_FOREIGN(tesserine::TileListModel)
    QML_NAMED_ELEMENT(TileListModel)
    QML_UNCREATABLE("Board view controllers make the tile lists.")
};

} // namespace tesserine::qml
