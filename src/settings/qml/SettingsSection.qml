// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One group of a settings form: its rows in a rounded box, under an optional header.
ColumnLayout {
    id: section
    property string header
    default property alias rows: content.data
    spacing: 6

    SystemPalette { id: palette; colorGroup: SystemPalette.Active }

    Label {
        visible: section.header !== ""
        Layout.leftMargin: 4
        text: section.header
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: Qt.alpha(palette.windowText, 0.62)
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: content.implicitHeight + 20
        radius: 8
        color: palette.base
        border.width: 1
        border.color: Qt.alpha(palette.windowText, 0.14)
        ColumnLayout {
            id: content
            x: 12
            y: 10
            width: parent.width - 24
            spacing: 10
        }
    }
}
