// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One on-off setting: its title with the factory value, the explanation under it, and the switch
// at the far end. isOn shows the setting; toggled says what the user asked for.
RowLayout {
    id: row
    required property string titleKey
    required property string symbol
    required property string subtitleKey
    required property bool defaultOn
    property bool isOn
    signal toggled(bool on)
    spacing: 16

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        SettingsTitle {
            Layout.fillWidth: true
            text: qsTrId(row.titleKey)
            detail: qsTrId(row.defaultOn ? "settings.default.on" : "settings.default.off")
            symbol: row.symbol
        }
        SettingsCaption {
            Layout.fillWidth: true
            text: qsTrId(row.subtitleKey)
        }
    }
    Switch {
        objectName: "switch"
        checked: row.isOn
        // Bound again after the request, so that a setting that refused the change (isOn did not
        // move) takes the switch back to what it is.
        onToggled: {
            row.toggled(checked)
            checked = Qt.binding(() => row.isOn)
        }
        Accessible.name: qsTrId(row.titleKey)
    }
}
