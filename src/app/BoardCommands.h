// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "app/SingleInstance.h"

#include <QList>
#include <QObject>

namespace tesserine {

class ApplicationShell;
class TesserineAppDelegate;

// Runs the commands a launch, the command line or the desktop hands the instance, one after the
// other in the order they came. Until launch has finished there is no board: the launch's own
// command only decides whether the launch shows the board (launchShowsBoard). Commands
// that come later, while launching or while the window manager has yet to give a board that was
// just shown the keyboard, wait until it has (or until it plainly will not), so that a toggle
// right after a launch sees the board the launch showed.
class BoardCommands : public QObject {
    Q_OBJECT

public:
    // Window managers give a newly shown window the keyboard within a few frames; one that has not
    // after this long keeps it from the board (focus-stealing prevention).
    static constexpr double activationWaitSeconds = 0.5;

    BoardCommands(TesserineAppDelegate &delegate, ApplicationShell &shell, QObject *parent = nullptr);

    // True when the board is on screen, not fading away, and the application has the keyboard:
    // the one state in which toggling hides it.
    bool boardIsInFront() const;
    // False when the launch's own command was hide, or the start was made only for the bus's call
    // that follows: the launch then makes the board without showing it.
    bool launchShowsBoard() const { return !m_hideAfterLaunch; }

public slots:
    void perform(tesserine::InstanceCommand command);
    void launchFinished();
    // The application got the keyboard: the commands held for it run now.
    void applicationBecameActive();

private:
    void run(InstanceCommand command);
    void showBoard();
    void hideBoard();
    // After the board was asked to come forward, holds later commands until it has the keyboard.
    void awaitActivation();
    void runHeld();

    TesserineAppDelegate &m_delegate;
    ApplicationShell &m_shell;
    bool m_launched = false;
    bool m_sawLaunchCommand = false;
    bool m_hideAfterLaunch = false;
    bool m_awaitingActivation = false;
    // Tells a stale wait's deadline from the current one's.
    quint64 m_wait = 0;
    QList<InstanceCommand> m_held;
};

} // namespace tesserine
