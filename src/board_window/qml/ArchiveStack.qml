import QtQuick
import Tesserine.BoardWindow
import Tesserine.Tile

// Stand-in for the archive stack: its header and one summary row per archived tile. Clicks on
// the stack never reach the empty board.
Item {
    id: archiveStack
    required property BoardViewController controller
    objectName: "archiveStack"
    width: 204
    height: 360

    SystemPalette { id: palette; colorGroup: SystemPalette.Active }
    readonly property color separator: Qt.alpha(palette.windowText, Theme.separatorOpacity)

    CardShadow {}
    Rectangle {
        anchors.fill: parent
        radius: Theme.cornerRadius
        color: Qt.alpha(palette.window, Theme.regularMaterial)
        border.color: archiveStack.separator
        border.width: 1
    }
    MouseArea { anchors.fill: parent }
    Column {
        anchors.fill: parent
        clip: true
        Item {
            width: parent.width
            height: 36
            Text {
                anchors.centerIn: parent
                text: qsTrId("archive.title")
                font.pixelSize: Theme.labelFontSize
                font.weight: Font.DemiBold
                color: palette.windowText
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: archiveStack.separator }
        }
        ListView {
            width: parent.width
            height: parent.height - 36
            clip: true
            spacing: 6
            topMargin: 10; bottomMargin: 10; leftMargin: 10; rightMargin: 10
            model: archiveStack.controller.archiveTiles
            delegate: Rectangle {
                required property string previewText
                required property int kind
                required property var filePaths
                required property color fillColor
                required property color borderColor
                required property color inkColor
                width: ListView.view.width - 20
                height: 32
                radius: Theme.rowRadius
                color: fillColor
                border.color: borderColor
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 10; anchors.rightMargin: 6
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    font.pixelSize: Theme.labelFontSize
                    color: inkColor
                    text: {
                        if (kind === TileKind.Image) return qsTrId("archive.image")
                        if (kind === TileKind.Files) {
                            if (!filePaths || filePaths.length === 0) return qsTrId("archive.file")
                            const name = filePaths[0].replace(/\/+$/, "").split("/").pop()
                            return filePaths.length > 1 ? name + " (" + filePaths.length + ")" : name
                        }
                        const line = previewText.replace(/\n/g, " ").trim()
                        return line.length > 0 ? line : " "
                    }
                }
            }
        }
    }
}
