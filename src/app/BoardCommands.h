#pragma once

#include "app/SingleInstance.h"

#include <QObject>

namespace tesserine {

class ApplicationShell;
class TesserineAppDelegate;

// Runs the commands a launch, the command line or the desktop hands the instance. Until launch has
// finished there is no board: a command then only decides whether the board ends up hidden, since
// launching shows it anyway.
class BoardCommands : public QObject {
    Q_OBJECT

public:
    BoardCommands(TesserineAppDelegate &delegate, ApplicationShell &shell, QObject *parent = nullptr);

    // True when the board is on screen, not fading away, and the application has the keyboard:
    // the one state in which toggling hides it.
    bool boardIsInFront() const;

public slots:
    void perform(tesserine::InstanceCommand command);
    void launchFinished();

private:
    void showBoard();
    void hideBoard();

    TesserineAppDelegate &m_delegate;
    ApplicationShell &m_shell;
    bool m_launched = false;
    bool m_hideAfterLaunch = false;
};

} // namespace tesserine
