// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tesserine.AuxWindows

// The About window's content: the icon, name and version, the credits, the copyright line and
// the links to the maker's site, centred in the 500 x 600 window.
DesktopPaletteRoot {
    id: root
    required property AboutViewController controller
    implicitWidth: 500
    implicitHeight: 600

    SystemPalette { id: desktop; colorGroup: SystemPalette.Active }
    readonly property color secondary: Qt.rgba(desktop.windowText.r, desktop.windowText.g, desktop.windowText.b, 0.62)
    readonly property color separator: Qt.rgba(desktop.windowText.r, desktop.windowText.g, desktop.windowText.b, 0.18)

    Rectangle { anchors.fill: parent; color: desktop.window }

    ColumnLayout {
        anchors.centerIn: parent
        width: root.width
        spacing: 0

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 36
            Layout.bottomMargin: 20
            spacing: 12

            AboutIconItem {
                objectName: "icon"
                visible: root.controller.hasIcon
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 128
                Layout.preferredHeight: 128
                image: root.controller.icon
            }
            Label {
                objectName: "name"
                Layout.alignment: Qt.AlignHCenter
                text: root.controller.displayName
                textFormat: Text.PlainText
                font.pixelSize: 28
                font.weight: Font.DemiBold
                color: desktop.windowText
            }
            Label {
                objectName: "version"
                Layout.alignment: Qt.AlignHCenter
                text: root.controller.versionLine
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: root.secondary
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: root.separator }

        ScrollView {
            id: creditsScroll
            objectName: "creditsScroll"
            Layout.fillWidth: true
            Layout.leftMargin: 36
            Layout.rightMargin: 36
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            Layout.preferredHeight: Math.min(200, credits.implicitHeight)
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            TextEdit {
                id: credits
                objectName: "credits"
                width: creditsScroll.availableWidth
                text: root.controller.creditsText
                textFormat: TextEdit.RichText
                wrapMode: TextEdit.Wrap
                readOnly: true
                selectByMouse: true
                textMargin: 4
                color: root.secondary
                selectionColor: desktop.highlight
                selectedTextColor: desktop.highlightedText
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: root.separator }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.bottomMargin: 20
            spacing: 12

            Label {
                objectName: "copyright"
                Layout.fillWidth: true
                Layout.leftMargin: 36
                Layout.rightMargin: 36
                text: root.controller.copyright
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 11
                color: root.secondary
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 20
                AboutLink {
                    objectName: "websiteLink"
                    titleKey: "about.link.website"
                    onClicked: root.controller.openWebsite()
                }
                AboutLink {
                    objectName: "privacyLink"
                    titleKey: "about.link.privacy"
                    onClicked: root.controller.openPrivacy()
                }
                AboutLink {
                    objectName: "supportLink"
                    titleKey: "about.link.support"
                    onClicked: root.controller.openSupport()
                }
            }
        }
    }
}
