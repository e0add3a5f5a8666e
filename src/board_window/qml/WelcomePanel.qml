// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import Tesserine.Tile

// What an empty board shows in its middle. It takes no clicks: they reach the empty board.
Item {
    objectName: "welcomePanel"
    enabled: false
    width: welcomeColumn.width + 48
    height: welcomeColumn.height + 48

    SystemPalette { id: palette; colorGroup: SystemPalette.Active }

    Rectangle {
        anchors.fill: parent
        radius: Theme.panelRadius
        color: Qt.alpha(palette.window, Theme.regularMaterial)
        border.width: 1
        border.color: Qt.alpha(palette.windowText, Theme.panelOutlineOpacity)
    }
    Column {
        id: welcomeColumn
        anchors.centerIn: parent
        spacing: 8
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("board.welcome.title")
            font.pixelSize: Theme.titleFontSize
            font.weight: Font.DemiBold
            color: palette.windowText
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 440)
            text: qsTrId("board.welcome.message")
            font.pixelSize: Theme.messageFontSize
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: palette.windowText
        }
    }
}
