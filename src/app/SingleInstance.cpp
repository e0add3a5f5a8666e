#include "app/SingleInstance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QVariantMap>
#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesserine {

namespace {

constexpr int callTimeoutMs = 5000;
const QByteArray activateLine = QByteArrayLiteral("activate\n");

// org.freedesktop.Application on the instance's object path. Every method shows the board:
// Tesserine opens no files and has no actions of its own.
class ApplicationAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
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
    void ActivateAction(const QString &name, const QVariantList &parameter, const QVariantMap &platformData)
    {
        Q_UNUSED(name);
        Q_UNUSED(parameter);
        Q_UNUSED(platformData);
        emit m_owner->activationRequested();
    }

private:
    SingleInstance *m_owner;
};

// A folder that is really a folder (not a link), belongs to this user and is closed to others.
bool isPrivateFolder(const QString &path)
{
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

bool peerIsThisUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent)
{}

SingleInstance::~SingleInstance()
{
    if (m_registeredObject) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(serviceName);
        bus.unregisterObject(objectPath);
    }
}

SingleInstance::Claim SingleInstance::claim()
{
    bool busAvailable = false;
    const Claim onBus = claimOnSessionBus(busAvailable);
    if (busAvailable)
        return onBus;
    return claimOnLocalSocket();
}

SingleInstance::Claim SingleInstance::claimOnSessionBus(bool &busAvailable)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    busAvailable = bus.isConnected() && bus.interface();
    if (!busAvailable)
        return Claim::primary;

    // The object is in place before the name, so an Activate never arrives at nothing.
    new ApplicationAdaptor(this);
    m_registeredObject = bus.registerObject(objectPath, this);
    const auto reply = bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::primary;

    if (m_registeredObject) {
        bus.unregisterObject(objectPath);
        m_registeredObject = false;
    }
    if (!reply.isValid() && !bus.interface()->isServiceRegistered(serviceName).value()) {
        // The bus refused us for another reason; run rather than not run at all.
        return Claim::primary;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Activate"));
    call << QVariantMap();
    bus.call(call, QDBus::Block, callTimeoutMs);
    return Claim::forwarded;
}

QString SingleInstance::privateRuntimeDirectory()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return QDir::cleanPath(runtime);
    const QString own = QDir::tempPath() + QStringLiteral("/tesserine-%1").arg(getuid());
    const QByteArray ownPath = QFile::encodeName(own);
    if (mkdir(ownPath.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // Someone else's folder or link at that name is never used.
    return isPrivateFolder(own) ? own : QString();
}

QString SingleInstance::socketPath()
{
    const QString folder = privateRuntimeDirectory();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + serviceName + QStringLiteral(".socket");
}

SingleInstance::Claim SingleInstance::claimOnLocalSocket()
{
    const QString path = socketPath();
    if (path.isEmpty())
        return Claim::primary;

    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(1000)) {
        probe.write(activateLine);
        probe.waitForBytesWritten(1000);
        probe.disconnectFromServer();
        return Claim::forwarded;
    }

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered, so a socket file left there is stale.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        delete m_server;
        m_server = nullptr;
        return Claim::primary;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptLocalConnections);
    return Claim::primary;
}

void SingleInstance::acceptLocalConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        QPointer<QLocalSocket> guarded(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guarded] {
            if (!guarded)
                return;
            if (guarded->bytesAvailable() > activateLine.size() * 4) {
                guarded->abort();
                return;
            }
            if (!guarded->canReadLine())
                return;
            const QByteArray line = guarded->readLine(activateLine.size() + 1);
            guarded->disconnectFromServer();
            if (line == activateLine)
                emit activationRequested();
        });
    }
}

} // namespace tesserine

#include "SingleInstance.moc"
