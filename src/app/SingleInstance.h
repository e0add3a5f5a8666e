#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace tesserine {

// One Tesserine per user session. The first instance owns the application's name on the D-Bus
// session bus and serves org.freedesktop.Application there (which also makes desktop activation
// work); without a session bus it listens on a socket in the user's private runtime folder. A
// later launch only asks the running one to show the board.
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
        forwarded, // another instance runs and was asked to show the board
    };
    Claim claim();

    // The private folder for the fallback socket: $XDG_RUNTIME_DIR if it is ours and closed to
    // others, else a 0700 folder of ours in the temporary folder. Empty when neither is safe.
    static QString privateRuntimeDirectory();
    static QString socketPath();

signals:
    void activationRequested();

private:
    Claim claimOnSessionBus(bool &busAvailable);
    Claim claimOnLocalSocket();
    void acceptLocalConnections();

    QLocalServer *m_server = nullptr;
    bool m_registeredObject = false;
};

} // namespace tesserine
