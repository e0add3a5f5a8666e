// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls
import Tesserine.AuxWindows

// The licence window's content: the agreement as read-only, selectable text on the text
// background, filling the 560 x 640 window.
DesktopPaletteRoot {
    id: root
    required property LicenseAgreementViewController controller
    implicitWidth: 560
    implicitHeight: 640

    SystemPalette { id: desktop; colorGroup: SystemPalette.Active }

    Rectangle { anchors.fill: parent; color: desktop.base }

    ScrollView {
        id: scroll
        objectName: "licenseScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        TextEdit {
            objectName: "licenseText"
            width: scroll.availableWidth
            text: root.controller.text
            textFormat: TextEdit.RichText
            wrapMode: TextEdit.Wrap
            readOnly: true
            selectByMouse: true
            textMargin: 16
            color: desktop.text
            selectionColor: desktop.highlight
            selectedTextColor: desktop.highlightedText
        }
    }
}
