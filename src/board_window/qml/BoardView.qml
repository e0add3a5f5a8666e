// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import Tesserine.BoardWindow
import Tesserine.Tile

// The board's one full-size stack: the empty-board background, the tiles, the archive stack, the
// welcome panel, the toolbar and the filter panel, each at its place and stacking value. The
// views are files of their own; this one composes them and reports the board's size.
Item {
    id: boardView
    required property BoardViewController controller
    readonly property BoardModel board: controller.model
    anchors.fill: parent

    // False while the view is being built: the tiles it starts with do not arrive.
    property bool built: false

    onWidthChanged: reportSize()
    onHeightChanged: reportSize()
    Component.onCompleted: {
        built = true
        reportSize()
    }
    function reportSize() {
        if (controller && width > 0 && height > 0)
            controller.updateBoardSize(width, height)
    }

    MouseArea {
        objectName: "boardBackground"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: (mouse) => boardView.controller.backgroundClick(mouse.x, mouse.y)
    }

    Repeater {
        model: boardView.controller.tiles
        delegate: TileSlot {
            controller: boardView.controller
            arrives: boardView.built
            // Centre changes jump: moves, settles and size changes are not animated.
            x: centerX * boardView.width - width / 2
            y: centerY * boardView.height - height / 2
            z: controller.magnifiedTileID, controller.tileStackingValue(zRank, tileId)
        }
    }

    // Made afresh each time the archive appears, with a fresh hover and drag state; its moves
    // jump.
    Loader {
        objectName: "archiveStackLoader"
        readonly property real centerX: boardView.board.archiveCenterX !== undefined ? boardView.board.archiveCenterX : 0
        readonly property real centerY: boardView.board.archiveCenterY !== undefined ? boardView.board.archiveCenterY : 0
        active: boardView.controller.archiveVisible
        x: centerX * boardView.width - width / 2
        y: centerY * boardView.height - height / 2
        z: boardView.controller.archiveStackingValue
        sourceComponent: ArchiveStack { controller: boardView.controller }
    }

    // Shown only while the whole board is empty.
    WelcomePanel {
        visible: boardView.controller.welcomeVisible
        x: (boardView.width - width) / 2
        y: (boardView.height - height) / 2
    }

    BoardToolbar {
        controller: boardView.controller
        z: Theme.toolbarStacking
        x: (boardView.width - width) / 2
        y: 32 - height / 2
    }

    FilterPanel {
        controller: boardView.controller
        visible: controller.filterPanelVisible
        z: Theme.filterPanelStacking
        x: (boardView.width - width) / 2
        y: 56
    }
}
