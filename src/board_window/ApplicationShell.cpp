// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board_window/ApplicationShell.h"

#include "tile/TileColorPanelBridge.h"

#include <QCursor>
#include <QGuiApplication>

namespace tesserine {

namespace {

// The tray icon is a window docked into the desktop's panel; it stays while the rest hides.
bool belongsToTheDesktop(const QWindow *window)
{
    // Either sign is enough, so other windows that bypass the window manager are also left alone.
    return (window->flags() & Qt::BypassWindowManagerHint) ||
           window->objectName().startsWith(QLatin1String("QSystemTrayIconSys"));
}

} // namespace

// willHide goes out while the windows are still up, and the list is made after its handlers ran,
// so a window they close is not brought back later. Without the early return a second call would
// replace the list with an empty one.
void ApplicationShell::hideApplication()
{
    if (m_hidden)
        return;
    emit willHide();
    m_hiddenWindows.clear();
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && !belongsToTheDesktop(window)) {
            m_hiddenWindows.append(window);
            window->hide();
        }
    }
    m_hidden = true;
}

void ApplicationShell::unhideApplication()
{
    if (!m_hidden)
        return;
    m_hidden = false;
    // Taken out of the member first, so a show that leads back to hideApplication cannot alter the
    // list being walked.
    const auto windows = std::exchange(m_hiddenWindows, {});
    for (const auto &window : windows) {
        // The pointer is null when the window was destroyed while hidden.
        if (window)
            window->show();
    }
}

bool ApplicationShell::isActive() const
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void ApplicationShell::activate(QWindow *window)
{
    if (!window)
        return;
    window->show();
    window->raise();
    window->requestActivate();
}

bool ApplicationShell::hasModalWindow() const
{
    return QGuiApplication::modalWindow() != nullptr;
}

QPoint ApplicationShell::cursorPosition() const
{
    return QCursor::pos();
}

// Uses the same test as hideApplication, so these are the windows it would hide now.
QList<QWindow *> ApplicationShell::visibleWindows() const
{
    QList<QWindow *> result;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && !belongsToTheDesktop(window))
            result.append(window);
    }
    return result;
}

bool ApplicationShell::isColorPanelVisible() const
{
    return SharedColorPanel::isShown();
}

void ApplicationShell::bringSettingsForward(QWindow *settings, QWindow *board)
{
    if (!settings)
        return;
    // Drops any tie to a parent window's stacking. The board is raised before the settings, so the
    // settings end up on top.
    settings->setTransientParent(nullptr);
    if (board)
        board->raise();
    settings->raise();
    settings->requestActivate();
}

} // namespace tesserine
