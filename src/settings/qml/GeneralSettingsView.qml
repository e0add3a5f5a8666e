// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tesserine.Settings
import Tesserine.Tile

// The General tab: the tile limit, the tile size, copying, huge copies and launch at login, in
// five sections, each bound to the shared preferences.
FocusScope {
    id: view
    required property GeneralSettingsController controller
    implicitWidth: sections.implicitWidth
    implicitHeight: sections.implicitHeight

    ColumnLayout {
        id: sections
        width: view.width
        spacing: 10

        SettingsSection {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                SettingsTitle { text: qsTrId("settings.tiles.title"); symbol: "square.grid.3x2" }
                SettingsCaption { Layout.fillWidth: true; text: qsTrId("settings.tiles.subtitle") }
                SegmentedPicker {
                    objectName: "tileLimitPicker"
                    Layout.fillWidth: true
                    focus: true
                    choices: view.controller.tileLimitChoices
                    currentValue: BoardPreferences.tileLimit
                    onPicked: (value) => BoardPreferences.tileLimit = value
                    Accessible.name: qsTrId("settings.tiles.title")
                }
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                SettingsTitle { text: qsTrId("settings.tileSize.title"); symbol: "rectangle.split.3x1" }
                SettingsCaption { Layout.fillWidth: true; text: qsTrId("settings.tileSize.subtitle") }
                SegmentedPicker {
                    objectName: "tileSizePicker"
                    Layout.fillWidth: true
                    choices: view.controller.tileSizeChoices
                    currentValue: BoardPreferences.tileSize
                    onPicked: (value) => BoardPreferences.tileSize = value
                    Accessible.name: qsTrId("settings.tileSize.title")
                }
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            SettingsSwitchRow {
                objectName: "hideAfterCopyRow"
                Layout.fillWidth: true
                titleKey: "settings.hideAfterCopy.title"
                symbol: "eye.slash"
                subtitleKey: "settings.hideAfterCopy.subtitle"
                defaultOn: false
                isOn: BoardPreferences.hidesAfterCopy
                onToggled: (on) => BoardPreferences.hidesAfterCopy = on
            }
            SettingsSeparator {}
            SettingsSwitchRow {
                objectName: "plainTextRow"
                Layout.fillWidth: true
                titleKey: "settings.plainText.title"
                symbol: "doc.plaintext"
                subtitleKey: "settings.plainText.subtitle"
                defaultOn: false
                isOn: BoardPreferences.copiesPlainText
                onToggled: (on) => BoardPreferences.copiesPlainText = on
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            SettingsSwitchRow {
                objectName: "hugeCopiesRow"
                Layout.fillWidth: true
                titleKey: "settings.hugeCopies.title"
                symbol: "internaldrive"
                subtitleKey: "settings.hugeCopies.subtitle"
                defaultOn: false
                isOn: BoardPreferences.acceptsHugeCopies
                onToggled: (on) => BoardPreferences.acceptsHugeCopies = on
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            SettingsSwitchRow {
                objectName: "launchAtLoginRow"
                Layout.fillWidth: true
                titleKey: "settings.launchAtLogin.title"
                symbol: "person.crop.circle"
                subtitleKey: "settings.launchAtLogin.subtitle"
                defaultOn: false
                isOn: view.controller.opensAtLogin
                onToggled: (on) => view.controller.setOpensAtLogin(on)
            }
        }
    }
}
