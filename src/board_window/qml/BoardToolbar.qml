// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import Tesserine.BoardWindow
import Tesserine.Tile

// The floating toolbar: arrange, delete all, choose applications and settings, on a capsule
// that takes every click on it.
Item {
    id: toolbar
    required property BoardViewController controller
    objectName: "toolbar"
    width: toolbarRow.implicitWidth + 8
    height: toolbarRow.implicitHeight + 8

    SystemPalette { id: palette; colorGroup: SystemPalette.Active }

    component ToolbarButton: Item {
        id: button
        property string symbol
        property string title
        signal activated()
        implicitWidth: buttonRow.implicitWidth + 20
        implicitHeight: buttonRow.implicitHeight + 12
        Accessible.role: Accessible.Button
        Accessible.name: title
        Accessible.onPressAction: activated()
        Row {
            id: buttonRow
            anchors.centerIn: parent
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: TileStyle.glyph(button.symbol)
                font.family: TileStyle.symbolFamily
                font.pixelSize: Theme.labelFontSize
                color: palette.windowText
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.title
                font.pixelSize: Theme.labelFontSize
                font.weight: Font.DemiBold
                color: palette.windowText
            }
        }
        MouseArea { anchors.fill: parent; onClicked: button.activated() }
    }
    component ToolbarDivider: Rectangle {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: 1; height: 16
        color: Qt.alpha(palette.windowText, Theme.separatorOpacity)
    }

    CardShadow { blur: 10; offsetY: 4; shadowOpacity: 0.18 }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.alpha(palette.window, Theme.toolbarMaterial)
        border.width: 1
        border.color: Qt.alpha(palette.windowText, Theme.toolbarOutlineOpacity)
    }
    MouseArea { anchors.fill: parent }
    Row {
        id: toolbarRow
        anchors.centerIn: parent
        ToolbarButton {
            symbol: "square.grid.3x2"; title: qsTrId("board.arrange")
            onActivated: toolbar.controller.arrange()
        }
        ToolbarDivider {}
        ToolbarButton {
            symbol: "trash"; title: qsTrId("board.deleteAll")
            onActivated: toolbar.controller.deleteAll()
        }
        ToolbarDivider {}
        ToolbarButton {
            symbol: "app.grid.2x2.topleft.filled"; title: qsTrId("board.chooseApps")
            onActivated: toolbar.controller.chooseApps()
        }
        ToolbarDivider {}
        ToolbarButton {
            symbol: "gearshape"; title: qsTrId("settings.windowTitle")
            onActivated: toolbar.controller.openSettings()
        }
    }
}
