import QtQuick
import QtQuick.Controls
import Tesserine.Tile

// The board's one full-size stack: the empty-board background, the tiles, the archive stack, the
// welcome panel, the toolbar and the filter panel, each at its stacking value.
Item {
    id: boardView
    property var controller
    readonly property var board: controller ? controller.model : null
    anchors.fill: parent

    // Materials follow the desktop palette: translucent fills of its window colour.
    SystemPalette { id: palette; colorGroup: SystemPalette.Active }
    readonly property color primary: palette.windowText
    readonly property color separator: Qt.alpha(primary, Theme.separatorOpacity)
    function material(alpha) { return Qt.rgba(palette.window.r, palette.window.g, palette.window.b, alpha) }

    onWidthChanged: reportSize()
    onHeightChanged: reportSize()
    Component.onCompleted: reportSize()
    function reportSize() {
        if (controller && width > 0 && height > 0)
            controller.updateBoardSize(width, height)
    }

    MouseArea {
        objectName: "boardBackground"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: (mouse) => controller.backgroundClick(mouse.x, mouse.y)
    }

    Repeater {
        id: tileRepeater
        model: controller ? controller.tiles : null
        delegate: Item {
            id: slot
            required property string tileId
            required property real centerX
            required property real centerY
            required property var zRank
            // Kept on the board for its exit only: it fades and shrinks and takes no input.
            required property bool departing
            objectName: "tileSlot"
            enabled: !departing
            // Centre changes jump: moves, settles and size changes are not animated.
            x: centerX * boardView.width - width / 2
            y: centerY * boardView.height - height / 2
            width: tile.width
            height: tile.height
            z: controller.magnifiedTileID, controller.tileStackingValue(zRank, tileId)

            // Arrival and exit are one transition run both ways: fade with a scale from 0.92,
            // on the board's spring.
            opacity: 0
            scale: 0.92
            function settle() {
                transitionOpacity.to = departing ? 0 : 1
                transitionScale.to = departing ? 0.92 : 1
                transitionOpacity.restart()
                transitionScale.restart()
            }
            Component.onCompleted: settle()
            onDepartingChanged: settle()
            SpringAnimation {
                id: transitionScale; target: slot; property: "scale"; to: 1
                spring: Theme.boardSpring; damping: Theme.boardDamping; mass: 1; epsilon: 0.0005
            }
            SpringAnimation {
                id: transitionOpacity; target: slot; property: "opacity"; to: 1
                spring: Theme.boardSpring; damping: Theme.boardDamping; mass: 1; epsilon: 0.005
            }

            TileView {
                id: tile
                model: boardView.board
                tileId: slot.tileId
                onHideAfterCopyRequested: controller.scheduleHideAfterCopy()
            }
            Connections {
                target: tile.viewState
                function onMagnifiedChanged() { controller.publishMagnified(slot.tileId, tile.viewState.magnified) }
            }
        }
    }

    // Stand-in for the archive stack: its header and one summary row per archived tile.
    Item {
        id: archiveStack
        objectName: "archiveStack"
        visible: controller && controller.archiveVisible
        readonly property real centerX: board && board.archiveCenterX !== undefined ? board.archiveCenterX : 0
        readonly property real centerY: board && board.archiveCenterY !== undefined ? board.archiveCenterY : 0
        width: 204
        height: 360
        x: centerX * boardView.width - width / 2
        y: centerY * boardView.height - height / 2
        z: controller ? controller.archiveStackingValue : 0

        CardShadow {}
        Rectangle {
            id: archiveCard
            anchors.fill: parent
            radius: Theme.cornerRadius
            color: boardView.material(Theme.regularMaterial)
            border.color: boardView.separator
            border.width: 1
        }
        // Clicks on the stack never reach the empty board.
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
                    color: boardView.primary
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: boardView.separator }
            }
            ListView {
                width: parent.width
                height: parent.height - 36
                clip: true
                spacing: 6
                topMargin: 10; bottomMargin: 10; leftMargin: 10; rightMargin: 10
                model: controller ? controller.archiveTiles : null
                delegate: Rectangle {
                    required property string previewText
                    required property string kind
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
                            if (kind === "image") return qsTrId("archive.image")
                            if (kind === "files") {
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

    // Shown only while the whole board is empty; it takes no clicks.
    Item {
        objectName: "welcomePanel"
        visible: controller && controller.welcomeVisible
        enabled: false
        width: welcomeColumn.width + 48
        height: welcomeColumn.height + 48
        x: (boardView.width - width) / 2
        y: (boardView.height - height) / 2
        Rectangle {
            anchors.fill: parent
            radius: Theme.panelRadius
            color: boardView.material(Theme.regularMaterial)
            border.width: 1
            border.color: Qt.alpha(boardView.primary, Theme.panelOutlineOpacity)
        }
        Column {
            id: welcomeColumn
            anchors.centerIn: parent
            spacing: 8
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTrId("board.welcome.title")
                font.pixelSize: Theme.titleFontSize
                font.weight: Font.DemiBold
                color: boardView.primary
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, 440)
                text: qsTrId("board.welcome.message")
                font.pixelSize: Theme.messageFontSize
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: boardView.primary
            }
        }
    }

    component ToolbarButton: Item {
        id: button
        property string symbol
        property string title
        signal activated()
        implicitWidth: buttonRow.implicitWidth + 20
        implicitHeight: buttonRow.implicitHeight + 12
        Accessible.role: Accessible.Button
        Accessible.name: title
        Accessible.onPressAction: activated()
        Row {
            id: buttonRow
            anchors.centerIn: parent
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: TileStyle.glyph(button.symbol)
                font.family: TileStyle.symbolFamily
                font.pixelSize: Theme.labelFontSize
                color: boardView.primary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.title
                font.pixelSize: Theme.labelFontSize
                font.weight: Font.DemiBold
                color: boardView.primary
            }
        }
        MouseArea { anchors.fill: parent; onClicked: button.activated() }
    }
    component ToolbarDivider: Rectangle {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: 1; height: 16
        color: boardView.separator
    }

    Item {
        objectName: "toolbar"
        z: Theme.toolbarStacking
        width: toolbarRow.implicitWidth + 8
        height: toolbarRow.implicitHeight + 8
        x: (boardView.width - width) / 2
        y: 32 - height / 2
        CardShadow { blur: 10; offsetY: 4; shadowOpacity: 0.18 }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: boardView.material(Theme.toolbarMaterial)
            border.width: 1
            border.color: Qt.alpha(boardView.primary, Theme.toolbarOutlineOpacity)
        }
        MouseArea { anchors.fill: parent }
        Row {
            id: toolbarRow
            anchors.centerIn: parent
            ToolbarButton { symbol: "square.grid.3x2"; title: qsTrId("board.arrange"); onActivated: controller.arrange() }
            ToolbarDivider {}
            ToolbarButton { symbol: "trash"; title: qsTrId("board.deleteAll"); onActivated: controller.deleteAll() }
            ToolbarDivider {}
            ToolbarButton {
                symbol: "app.grid.2x2.topleft.filled"; title: qsTrId("board.chooseApps")
                onActivated: controller.chooseApps()
            }
            ToolbarDivider {}
            ToolbarButton { symbol: "gearshape"; title: qsTrId("settings.windowTitle"); onActivated: controller.openSettings() }
        }
    }

    Column {
        objectName: "filterPanel"
        visible: controller && controller.filterPanelVisible
        z: Theme.filterPanelStacking
        spacing: 8
        x: (boardView.width - width) / 2
        y: 56
        // The applications box arrives with the filter box; until then the panel holds the
        // show-all button only.
        Item {
            objectName: "showAllButton"
            visible: controller && controller.filterActive
            anchors.horizontalCenter: parent.horizontalCenter
            width: showAllText.implicitWidth + 32
            height: showAllText.implicitHeight + 16
            Rectangle { anchors.fill: parent; radius: height / 2; color: boardView.material(Theme.thinMaterial) }
            Text {
                id: showAllText
                anchors.centerIn: parent
                text: qsTrId("filter.showAll")
                font.pixelSize: Theme.labelFontSize
                font.weight: Font.DemiBold
                color: boardView.primary
            }
            Accessible.role: Accessible.Button
            Accessible.name: showAllText.text
            MouseArea { anchors.fill: parent; onClicked: controller.showAll() }
        }
    }
}
