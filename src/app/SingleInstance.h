// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/AtomicFile.h"

#include <QObject>
#include <QString>
#include <optional>

class QLocalServer;

namespace tesserine {

// What a launch, the command line or the desktop asks of the running instance. activate is a plain
// start or a click on the application's icon; show, hide and toggle are the command-line options
// and the application's actions (org.freedesktop.Application.ActivateAction and the desktop
// entry). none is a start by the session bus (D-Bus activation): the call that made the bus start
// Tesserine follows and says what to do, so the start itself asks nothing.
enum class InstanceCommand { activate, show, hide, toggle, none };

// "show", "hide", "toggle"; empty for activate and none, which are no actions.
QString actionName(InstanceCommand command);
std::optional<InstanceCommand> commandForAction(const QString &name);

// One Tesserine per user session. The first instance owns the application's name on the D-Bus
// session bus and serves org.freedesktop.Application there (which also makes desktop activation
// work); without a session bus it listens on a socket in the user's private runtime folder. A
// later launch only hands its command (by default: show the board) to the running one.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    static inline const QString serviceName = QStringLiteral("app.tesserine.Tesserine");
    static inline const QString objectPath = QStringLiteral("/app/tesserine/Tesserine");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Application");

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        primary,   // this process is the instance; activation requests arrive as signals
        forwarded, // another instance runs and was handed the command
    };
    Claim claim(InstanceCommand command = InstanceCommand::activate);

    // The private folder for the fallback socket: $XDG_RUNTIME_DIR if it is ours and closed to
    // others, else a 0700 folder of ours in the temporary folder. Empty when neither is safe.
    static QString privateRuntimeDirectory();
    static QString socketPath();

signals:
    void activationRequested();
    // show, hide or toggle.
    void commandRequested(tesserine::InstanceCommand command);

private:
    Claim claimOnSessionBus(InstanceCommand command, bool &busAvailable);
    Claim claimOnLocalSocket(InstanceCommand command);
    void deliver(InstanceCommand command);
    void acceptLocalConnections();

    QLocalServer *m_server = nullptr;
    bool m_registeredObject = false;
};

// One data folder has one owner, whichever session bus an instance runs on: an exclusive
// advisory lock (flock) on board.lock in the board folder, held while the object lives. The
// folder is made when missing; the lock file is never reached through a link.
class BoardFolderLock {
public:
    enum class State {
        held,          // this process owns the folder
        heldElsewhere, // another process does: this one must leave the folder alone
        unavailable,   // no lock could be made (for instance a read-only folder)
    };

    explicit BoardFolderLock(const QString &directory);
    State state() const { return m_state; }

private:
    FileDescriptor m_file;
    State m_state = State::unavailable;
};

// The alert of a start that finds another Tesserine using the board folder; returns when the user
// dismissed it.
void showAlreadyRunningAlert();

} // namespace tesserine
