// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls

// The root of a small window's view. Qt 6.4's Fusion keeps its own light palette; the controls
// under this root take the desktop's instead, and follow it when it changes.
Control {
    padding: 0

    SystemPalette { id: active; colorGroup: SystemPalette.Active }
    SystemPalette { id: inactive; colorGroup: SystemPalette.Inactive }
    SystemPalette { id: disabled; colorGroup: SystemPalette.Disabled }
    Component.onCompleted: {
        const roles = ["window", "windowText", "base", "alternateBase", "text", "button", "buttonText",
                       "highlight", "highlightedText", "light", "midlight", "mid", "dark", "shadow",
                       "placeholderText"]
        for (const role of roles) {
            palette.active[role] = Qt.binding(() => active[role])
            palette.inactive[role] = Qt.binding(() => inactive[role])
            palette.disabled[role] = Qt.binding(() => disabled[role])
        }
    }
}
