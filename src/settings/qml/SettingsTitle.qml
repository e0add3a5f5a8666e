// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tesserine.Tile

// A setting's title after its symbol; detail follows in the secondary colour. The icon font's
// glyphs stand above its baseline, so the symbol is centred on the text rather than set on it.
RowLayout {
    id: title
    property string text
    property string symbol
    property string detail
    spacing: 6

    SystemPalette { id: palette; colorGroup: SystemPalette.Active }
    readonly property color secondary: Qt.alpha(palette.windowText, 0.62)

    Label {
        Layout.alignment: Qt.AlignVCenter
        text: TileStyle.glyph(title.symbol)
        font.family: TileStyle.symbolFamily
        font.pixelSize: 16
        color: title.secondary
        Accessible.ignored: true
    }
    Label {
        objectName: "titleText"
        Layout.alignment: Qt.AlignVCenter
        text: title.text
        textFormat: Text.PlainText
        font.pixelSize: Theme.labelFontSize
        color: palette.windowText
    }
    Label {
        objectName: "titleDetail"
        Layout.alignment: Qt.AlignVCenter
        visible: title.detail !== ""
        text: title.detail
        textFormat: Text.PlainText
        font.pixelSize: Theme.labelFontSize
        color: title.secondary
    }
}
