#include "app/BoardCommands.h"

#include "app/TesserineAppDelegate.h"
#include "board_window/ApplicationShell.h"
#include "board_window/BoardWindow.h"
#include "board_window/BoardWindowController.h"

namespace tesserine {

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
    if (!m_launched) {
        // Before the board exists, a toggle finds it hidden, so it shows, as every other command but
        // hide does.
        m_hideAfterLaunch = command == InstanceCommand::hide;
        return;
    }
    switch (command) {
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
    m_launched = true;
    if (std::exchange(m_hideAfterLaunch, false))
        hideBoard();
}

void BoardCommands::showBoard()
{
    m_delegate.handleActivationRequest();
}

void BoardCommands::hideBoard()
{
    if (m_delegate.board())
        m_shell.hideApplication();
}

} // namespace tesserine
