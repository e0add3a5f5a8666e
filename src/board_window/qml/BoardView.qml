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
    readonly property color separator: Qt.rgba(primary.r, primary.g, primary.b, 0.18)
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
            // on the board's spring, response 0.35 and damping fraction 0.78: stiffness
            // k = (2*pi/r)^2 = 322.3, damping c = 2*z*sqrt(k) = 28.0 for unit mass. Qt integrates
            // its spring in 16 ms steps and takes both per step, so they are given as k * 0.016
            // and c * 0.016.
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
                spring: 5.157; damping: 0.448; mass: 1; epsilon: 0.0005
            }
            SpringAnimation {
                id: transitionOpacity; target: slot; property: "opacity"; to: 1
                spring: 5.157; damping: 0.448; mass: 1; epsilon: 0.005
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

        // The tiles' nine-patch shadow (black at 22 %, blur 18, 10 points down): a prepared image
        // draws with every scene graph backend, a blur effect needs shaders.
        BorderImage {
            anchors.fill: parent
            anchors.margins: -36
            anchors.topMargin: -26
            anchors.bottomMargin: -46
            source: "image://tesserine-shadow/card"
            border { left: 64; right: 64; top: 64; bottom: 64 }
            smooth: true
            cache: true
        }
        Rectangle {
            id: archiveCard
            anchors.fill: parent
            radius: 28
            color: boardView.material(0.86)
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
                    font.pixelSize: 13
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
                    radius: 10
                    color: fillColor
                    border.color: borderColor
                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: 10; anchors.rightMargin: 6
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        font.pixelSize: 13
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
            radius: 16
            color: boardView.material(0.86)
            border.width: 1
            border.color: Qt.rgba(boardView.primary.r, boardView.primary.g, boardView.primary.b, 0.35)
        }
        Column {
            id: welcomeColumn
            anchors.centerIn: parent
            spacing: 8
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTrId("board.welcome.title")
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: boardView.primary
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, 440)
                text: qsTrId("board.welcome.message")
                font.pixelSize: 14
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
                font.pixelSize: 13
                color: boardView.primary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.title
                font.pixelSize: 13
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
        z: 1000000
        width: toolbarRow.implicitWidth + 8
        height: toolbarRow.implicitHeight + 8
        x: (boardView.width - width) / 2
        y: 32 - height / 2
        // The same nine-patch drawn at 10/18 of its size: blur 10, 4 points down, black at 18 %.
        BorderImage {
            readonly property real shrink: 10 / 18
            transformOrigin: Item.TopLeft
            scale: shrink
            x: -36 * shrink
            y: -36 * shrink + 4
            width: parent.width / shrink + 72
            height: parent.height / shrink + 72
            opacity: 0.18 / 0.22
            source: "image://tesserine-shadow/card"
            border { left: 64; right: 64; top: 64; bottom: 64 }
            smooth: true
            cache: true
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: boardView.material(0.82)
            border.width: 1
            border.color: Qt.rgba(boardView.primary.r, boardView.primary.g, boardView.primary.b, 0.55)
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
        z: 1000001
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
            Rectangle { anchors.fill: parent; radius: height / 2; color: boardView.material(0.6) }
            Text {
                id: showAllText
                anchors.centerIn: parent
                text: qsTrId("filter.showAll")
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: boardView.primary
            }
            Accessible.role: Accessible.Button
            Accessible.name: showAllText.text
            MouseArea { anchors.fill: parent; onClicked: controller.showAll() }
        }
    }
}
