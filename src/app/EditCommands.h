// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QString>

class QObject;

namespace tesserine {

// The Edit menu's commands, acting on the text item that has the keyboard (a Qt Quick TextEdit
// or TextInput, reached through their properties and methods).
enum class EditCommand { undo, redo, cut, copy, paste, pasteAsPlainText, deleteSelection, selectAll };

// The action selector the command's menu item carries ("paste:").
QString editCommandSelector(EditCommand command);

// True when target is a text item the Edit commands can act on.
bool isTextItem(const QObject *target);
// Whether the command would do something on target now: an undo step to take, a selection to
// cut, an editable item to paste into.
bool canPerformEditCommand(EditCommand command, const QObject *target);
// Does nothing where canPerformEditCommand is false.
void performEditCommand(EditCommand command, QObject *target);

} // namespace tesserine
