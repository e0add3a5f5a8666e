// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import Tesserine.Tile

// The face of a control bar button: a symbol on a round, translucent backing; white with a
// black symbol while active.
Item {
    id: label
    property string symbol
    property bool active: false
    implicitWidth: Theme.barButtonSize
    implicitHeight: Theme.barButtonSize

    SystemPalette { id: palette; colorGroup: SystemPalette.Active }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: label.active ? "white" : Qt.alpha(palette.window, Theme.regularMaterial)
    }
    Text {
        anchors.centerIn: parent
        text: TileStyle.glyph(label.symbol)
        font.family: TileStyle.symbolFamily
        font.pixelSize: Theme.barSymbolSize
        font.weight: Font.DemiBold
        color: label.active ? "black" : palette.windowText
    }
}
