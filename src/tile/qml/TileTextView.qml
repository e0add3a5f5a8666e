// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls
import Tesserine.Tile

// The text of a rich tile, and of any text tile while it is edited: a text area that the tile's
// editor loads, colours and switches between showing and editing, with a scroll bar and the
// format keys.
Item {
    id: textView
    required property TileViewState viewState
    readonly property RichTextController controller: viewState.editor
    objectName: "tileTextView"
    clip: true

    TileTextArea {
        id: area
        objectName: "tileTextEdit"
        anchors.fill: parent
        font.pixelSize: Theme.bodyFontSize
        textMargin: 8
        // The card's outline: the view starts below the format bar while that shows.
        clipRect: Qt.rect(0, -textView.y, width, height + textView.y)
        clipRadius: Theme.cornerRadius
        Accessible.role: Accessible.EditableText
        Accessible.readOnly: readOnly

        Component.onCompleted: textView.controller.attachTextView(area)
        Component.onDestruction: textView.controller.detachTextView(area)

        Keys.onPressed: (event) => {
            if (!(event.modifiers & Qt.ControlModifier) || !textView.controller.isRich
                    || !textView.controller.editable)
                return
            switch (event.key) {
            case Qt.Key_B: textView.controller.toggleFontTrait(RichTextController.Bold); break
            case Qt.Key_I: textView.controller.toggleFontTrait(RichTextController.Italic); break
            case Qt.Key_U: textView.controller.toggleLineAttribute(RichTextController.Underline); break
            default: return
            }
            event.accepted = true
        }
    }

    ScrollBar {
        objectName: "tileTextScrollBar"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        orientation: Qt.Vertical
        policy: area.contentHeight > area.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        size: area.contentHeight > 0 ? area.height / area.contentHeight : 1
        position: area.contentHeight > 0 ? area.contentY / area.contentHeight : 0
        onPositionChanged: {
            if (pressed)
                area.contentY = position * area.contentHeight
        }
    }
}
