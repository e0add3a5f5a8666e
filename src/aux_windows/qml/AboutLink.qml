// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls

// One link of the About window's footer: its localised title in the link colour, underlined
// under the pointer; a click, Space or Return opens it.
AbstractButton {
    id: link
    required property string titleKey
    text: qsTrId(titleKey)
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Link

    SystemPalette { id: palette; colorGroup: SystemPalette.Active }

    contentItem: Text {
        text: link.text
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.underline: link.hovered || link.visualFocus
        color: palette.highlight
    }
    Keys.onReturnPressed: link.clicked()
    Keys.onEnterPressed: link.clicked()

    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
