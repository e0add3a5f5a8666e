// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/EditCommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QQuickTextDocument>
#include <QTextCursor>
#include <QTextDocument>
#include <QVariant>

namespace tesserine {

namespace {

// Carries out Edit menu commands on a text item known only by its properties and invokable
// methods, so no text item class is needed here. isTextItem() checks that the item has the needed
// members, canPerformEditCommand() builds on it to judge the item's present state, and
// performEditCommand() asks that again before it acts. Nothing is cached: selection, undo state
// and clipboard are read afresh on each call.
bool hasMethod(const QObject *object, const char *signature)
{
    return object->metaObject()->indexOfMethod(signature) >= 0;
}

// A property the item lacks reads as an invalid variant and so as false, which turns the commands
// that depend on it off.
bool boolProperty(const QObject *target, const char *name)
{
    return target->property(name).toBool();
}

bool hasSelection(const QObject *target)
{
    return !target->property("selectedText").toString().isEmpty();
}

// An item without readOnly would count as editable here; isTextItem() rules that out before this
// is asked.
bool isEditable(const QObject *target)
{
    return !boolProperty(target, "readOnly");
}

void invoke(QObject *target, const char *method)
{
    QMetaObject::invokeMethod(target, method);
}

void removeSelection(QObject *target)
{
    const int start = target->property("selectionStart").toInt();
    const int end = target->property("selectionEnd").toInt();
    QMetaObject::invokeMethod(target, "remove", Q_ARG(int, start), Q_ARG(int, end));
}

// Pasted text takes the style around the insertion point instead of its own.
void pasteAsPlainText(QObject *target)
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // Both ends are read before the text changes, since an edit moves the selection. Without a
    // selection they are equal and mark the insertion point.
    const int start = target->property("selectionStart").toInt();
    const int end = target->property("selectionEnd").toInt();
    // TextEdit has this property and TextInput does not, so a null document leads to the plain
    // insert below.
    auto *document = target->property("textDocument").value<QQuickTextDocument *>();
    if (document && document->textDocument()) {
        QTextCursor cursor(document->textDocument());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        // Replaces the selected range, if there is one, using the character format at the cursor.
        cursor.insertText(text);
        return;
    }
    // A plain text field inserts text as it is.
    if (start != end)
        removeSelection(target);
    // The start stays valid after the removal, as only text behind it went. In "hello world" with
    // 6 to 11 selected, pasting "Qt" leaves "hello " and then inserts at 6, giving "hello Qt".
    QMetaObject::invokeMethod(target, "insert", Q_ARG(int, start), Q_ARG(QString, text));
}

} // namespace

// These strings are also keys in symbolForAction(), so a change here without one there costs the
// menu item its icon. Note that deleteSelection maps to "delete:".
QString editCommandSelector(EditCommand command)
{
    switch (command) {
    case EditCommand::undo:
        return QStringLiteral("undo:");
    case EditCommand::redo:
        return QStringLiteral("redo:");
    case EditCommand::cut:
        return QStringLiteral("cut:");
    case EditCommand::copy:
        return QStringLiteral("copy:");
    case EditCommand::paste:
        return QStringLiteral("paste:");
    case EditCommand::pasteAsPlainText:
        return QStringLiteral("pasteAsPlainText:");
    case EditCommand::deleteSelection:
        return QStringLiteral("delete:");
    case EditCommand::selectAll:
        return QStringLiteral("selectAll:");
    }
    return QString();
}

bool isTextItem(const QObject *target)
{
    if (!target)
        return false;
    const QMetaObject *meta = target->metaObject();
    // indexOfMethod() compares normalized signatures, so "remove(int,int)" has to be written
    // without a space.
    return meta->indexOfProperty("selectedText") >= 0 && meta->indexOfProperty("readOnly") >= 0 &&
           hasMethod(target, "selectAll()") && hasMethod(target, "copy()") && hasMethod(target, "remove(int,int)");
}

bool canPerformEditCommand(EditCommand command, const QObject *target)
{
    if (!isTextItem(target))
        return false;
    switch (command) {
    case EditCommand::undo:
        return isEditable(target) && boolProperty(target, "canUndo");
    case EditCommand::redo:
        return isEditable(target) && boolProperty(target, "canRedo");
    case EditCommand::cut:
    case EditCommand::deleteSelection:
        return isEditable(target) && hasSelection(target);
    // Copying changes nothing, so a read-only item allows it, unlike cut and delete.
    case EditCommand::copy:
        return hasSelection(target);
    case EditCommand::paste:
    case EditCommand::pasteAsPlainText:
        return isEditable(target) && boolProperty(target, "canPaste");
    case EditCommand::selectAll:
        return target->property("length").toInt() > 0;
    }
    return false;
}

void performEditCommand(EditCommand command, QObject *target)
{
    // The state may have changed since the menu item was enabled, so it is checked again; this
    // also turns away a null target.
    if (!canPerformEditCommand(command, target))
        return;
    switch (command) {
    case EditCommand::undo:
        invoke(target, "undo");
        return;
    case EditCommand::redo:
        invoke(target, "redo");
        return;
    case EditCommand::cut:
        invoke(target, "cut");
        return;
    case EditCommand::copy:
        invoke(target, "copy");
        return;
    case EditCommand::paste:
        invoke(target, "paste");
        return;
    case EditCommand::pasteAsPlainText:
        pasteAsPlainText(target);
        return;
    case EditCommand::deleteSelection:
        removeSelection(target);
        return;
    case EditCommand::selectAll:
        invoke(target, "selectAll");
        return;
    }
}

} // namespace tesserine
