// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls
import Tesserine.BoardWindow
import Tesserine.Tile

// The applications box: every application with tiles on the board, in its colour, with a
// checkbox that is on while the application is allowed. Unticking one excludes it: its tiles go
// and its copies are no longer taken.
Item {
    id: box
    required property BoardViewController controller
    readonly property BoardAppsList apps: controller.appsList
    objectName: "boardAppsBox"
    width: 300
    height: content.height + 24

    SystemPalette { id: palette; colorGroup: SystemPalette.Active }

    CardShadow { blur: 16; offsetY: 6; shadowOpacity: 0.2 }
    // The material all but opaque: with no blur behind it, tiles' text would read through the
    // names.
    Rectangle {
        anchors.fill: parent
        radius: Theme.panelRadius
        color: Qt.alpha(palette.window, 0.96)
    }
    // Clicks inside the box go no further.
    MouseArea { anchors.fill: parent }

    Column {
        id: content
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 4

        Text {
            objectName: "boardAppsEmpty"
            visible: box.apps.count === 0
            width: parent.width
            topPadding: 4
            bottomPadding: 4
            text: qsTrId("board.apps.empty")
            font.pixelSize: Theme.labelFontSize
            color: palette.windowText
        }

        ListView {
            id: list
            objectName: "boardAppsList"
            visible: box.apps.count > 0
            width: parent.width
            height: box.apps.listHeight
            spacing: 2
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: box.apps
            ScrollBar.vertical: ScrollBar {}

            delegate: Item {
                id: appRow
                required property string appKey
                required property string displayName
                required property color fillColor
                required property color borderColor
                required property bool allowed
                objectName: "boardAppsRow"
                width: ListView.view.width
                height: Math.max(28, check.implicitHeight)

                Rectangle {
                    objectName: "appColorDot"
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    radius: 7
                    color: appRow.fillColor
                    border.width: 1
                    border.color: appRow.borderColor
                }
                Text {
                    x: 8 + 14 + 8
                    width: check.x - 8 - x
                    anchors.verticalCenter: parent.verticalCenter
                    text: appRow.displayName
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.pixelSize: Theme.labelFontSize
                    color: palette.windowText
                }
                CheckBox {
                    id: check
                    objectName: "appAllowedCheck"
                    x: appRow.width - 8 - width
                    anchors.verticalCenter: parent.verticalCenter
                    padding: 0
                    checked: appRow.allowed
                    Accessible.name: appRow.displayName
                    onToggled: box.apps.setAllowed(appRow.appKey, checked)
                    // A box of the palette's colours, ticked with the check mark symbol.
                    indicator: Rectangle {
                        implicitWidth: 16
                        implicitHeight: 16
                        radius: 4
                        color: check.checked ? palette.highlight : palette.base
                        border.width: 1
                        border.color: check.checked ? palette.highlight : Qt.alpha(palette.windowText, 0.45)
                        Text {
                            anchors.centerIn: parent
                            visible: check.checked
                            text: TileStyle.glyph("checkmark")
                            font.family: TileStyle.symbolFamily
                            font.pixelSize: 13
                            color: palette.highlightedText
                        }
                    }
                }
            }
        }
    }
}
