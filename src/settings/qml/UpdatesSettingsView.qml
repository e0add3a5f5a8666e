// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tesserine.Settings

// The Updates tab: the automatic check at launch, and a check now with the time of the last one.
FocusScope {
    id: view
    required property UpdatesSettingsController controller
    implicitWidth: sections.implicitWidth
    implicitHeight: sections.implicitHeight

    ColumnLayout {
        id: sections
        width: view.width
        spacing: 10

        SettingsSection {
            Layout.fillWidth: true
            header: qsTrId("updates.section.automatic")
            SettingsSwitchRow {
                objectName: "autoCheckRow"
                Layout.fillWidth: true
                titleKey: "updates.automatic.title"
                symbol: "arrow.down.circle"
                subtitleKey: "updates.automatic.subtitle"
                defaultOn: true
                isOn: view.controller.autoCheckForUpdates
                onToggled: (on) => view.controller.autoCheckForUpdates = on
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            header: qsTrId("updates.section.manual")
            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    SettingsTitle {
                        Layout.fillWidth: true
                        text: qsTrId("updates.manual.title")
                        symbol: "arrow.clockwise"
                    }
                    SettingsCaption {
                        objectName: "lastChecked"
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: view.controller.lastCheckedText
                    }
                }
                // A column whose only stretching line is hidden does not stretch itself.
                Item { Layout.fillWidth: true }
                Button {
                    id: checkButton
                    objectName: "checkButton"
                    text: qsTrId("updates.manual.button")
                    enabled: !view.controller.isChecking
                    Accessible.name: text
                    onClicked: view.controller.checkNow()
                    // Keeps its width while the label gives way to the indicator.
                    contentItem: Item {
                        implicitWidth: buttonLabel.implicitWidth
                        implicitHeight: buttonLabel.implicitHeight
                        Label {
                            id: buttonLabel
                            anchors.centerIn: parent
                            visible: !view.controller.isChecking
                            text: checkButton.text
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: checkButton.palette.buttonText
                        }
                        BusyIndicator {
                            objectName: "checkBusy"
                            anchors.centerIn: parent
                            width: 16
                            height: 16
                            visible: running
                            running: view.controller.isChecking
                        }
                    }
                }
            }
        }
    }
}
