// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls
import Tesserine.Tile

// The colour button's popover, attached to its parent (the button): a ColorSwatchPicker for the
// tile under an arrow that points at the button. It is open while the tile view state's
// showsColors holds; a press outside it or Escape closes it, and every close sets showsColors
// back. It lives in the window's overlay, above every tile and the board's toolbar.
Popup {
    id: popover
    required property TileViewState viewState
    objectName: "tileColorPopover"

    // Below the button unless the window has no room there.
    property bool below: true
    // Where the arrow's tip lies along the popover's width.
    property real arrowX: width / 2

    padding: 0
    topPadding: below ? Theme.popoverArrowHeight : 0
    bottomPadding: below ? 0 : Theme.popoverArrowHeight
    margins: 8
    modal: false
    focus: true
    // A press on the button itself leaves the popover open instead of closing and reopening it.
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside | Popup.CloseOnPressOutsideParent

    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (below ? parent.height : -height) : 0

    function place() {
        if (!parent || !Overlay.overlay)
            return
        const room = Overlay.overlay.height > 0 ? Overlay.overlay.height : Infinity
        const bottom = parent.mapToItem(Overlay.overlay, 0, parent.height).y
        below = bottom + implicitHeight + margins <= room
    }
    function aimArrow() {
        if (!parent || !background)
            return
        const tip = parent.mapToItem(background, parent.width / 2, 0).x
        const inset = Theme.panelRadius + Theme.popoverArrowWidth / 2
        arrowX = Math.max(inset, Math.min(width - inset, tip))
    }

    Component.onCompleted: if (viewState.showsColors) open()
    Connections {
        target: popover.viewState
        function onShowsColorsChanged() {
            if (popover.viewState.showsColors)
                popover.open()
            else
                popover.close()
        }
    }
    onAboutToShow: place()
    onOpened: aimArrow()
    onXChanged: aimArrow()
    onClosed: viewState.showsColors = false

    SystemPalette { id: system; colorGroup: SystemPalette.Active }

    background: Item {
        CardShadow {
            x: 0
            y: popover.below ? Theme.popoverArrowHeight : 0
            width: parent.width
            height: parent.height - Theme.popoverArrowHeight
            blur: 10
            offsetY: 4
        }
        // Body and arrow as one path, so the translucent fill does not darken where they meet.
        Canvas {
            id: face
            anchors.fill: parent
            antialiasing: true
            readonly property color fill: Qt.alpha(system.window, Theme.regularMaterial)
            readonly property color outline: Qt.alpha(system.mid, Theme.panelOutlineOpacity)
            onPaint: {
                const context = getContext("2d")
                context.reset()
                const r = Theme.panelRadius
                const a = Theme.popoverArrowHeight
                const half = Theme.popoverArrowWidth / 2
                const tip = popover.arrowX
                const top = popover.below ? a : 0
                const bottom = popover.below ? height : height - a
                const left = 0.5
                const right = width - 0.5
                context.beginPath()
                context.moveTo(left + r, top)
                if (popover.below) {
                    context.lineTo(tip - half, top)
                    context.lineTo(tip, 0.5)
                    context.lineTo(tip + half, top)
                }
                context.arcTo(right, top, right, bottom, r)
                context.arcTo(right, bottom, left, bottom, r)
                if (!popover.below) {
                    context.lineTo(tip + half, bottom)
                    context.lineTo(tip, height - 0.5)
                    context.lineTo(tip - half, bottom)
                }
                context.arcTo(left, bottom, left, top, r)
                context.arcTo(left, top, right, top, r)
                context.closePath()
                context.fillStyle = fill
                context.fill()
                context.lineWidth = 1
                context.strokeStyle = outline
                context.stroke()
            }
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            Connections {
                target: popover
                function onArrowXChanged() { face.requestPaint() }
                function onBelowChanged() { face.requestPaint() }
            }
        }
    }

    contentItem: ColorSwatchPicker {
        selected: popover.viewState.selectedSwatch
        customSelected: popover.viewState.customColorSelected
        onChoose: index => popover.viewState.chooseColor(index)
        onSystemColors: popover.viewState.openSystemColors()
    }
}
