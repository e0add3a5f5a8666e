// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tesserine.Settings
import Tesserine.Tile

// The settings window's content: the General and Updates tabs, 480 points wide and as tall as the
// tab shown. Its implicit height is the window's content height; a screen too short for it scrolls.
// The controls take the desktop's palette from here: Fusion's own stays light on a dark desktop.
Control {
    id: root
    objectName: "SettingsRootView"
    required property SettingsRootController controller
    readonly property int margin: 12
    implicitWidth: 480
    implicitHeight: column.implicitHeight + 2 * margin
    padding: 0
    focus: true

    SystemPalette { id: desktop; colorGroup: SystemPalette.Active }
    SystemPalette { id: desktopInactive; colorGroup: SystemPalette.Inactive }
    SystemPalette { id: desktopDisabled; colorGroup: SystemPalette.Disabled }
    Component.onCompleted: {
        const roles = ["window", "windowText", "base", "alternateBase", "text", "button", "buttonText",
                       "highlight", "highlightedText", "light", "midlight", "mid", "dark", "shadow",
                       "placeholderText"]
        for (const role of roles) {
            palette.active[role] = Qt.binding(() => desktop[role])
            palette.inactive[role] = Qt.binding(() => desktopInactive[role])
            palette.disabled[role] = Qt.binding(() => desktopDisabled[role])
        }
    }

    component SettingsTabButton: TabButton {
        id: tab
        property string symbol
        Accessible.name: text
        onClicked: root.controller.selectedTab = TabBar.index
        contentItem: Row {
            spacing: 6
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: TileStyle.glyph(tab.symbol)
                font.family: TileStyle.symbolFamily
                font.pixelSize: 16
                color: desktop.windowText
                Accessible.ignored: true
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: tab.text
                font.pixelSize: Theme.labelFontSize
                color: desktop.windowText
            }
        }
    }

    background: Rectangle { color: desktop.window }

    contentItem: Flickable {
        contentWidth: width
        contentHeight: root.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        clip: interactive
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            x: root.margin
            y: root.margin
            width: root.width - 2 * root.margin
            spacing: 12

            TabBar {
                id: tabs
                objectName: "tabs"
                Layout.fillWidth: true
                // A click moves the index from inside the control, which keeps this binding.
                currentIndex: root.controller.selectedTab
                SettingsTabButton {
                    objectName: "generalTab"
                    text: qsTrId("settingsTabGeneralTitle")
                    symbol: "gear"
                }
                SettingsTabButton {
                    objectName: "updatesTab"
                    text: qsTrId("settingsTabUpdatesTitle")
                    symbol: "arrow.down.circle"
                }
            }

            // Hidden tabs take no room, so the column is as tall as the one shown.
            GeneralSettingsView {
                objectName: "generalView"
                Layout.fillWidth: true
                visible: root.controller.selectedTab === 0
                focus: visible
                controller: root.controller.general
            }
            UpdatesSettingsView {
                objectName: "updatesView"
                Layout.fillWidth: true
                visible: root.controller.selectedTab === 1
                focus: visible
                controller: root.controller.updates
            }
        }
    }

    Shortcut {
        sequences: [StandardKey.NextChild, StandardKey.PreviousChild]
        onActivated: root.controller.selectedTab = 1 - root.controller.selectedTab
    }
    Shortcut {
        sequences: [StandardKey.Close]
        onActivated: root.Window.window.close()
    }
}
