// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/BoardCommands.h"

#include "app/TesserineAppDelegate.h"
#include "board/model/BoardModel.h"
#include "board_window/ApplicationShell.h"
#include "board_window/BoardWindow.h"
#include "board_window/BoardWindowController.h"
#include "platform/MainScheduler.h"

#include <QPointer>

namespace tesserine {

// Runs the show, hide and toggle commands for the board in the order they came, each against a
// settled window state. perform() notes the launch's command, queues a command in m_held or passes
// it to run(). launchFinished(), applicationBecameActive() and the deadline set in
// awaitActivation() drain that queue through runHeld(). The delegate and the shell are kept as
// references, so both have to outlive this object.
BoardCommands::BoardCommands(TesserineAppDelegate &delegate, ApplicationShell &shell, QObject *parent)
    : QObject(parent), m_delegate(delegate), m_shell(shell)
{}

bool BoardCommands::boardIsInFront() const
{
    const BoardWindowController *board = m_delegate.board();
    if (!board || m_shell.isHidden())
        return false;
    const BoardWindow *window = board->window();
    return window->isVisible() && !window->isFadingOut() && m_shell.isActive();
}

void BoardCommands::perform(InstanceCommand command)
{
    if (!m_launched && !m_sawLaunchCommand) {
        // The launch's own: it finds the board hidden, so everything but hide (and a start made
        // only for the bus's call that follows) leaves the board the launch shows.
        m_sawLaunchCommand = true;
        m_hideAfterLaunch = command == InstanceCommand::hide || command == InstanceCommand::none;
        return;
    }
    // The queue check keeps the order: a command arriving while runHeld() still has others to run
    // joins the end instead of overtaking them.
    if (!m_launched || m_awaitingActivation || !m_held.isEmpty()) {
        m_held.append(command);
        return;
    }
    run(command);
}

void BoardCommands::run(InstanceCommand command)
{
    switch (command) {
    case InstanceCommand::none:
        return;
    case InstanceCommand::activate:
    case InstanceCommand::show:
        showBoard();
        return;
    case InstanceCommand::hide:
        hideBoard();
        return;
    case InstanceCommand::toggle:
        if (boardIsInFront())
            hideBoard();
        else
            showBoard();
        return;
    }
}

void BoardCommands::launchFinished()
{
    if (m_launched)
        return;
    m_launched = true;
    // A board the launch did not show is hidden all the same, so the next command unhides it.
    if (std::exchange(m_hideAfterLaunch, false))
        hideBoard();
    else
        awaitActivation();
    // With a wait under way the queue stays put. For a launch with show followed at once by
    // toggle, the toggle runs once the application is active, finds the board in front and hides
    // it.
    if (!m_awaitingActivation)
        runHeld();
}

void BoardCommands::applicationBecameActive()
{
    // Activation before launchFinished() finds no wait, so the queue is left for launchFinished().
    if (m_awaitingActivation)
        runHeld();
}

void BoardCommands::showBoard()
{
    m_delegate.handleActivationRequest();
    awaitActivation();
}

void BoardCommands::hideBoard()
{
    if (m_delegate.board())
        m_shell.hideApplication();
}

void BoardCommands::awaitActivation()
{
    const BoardWindowController *board = m_delegate.board();
    MainScheduler *scheduler = m_delegate.model().environment().scheduler;
    // Nothing to wait for in these states; without a scheduler no deadline could end the wait.
    if (!board || !scheduler || m_shell.isHidden() || !board->window()->isVisible() || m_shell.isActive())
        return;
    m_awaitingActivation = true;
    // If wait 1 ends early and a new show starts wait 2, the first deadline finds 2 instead of 1
    // and leaves the newer wait alone.
    const quint64 wait = ++m_wait;
    QPointer<BoardCommands> weak(this);
    scheduler->after(activationWaitSeconds, [weak, wait] {
        if (weak && weak->m_awaitingActivation && weak->m_wait == wait)
            weak->runHeld();
    });
}

void BoardCommands::runHeld()
{
    m_awaitingActivation = false;
    // A show in the queue may start a new wait; the loop then stops and the rest stay for the next
    // runHeld().
    while (!m_held.isEmpty() && !m_awaitingActivation)
        run(m_held.takeFirst());
}

} // namespace tesserine
