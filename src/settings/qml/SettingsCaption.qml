// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls

// The small explanation under a setting's title, in the secondary colour, wrapping.
Label {
    SystemPalette { id: palette; colorGroup: SystemPalette.Active }
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pixelSize: 11
    color: Qt.alpha(palette.windowText, 0.62)
}
