// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/SingleInstance.h"

#include "app/AppLogging.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPointer>
#include <QVariantMap>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesserine {

namespace {

// Makes one process the running Tesserine, passes the commands of later launches to it, and locks
// the board folder against instances it cannot reach that way. claim tries the session bus first
// and turns to a local socket only when there is no bus. In the primary, requests from either
// channel end in the same two signals, so a receiver need not know how one came. Where a channel
// cannot be set up, the process runs as primary without the guard. BoardFolderLock is independent
// of all this and relies on flock alone; the application takes it once claim has returned primary.
constexpr int callTimeoutMs = 5000;
// The socket fallback carries one line: the action's name, or "activate"; with its newline, the
// longest is 9 bytes.
constexpr qsizetype longestLine = 9;
const QString activateLineName = QStringLiteral("activate");

// activate has no action name, so it gets its own word; show becomes the 5 bytes "show\n". Callers
// must sort out none beforehand, as it would give a bare newline.
QByteArray socketLine(InstanceCommand command)
{
    const QString name = command == InstanceCommand::activate ? activateLineName : actionName(command);
    return name.toLatin1() + '\n';
}

// org.freedesktop.Application on the instance's object path. Activate and Open show the board
// (Tesserine opens no files); ActivateAction runs one of the application's actions.
class ApplicationAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // Being a child of the registered object is what makes Qt export the adaptor's slots on that
    // object's path, and the parent also deletes it.
    explicit ApplicationAdaptor(SingleInstance *owner) : QDBusAbstractAdaptor(owner), m_owner(owner) {}

public slots:
    void Activate(const QVariantMap &platformData)
    {
        Q_UNUSED(platformData);
        emit m_owner->activationRequested();
    }
    void Open(const QStringList &uris, const QVariantMap &platformData)
    {
        Q_UNUSED(uris);
        Q_UNUSED(platformData);
        emit m_owner->activationRequested();
    }
    // The trailing QDBusMessage is not part of the D-Bus signature: Qt fills it in with the
    // incoming call, which is needed here to answer with an error.
    void ActivateAction(const QString &name, const QVariantList &parameter, const QVariantMap &platformData,
                        const QDBusMessage &message)
    {
        Q_UNUSED(platformData);
        const std::optional<InstanceCommand> command = commandForAction(name);
        // The actions take no parameter.
        if (!command || !parameter.isEmpty()) {
            // Turns off the automatic empty reply, so that the caller gets the error as its one
            // answer.
            message.setDelayedReply(true);
            QDBusConnection::sessionBus().send(
                message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such action")));
            return;
        }
        emit m_owner->commandRequested(*command);
    }

private:
    SingleInstance *m_owner;
};

// A folder that is really a folder (not a link), belongs to this user and is closed to others.
bool isPrivateFolder(const QString &path)
{
    // lstat does not follow a link, so a link to a folder fails the S_ISDIR test below.
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // 077 covers every permission bit of group and others: mode 0700 leaves 0 and passes, 0750
    // leaves 050 and is refused.
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

// Asks the kernel who is at the other end of the socket, so the answer does not depend on anything
// the peer sends. A failed query counts as another user.
bool peerIsThisUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

} // namespace

QString actionName(InstanceCommand command)
{
    switch (command) {
    case InstanceCommand::activate:
    case InstanceCommand::none:
        break;
    case InstanceCommand::show:
        return QStringLiteral("show");
    case InstanceCommand::hide:
        return QStringLiteral("hide");
    case InstanceCommand::toggle:
        return QStringLiteral("toggle");
    }
    return {};
}

// Compares with actionName instead of keeping a second table of names. activate and none are left
// out of the list because their empty names would otherwise match an empty string.
std::optional<InstanceCommand> commandForAction(const QString &name)
{
    for (const InstanceCommand command : {InstanceCommand::show, InstanceCommand::hide, InstanceCommand::toggle}) {
        if (name == actionName(command))
            return command;
    }
    return std::nullopt;
}

SingleInstance::SingleInstance(QObject *parent) : QObject(parent)
{}

SingleInstance::~SingleInstance()
{
    // The name goes before the object, the reverse of claimOnSessionBus, so the name never points
    // at a missing object.
    if (m_registeredObject) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(serviceName);
        bus.unregisterObject(objectPath);
    }
}

