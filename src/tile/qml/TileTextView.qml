import QtQuick
import QtQuick.Controls
import Tesserine.Tile

// The text of a rich tile, and of any text tile while it is edited. The tile's editor loads and
// reloads it; the view only scrolls, keeps the cursor in sight and passes the format keys on.
ScrollView {
    id: textView
    required property TileViewState viewState
    readonly property RichTextController controller: viewState.editor
    objectName: "tileTextView"
    clip: true
    contentWidth: availableWidth
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    TextEdit {
        id: textEdit
        objectName: "tileTextEdit"
        width: textView.availableWidth
        textFormat: TextEdit.RichText
        wrapMode: TextEdit.Wrap
        font.pixelSize: Theme.bodyFontSize
        color: textView.viewState.inkColor
        selectionColor: Qt.alpha(textView.viewState.inkColor, 0.3)
        selectedTextColor: textView.viewState.inkColor
        textMargin: 8
        readOnly: !textView.controller.editable
        selectByMouse: textView.controller.editable
        activeFocusOnPress: textView.controller.editable

        Component.onCompleted: textView.controller.attachTextView(textEdit)
        Component.onDestruction: textView.controller.detachTextView(textEdit)

        // Typing at the bottom edge scrolls the text along.
        onCursorRectangleChanged: {
            if (!activeFocus)
                return
            const flick = textView.contentItem
            const r = cursorRectangle
            if (r.y < flick.contentY)
                flick.contentY = r.y
            else if (r.y + r.height > flick.contentY + flick.height)
                flick.contentY = r.y + r.height - flick.height
        }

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
}
