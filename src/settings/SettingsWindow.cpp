// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "settings/SettingsWindow.h"

#include "BuildInfo.h"
#include "aux_windows/CommandClosableWindow.h"
#include "board_window/BoardWindow.h"
#include "platform/x11/X11DesktopState.h"
#include "settings/SettingsPlacement.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>

namespace tesserine {

namespace {

// Picks the settings and board windows out of the application's live top-level windows, and raises
// and places one over the other. bringSettingsForward normalises the window's state, does the
// raising and ends in placeOverBoard, which asks SettingsPlacement for a frame origin and
// otherwise centres the window. Nothing is remembered between calls, so a window made or deleted
// meanwhile is taken into account. Placement is worked out for the whole frame, and moveFrameTo
// converts it to the client position that QWindow takes.
bool showsSettingsRoot(QWindow *window)
{
    auto *quick = qobject_cast<QQuickWindow *>(window);
    if (!quick)
        return false;
    const auto children = quick->contentItem()->childItems();
    return std::any_of(children.begin(), children.end(), [](const QQuickItem *item) {
        // The class name of a type written in QML carries a generated suffix, so it is compared by
        // prefix.
        return item->objectName() == QLatin1String("SettingsRootView") ||
               QLatin1String(item->metaObject()->className()).startsWith(QLatin1String("SettingsRootView"));
    });
}

bool isTitled(const QWindow *window)
{
    // Dialogs, menus, tool tips and the tray icon are never the settings window.
    const Qt::WindowFlags flags = window->flags();
    // The type is compared as a whole: Qt::Dialog, Qt::Popup and Qt::ToolTip contain the
    // Qt::Window bit, and a test of that bit would let them through.
    return window->type() == Qt::Window && !(flags & Qt::FramelessWindowHint) &&
           !(flags & Qt::BypassWindowManagerHint) &&
           !window->objectName().startsWith(QLatin1String("QSystemTrayIconSys"));
}

QMargins frameMarginsOf(const QWindow *window)
{
    // The window manager's frame, from _NET_FRAME_EXTENTS on X11; none before the window is managed.
    return window->frameMargins();
}

void moveFrameTo(QWindow *window, QPoint frameOrigin)
{
    // QWindow::setPosition places the client area, not the frame. For a frame at (100, 50) with
    // margins of 4 left and 30 top, the client goes to (104, 80).
    const QMargins margins = frameMarginsOf(window);
    window->setPosition(frameOrigin + QPoint(margins.left(), margins.top()));
}

} // namespace

SettingsWindow::SettingsWindow(QWindow *parent) : QQuickWindow(parent)
{}

void SettingsWindow::closeEvent(QCloseEvent *event)
{
    // An accepted close would destroy the native window; ignoring it and hiding leaves the object
    // and its QML content in place.
    event->ignore();
    hide();
}

QWindow *findSettingsWindow()
{
    const QStringList titles{qtTrId("settings.windowTitle"), qtTrId("settingsTabGeneralTitle"),
                             qtTrId("settingsTabUpdatesTitle"), QString::fromLatin1(build::appName)};
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        // The type checks come before the title check, as the application's name is an accepted
        // title and a board carrying it would match.
        if (!isTitled(window) || qobject_cast<BoardWindow *>(window) || qobject_cast<CommandClosableWindow *>(window))
            continue;
        if (showsSettingsRoot(window) || titles.contains(window->title()))
            return window;
    }
    return nullptr;
}

QWindow *findBoardWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (qobject_cast<BoardWindow *>(window))
            return window;
    }
    return nullptr;
}

void bringSettingsForward(QWindow *settings, QWindow *board)
{
    if (!settings)
        return;
    const Qt::WindowFlags flags = settings->flags();
    if (flags & (Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint))
        settings->setFlags(flags & ~(Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint));
    showOnAllDesktops(settings);
    if (settings->transientParent())
        settings->setTransientParent(nullptr);
    if (!board)
        board = findBoardWindow();
    if (board)
        board->raise();
    settings->raise();
    settings->requestActivate();
    placeOverBoard(settings, board);
}

void placeOverBoard(QWindow *window, QWindow *board)
{
    if (!window)
        return;
    // Stays empty when there is neither a board nor a primary screen.
    QRect reference;
    QScreen *screen = nullptr;
    if (board) {
        reference = board->frameGeometry();
        screen = board->screen();
    } else if (QScreen *primary = QGuiApplication::primaryScreen()) {
        reference = primary->availableGeometry();
    }
    // The primary screen branch sets only the rectangle, so the screen is looked up from it here.
    // An empty rectangle intersects no screen, which leaves visible without a value.
    if (!screen) {
        const auto screens = QGuiApplication::screens();
        const auto found = std::find_if(screens.begin(), screens.end(), [&](const QScreen *candidate) {
            return candidate->geometry().intersects(reference);
        });
        screen = found != screens.end() ? *found : nullptr;
    }
    const QRect frame = window->frameGeometry();
    const std::optional<QRect> visible = screen ? std::optional(screen->availableGeometry()) : std::nullopt;
    if (const std::optional<QPoint> origin = SettingsPlacement::placedOverBoard(frame.size(), reference, visible)) {
        moveFrameTo(window, *origin);
        return;
    }
    // Too small a reference: only centred, on the window's own screen.
    if (const QScreen *own = window->screen()) {
        // A 480 by 600 frame in an area of 1920 by 1080 starts 720 to the right of and 240 below
        // the area's corner.
        const QRect area = own->availableGeometry();
        moveFrameTo(window,
                    area.topLeft() + QPoint((area.width() - frame.width()) / 2, (area.height() - frame.height()) / 2));
    }
}

} // namespace tesserine