SingleInstance::Claim SingleInstance::claim(InstanceCommand command)
{
    bool busAvailable = false;
    // The result counts only if busAvailable came back true; otherwise it is a placeholder and the
    // socket decides.
    const Claim onBus = claimOnSessionBus(command, busAvailable);
    if (busAvailable)
        return onBus;
    return claimOnLocalSocket(command);
}

// Turns a command read from the socket into the signal that the D-Bus adaptor would emit for it.
void SingleInstance::deliver(InstanceCommand command)
{
    if (command == InstanceCommand::none)
        return;
    if (command == InstanceCommand::activate)
        emit activationRequested();
    else
        emit commandRequested(command);
}

SingleInstance::Claim SingleInstance::claimOnSessionBus(InstanceCommand command, bool &busAvailable)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    busAvailable = bus.isConnected() && bus.interface();
    if (!busAvailable)
        return Claim::primary;

    // The object is in place before the name, so an Activate never arrives at nothing.
    new ApplicationAdaptor(this);
    m_registeredObject = bus.registerObject(objectPath, this);
    if (!m_registeredObject)
        qCWarning(lcApp) << "single instance: cannot register" << objectPath
                         << "on the session bus:" << bus.lastError().message();
    // Without queueing, a taken name is reported at once instead of this process becoming owner
    // later, when the first one quits. Without replacement, a later launch cannot take the name
    // from the owner.
    const auto reply = bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::primary;

    // This launch did not get the name, so it stops serving the object too. Clearing the flag also
    // keeps the destructor from unregistering anything.
    if (m_registeredObject) {
        bus.unregisterObject(objectPath);
        m_registeredObject = false;
    }
    // An error reply alone does not show that another instance runs, so the bus is asked whether
    // the name has an owner. If it has, the command is forwarded as usual.
    if (!reply.isValid() && !bus.interface()->isServiceRegistered(serviceName).value()) {
        // The bus refused us for another reason; run rather than not run at all.
        qCWarning(lcApp) << "single instance: the session bus refused the name" << serviceName << ":"
                         << reply.error().message() << "; running without the single-instance guard";
        return Claim::primary;
    }
    // The bus's own call reaches the instance that owns the name; there is nothing to add.
    if (command == InstanceCommand::none)
        return Claim::forwarded;
    QDBusMessage call;
    if (command == InstanceCommand::activate) {
        call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Activate"));
        call << QVariantMap();
    } else {
        call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("ActivateAction"));
        // The three arguments follow the order of the ActivateAction slot: name, parameters,
        // platform data. The parameter list must stay empty, since the slot refuses any other.
        call << actionName(command) << QVariantList() << QVariantMap();
    }
    // Blocks for up to 5 seconds. An error or a timeout is only logged: the name has an owner, so
    // this launch still counts as forwarded and does not start a second instance.
    const QDBusMessage answer = bus.call(call, QDBus::Block, callTimeoutMs);
    if (answer.type() == QDBusMessage::ErrorMessage)
        qCWarning(lcApp) << "single instance: the running instance did not take the request:" << answer.errorName()
                         << answer.errorMessage();
    else
        qCDebug(lcApp) << "single instance: handed the request to the running instance";
    return Claim::forwarded;
}

QString SingleInstance::privateRuntimeDirectory()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return QDir::cleanPath(runtime);
    // The user id keeps users apart in a shared temporary folder: for uid 1000 under /tmp this is
    // /tmp/tesserine-1000.
    const QString own = QDir::tempPath() + QStringLiteral("/tesserine-%1").arg(getuid());
    const QByteArray ownPath = QFile::encodeName(own);
    // A folder left by an earlier run is fine, so EEXIST is let through; the check below then
    // decides whether it may be used.
    if (mkdir(ownPath.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // Someone else's folder or link at that name is never used.
    return isPrivateFolder(own) ? own : QString();
}

// Every launch must arrive at the same path to find the running instance, so it depends only on
// the folder and the service name.
QString SingleInstance::socketPath()
{
    const QString folder = privateRuntimeDirectory();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + serviceName + QStringLiteral(".socket");
}

SingleInstance::Claim SingleInstance::claimOnLocalSocket(InstanceCommand command)
{
    const QString path = socketPath();
    if (path.isEmpty()) {
        qCWarning(lcApp) << "single instance: no session bus and no private runtime folder; running without the "
                            "single-instance guard";
        return Claim::primary;
    }

    // Connecting is the test for a running instance: a socket file without a listener refuses the
    // connection, so the file's presence alone proves nothing.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(1000)) {
        if (command == InstanceCommand::none)
            return Claim::forwarded;
        probe.write(socketLine(command));
        // write only fills a buffer, and claim runs before the event loop starts, so the bytes
        // must be pushed out here before the process ends.
        if (probe.waitForBytesWritten(1000))
            qCDebug(lcApp) << "single instance: handed the request to the running instance over" << path;
        else
            qCWarning(lcApp) << "single instance: cannot hand the request to the running instance:"
                             << probe.errorString();
        probe.disconnectFromServer();
        return Claim::forwarded;
    }

    m_server = new QLocalServer(this);
    // Must be set before listen, which creates the socket file with access for this user only.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered, so a socket file left there is stale.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        qCWarning(lcApp) << "single instance: cannot listen on" << path << ":" << m_server->errorString()
                         << "; running without the single-instance guard";
        // The process goes on as primary without a server, so later launches cannot reach it over
        // the socket.
        delete m_server;
        m_server = nullptr;
        return Claim::primary;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptLocalConnections);
    return Claim::primary;
}

