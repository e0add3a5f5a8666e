// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tesserine.AuxWindows
import Tesserine.UpdateWindow

// The update window's content: which version is out, its notes, the feed's offer and the
// buttons. Its implicit height is the window's content height.
DesktopPaletteRoot {
    id: root
    required property VersionCheckUpdateView view
    implicitWidth: 520
    implicitHeight: column.implicitHeight + 40

    SystemPalette { id: desktop; colorGroup: SystemPalette.Active }
    readonly property color secondary: Qt.rgba(desktop.windowText.r, desktop.windowText.g, desktop.windowText.b, 0.62)
    readonly property color separator: Qt.rgba(desktop.windowText.r, desktop.windowText.g, desktop.windowText.b, 0.18)

    Rectangle { anchors.fill: parent; color: desktop.window }

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: root.width - 40
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            Text {
                objectName: "symbol"
                Layout.preferredWidth: 64
                Layout.preferredHeight: 64
                Layout.alignment: Qt.AlignTop
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: root.view.symbolGlyph
                font.family: root.view.symbolFamily
                font.pixelSize: 48
                font.weight: Font.Light
                color: desktop.windowText
                opacity: 0.6
                Accessible.ignored: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 8
                Label {
                    objectName: "title"
                    Layout.fillWidth: true
                    text: root.view.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: desktop.windowText
                }
                Label {
                    objectName: "versionLine"
                    Layout.fillWidth: true
                    text: root.view.versionLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: root.secondary
                }
            }
        }

        Label {
            objectName: "info"
            visible: root.view.info !== ""
            Layout.fillWidth: true
            text: root.view.info
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: desktop.windowText
        }

        Rectangle {
            objectName: "offerBox"
            visible: root.view.hasOffer
            Layout.fillWidth: true
            implicitHeight: offerSentence.implicitHeight + 20
            radius: 8
            color: desktop.base
            border.width: 1
            border.color: root.separator
            Label {
                id: offerSentence
                objectName: "offerSentence"
                x: 12
                width: parent.width - 24
                anchors.verticalCenter: parent.verticalCenter
                text: root.view.offerSentence
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                color: desktop.windowText
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Button {
                objectName: "offerButton"
                visible: root.view.hasOffer
                text: root.view.offerButton
                onClicked: root.view.store()
            }
            Button {
                objectName: "cancelButton"
                text: qsTrId("updates.window.cancel")
                onClicked: root.view.cancel()
            }
            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 24
            }
            Button {
                objectName: "okButton"
                text: qsTrId("buttonOK")
                highlighted: true
                onClicked: root.view.ok()
            }
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: root.view.ok()
    }
    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: root.view.cancel()
    }
}
