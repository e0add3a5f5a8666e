// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import Tesserine.BoardWindow
import Tesserine.Tile

// One archived tile in the archive list, in the tile's colours: its image preview or one line of
// summary, which brings the tile back onto the board when clicked, and a close button that
// deletes it for good.
Item {
    id: row
    required property ArchiveList archive
    required property string tileId
    required property string summaryText
    required property bool showsPreview
    required property string previewSource
    required property size previewSourceSize
    required property color fillColor
    required property color borderColor
    required property color inkColor
    // Until then an image row keeps the preview's place empty.
    property bool previewsEnabled: true
    // Shows the preview, or the summary where there is none or the image did not decode.
    readonly property bool previewShown: showsPreview && preview.status !== Image.Error
    objectName: "archiveCopyRow"
    // Arrivals and exits scale about the row's top.
    transformOrigin: Item.Top
    height: Math.max(previewShown ? preview.height : summary.implicitHeight, close.height) + 14

    Rectangle {
        anchors.fill: parent
        radius: Theme.rowRadius
        color: row.fillColor
        border.width: 1
        border.color: row.borderColor
    }

    // The main button: the whole row but the close button.
    Item {
        id: mainButton
        objectName: "archiveRowButton"
        width: close.x - 6
        height: parent.height
        Accessible.role: Accessible.Button
        Accessible.name: row.summaryText
        Accessible.onPressAction: row.archive.restoreTile(row.tileId)

        Image {
            id: preview
            objectName: "archivePreview"
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: row.archive.previewWidth
            height: row.archive.previewHeight
            visible: row.previewShown
            source: row.showsPreview && row.previewsEnabled ? row.previewSource : ""
            sourceSize: Qt.size(row.previewSourceSize.width * Screen.devicePixelRatio,
                                row.previewSourceSize.height * Screen.devicePixelRatio)
            fillMode: Image.PreserveAspectCrop
            // Decoded on Qt Quick's loader thread: scrolling never waits for a screenshot.
            asynchronous: true
            cache: false
            smooth: true
            // Rounded corners without a shader: the row's opaque fill drawn around a rounded
            // rectangle over the image's corners.
            Rectangle {
                anchors.fill: parent
                anchors.margins: -3
                radius: 6 + 3
                color: "transparent"
                border.width: 3
                border.color: row.fillColor
            }
        }
        Text {
            id: summary
            objectName: "archiveSummary"
            x: 10
            width: parent.width - 10
            anchors.verticalCenter: parent.verticalCenter
            visible: !row.previewShown
            text: row.summaryText
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.pixelSize: Theme.labelFontSize
            color: row.inkColor
        }
        MouseArea {
            anchors.fill: parent
            onPressed: row.archive.rowPressed()
            onClicked: row.archive.restoreTile(row.tileId)
        }
    }

    Item {
        id: close
        objectName: "archiveRowClose"
        x: row.width - 6 - width
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        Accessible.role: Accessible.Button
        Accessible.name: qsTrId("tile.close")
        Accessible.onPressAction: row.archive.removeTile(row.tileId)
        Text {
            anchors.centerIn: parent
            text: TileStyle.glyph("xmark")
            font.family: TileStyle.symbolFamily
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: row.inkColor
        }
        MouseArea {
            anchors.fill: parent
            onPressed: row.archive.rowPressed()
            onClicked: row.archive.removeTile(row.tileId)
        }
    }
}