void SingleInstance::acceptLocalConnections()
{
    // One newConnection signal may stand for several waiting connections, so the queue is emptied
    // each time.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Connected before the peer check so that a refused socket is deleted as well once abort
        // disconnects it.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            qCWarning(lcApp) << "single instance: refused a request from a process of another user";
            socket->abort();
            continue;
        }
        // Becomes null when the socket is deleted, so the handler below never uses a dangling
        // pointer.
        QPointer<QLocalSocket> guarded(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guarded] {
            if (!guarded)
                return;
            // The limit is 4 * 9 = 36 bytes waiting unread; it stops a peer that sends on and on
            // without a newline from filling memory.
            if (guarded->bytesAvailable() > longestLine * 4) {
                qCWarning(lcApp) << "single instance: refused an over-long request";
                guarded->abort();
                return;
            }
            // A line may arrive in pieces; the next readyRead tries again with the bytes kept in
            // the buffer.
            if (!guarded->canReadLine())
                return;
            // One line per connection: the socket is closed after it. A line too long for the
            // limit is cut off before its newline and dropped by the next check.
            const QByteArray bytes = guarded->readLine(longestLine + 1);
            guarded->disconnectFromServer();
            if (!bytes.endsWith('\n'))
                return;
            const QString line = QString::fromLatin1(bytes.chopped(1));
            if (line == activateLineName)
                deliver(InstanceCommand::activate);
            else if (const std::optional<InstanceCommand> command = commandForAction(line))
                deliver(*command);
        });
    }
}

BoardFolderLock::BoardFolderLock(const QString &directory)
{
    // If the folder cannot be made or opened, the descriptor stays empty and the state remains
    // unavailable.
    const FileDescriptor folder = makePrivateDirectory(directory) ? openDirectory(directory) : FileDescriptor();
    if (folder)
        m_file = FileDescriptor(
            ::openat(folder.get(), "board.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (!m_file) {
        qCWarning(lcApp) << "cannot make the lock file in" << directory << ":" << std::strerror(errno)
                         << "; running without it";
        return;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for its owner;
    // only an interrupted call is tried again.
    while (::flock(m_file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK) {
            qCWarning(lcApp) << "the board folder" << directory << "is in use by another Tesserine";
            m_state = State::heldElsewhere;
        } else {
            qCWarning(lcApp) << "cannot lock the board folder" << directory << ":" << std::strerror(errno)
                             << "; running without the lock";
        }
        m_file = FileDescriptor();
        return;
    }
    // The lock belongs to the open file, so m_file must stay open. The kernel drops the lock when
    // the process ends, even by a crash, so a leftover board.lock blocks nobody.
    m_state = State::held;
}

// exec runs an event loop of its own, so this works before the application's main loop has
// started. With a single button there is no answer to return.
void showAlreadyRunningAlert()
{
    QMessageBox alert;
    alert.setIcon(QMessageBox::Warning);
    alert.setText(qtTrId("alertAlreadyRunningTitle"));
    alert.setInformativeText(qtTrId("alertAlreadyRunningMessage"));
    alert.addButton(qtTrId("buttonQuit"), QMessageBox::AcceptRole);
    alert.setWindowTitle(QCoreApplication::applicationName());
    alert.exec();
}

} // namespace tesserine

#include "SingleInstance.moc"
