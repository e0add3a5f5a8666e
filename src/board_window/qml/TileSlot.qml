// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import Tesserine.BoardWindow
import Tesserine.Tile

// One visible tile on the board: its tile view, the arrival and exit transition around it, and
// what the view tells the board (its copy pulse, a hide after a copy). The board view places and
// stacks it.
Item {
    id: slot
    required property BoardViewController controller
    required property string tileId
    required property real centerX
    required property real centerY
    required property var zRank
    // Kept on the board for its exit only: it fades and shrinks and takes no input.
    required property bool departing
    // Tiles already there when the board is built were restored, not copied: they show at once.
    property bool arrives: true
    objectName: "tileSlot"
    enabled: !departing
    width: tile.width
    height: tile.height

    // Arrival and exit are one transition run both ways: fade with a scale from 0.92, on the
    // board's spring. Both follow the same curve from wherever they are, so they stay in step, and
    // the curve ends once the tile no longer visibly moves.
    opacity: 0
    scale: 0.92
    function settle() {
        transitionOpacity.to = departing ? 0 : 1
        transitionScale.to = departing ? 0.92 : 1
        transition.restart()
    }
    Component.onCompleted: if (arrives) settle(); else { opacity = 1; scale = 1 }
    onDepartingChanged: settle()
    ParallelAnimation {
        id: transition
        NumberAnimation {
            id: transitionScale; target: slot; property: "scale"; to: 1
            duration: Theme.boardSpringMilliseconds; easing: Theme.boardSpringCurve
        }
        NumberAnimation {
            id: transitionOpacity; target: slot; property: "opacity"; to: 1
            duration: Theme.boardSpringMilliseconds; easing: Theme.boardSpringCurve
        }
    }

    TileView {
        id: tile
        model: slot.controller.model
        tileId: slot.tileId
        onHideAfterCopyRequested: slot.controller.scheduleHideAfterCopy()
    }
    Connections {
        target: tile.viewState
        function onMagnifiedChanged() { slot.controller.publishMagnified(slot.tileId, tile.viewState.magnified) }
    }
}
