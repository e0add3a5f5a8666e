// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick

// What the board window shows above its root view: the board's faint tint and the place where
// the board view is loaded.
Item {
    id: surface
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.05)
    }

    Loader {
        objectName: "boardViewSlot"
        anchors.fill: parent
    }
}
