// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick

// What the board window shows above its root view: the place where the board view is loaded.
// The board's faint tint is the window's own colour.
Item {
    id: surface
    anchors.fill: parent

    Loader {
        objectName: "boardViewSlot"
        anchors.fill: parent
    }
}
