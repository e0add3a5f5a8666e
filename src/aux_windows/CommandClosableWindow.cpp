// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "aux_windows/CommandClosableWindow.h"

#include <QKeyEvent>

namespace tesserine {

// A Qt Quick window with a reduced title bar that checks each key press for the close shortcut
// before passing it to the base class, which delivers it to the items.
CommandClosableWindow::CommandClosableWindow(QWindow *parent) : QQuickWindow(parent)
{
    // Titled and closable only: no minimise or maximise buttons.
    setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
             Qt::WindowSystemMenuHint);
}

bool CommandClosableWindow::isCloseKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Ctrl+Alt+W also matches. On macOS Qt by default reports the Command key as ControlModifier.
    return event.key() == Qt::Key_W && (modifiers & Qt::ControlModifier) && !(modifiers & Qt::ShiftModifier);
}

void CommandClosableWindow::performClose()
{
    close();
}

void CommandClosableWindow::keyPressEvent(QKeyEvent *event)
{
    if (isCloseKey(*event)) {
        event->accept();
        close();
        return;
    }
    QQuickWindow::keyPressEvent(event);
}

} // namespace tesserine
