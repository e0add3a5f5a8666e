// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Layouts

// The thin line between two rows of a section.
Rectangle {
    SystemPalette { id: palette; colorGroup: SystemPalette.Active }
    Layout.fillWidth: true
    implicitHeight: 1
    color: Qt.alpha(palette.windowText, 0.12)
}
