// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import Tesserine.Tile

// The pointer overlay over the whole card, each of its reports handed to the tile view's state.
// It is absent while the tile is edited, so that the text takes the mouse.
Loader {
    id: pointer
    required property TileViewState viewState
    active: !viewState.isEditing
    sourceComponent: TilePointerView {
        objectName: "tilePointer"
        onMouseDown: pointer.viewState.pointerPressed()
        onClick: pointer.viewState.pointerClicked()
        onOptionClick: pointer.viewState.pointerOptionClicked()
        onDragBegan: pointer.viewState.pointerDragBegan()
        onDragChanged: (dx, dy) => pointer.viewState.pointerDragChanged(dx, dy)
        onDragEnded: (dx, dy) => pointer.viewState.pointerDragEnded(dx, dy)
        onResizeBegan: pointer.viewState.pointerResizeBegan()
        onResizeChanged: (edge, dx, dy) => pointer.viewState.pointerResizeChanged(edge, dx, dy)
        onResizeEnded: (edge, dx, dy) => pointer.viewState.pointerResizeEnded(edge, dx, dy)
    }
}
