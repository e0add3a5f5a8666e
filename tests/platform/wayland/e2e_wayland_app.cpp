// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The installed application in a headless sway session with XWayland: it picks the Wayland
// clipboard and workspace, puts its windows on XWayland, attributes a copy made in a native window
// to that window's application, and knows its own board when that is in front.
#include "app/InstallLocation.h"
#include "support/EndToEnd.h"
#include "support/WaylandEndToEnd.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace tesserine;
using namespace tesserine::test;

namespace {

const QString writerId = QStringLiteral("org.example.Writer");

// The source identifier of the saved tile with this text; null when there is none yet.
QString savedSource(const QString &document, const QString &text)
{
    QFile file(document);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonArray tiles = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("tiles")).toArray();
    for (const QJsonValue &tile : tiles) {
        if (tile.toObject().value(QStringLiteral("text")).toString().trimmed() == text)
            return tile.toObject().value(QStringLiteral("sourceBundleIdentifier")).toString(QStringLiteral("unknown"));
    }
    return {};
}

} // namespace

class WaylandAppEndToEnd : public QObject {
    Q_OBJECT

public:
    explicit WaylandAppEndToEnd(WaylandSession &session) : m_session(session) {}

private:
    WaylandSession &m_session;
    std::optional<SessionBus> m_bus;
    std::unique_ptr<InstalledBuild> m_installed;
    QProcess *m_app = nullptr;
    QByteArray m_appErrors;

    QString boardDocument() const
    {
        return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tesserine/board.json");
    }

    bool swayShows(const QByteArray &fragment) const
    {
        return m_session.swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")}).out.contains(fragment);
    }

private slots:
    void initTestCase()
    {
        keepExitStatusUnderLeakSanitizer();
        m_bus.emplace();
        QVERIFY2(m_bus->isRunning(), qPrintable(m_bus->errorString()));
        const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        QVERIFY(QDir().mkpath(apps));
        QFile entry(apps + QLatin1Char('/') + writerId + QStringLiteral(".desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Example Writer\nExec=true\n");
        entry.close();

        // Installed under the account's own Applications folder, where the location check wants it.
        m_installed = std::make_unique<InstalledBuild>(QStringLiteral("wayland"), InstalledBuild::Under::Applications);
        QVERIFY2(m_installed->isReady(), qPrintable(m_installed->errorString()));

        QVERIFY(m_session.openWindow(writerId, QStringLiteral("Writer")));
        m_app = m_session.startBackground(
            m_installed->binary(), {},
            {QStringLiteral("QT_LOGGING_RULES=tesserine.app.info=true"), QStringLiteral("QT_QPA_PLATFORM")});
        QVERIFY(m_app);
        QObject::connect(m_app, &QProcess::readyReadStandardError, this,
                         [this] { m_appErrors += m_app->readAllStandardError(); });
    }

    void cleanupTestCase()
    {
        if (m_app)
            m_session.stopBackground(m_app);
        m_installed.reset();
    }

    void theWaylandBackendsAreChosenAndTheBoardIsOnXWayland()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_appErrors.contains("workspace:"), 20000);
        QVERIFY2(m_appErrors.contains("clipboard: Wayland"), m_appErrors.constData());
        QVERIFY2(m_appErrors.contains("workspace: Wayland"), m_appErrors.constData());
        // The board window: a window of class Tesserine that sway shows through XWayland.
        QTRY_VERIFY_WITH_TIMEOUT(swayShows("\"class\": \"Tesserine\""), 20000);
        QVERIFY(swayShows("\"shell\": \"xwayland\""));
    }

    void aCopyInANativeWindowIsItsApplications()
    {
        QVERIFY(m_session.focus(writerId));
        QTest::qWait(1000); // an idle poll with the writer in front
        QVERIFY(runTool(QStringLiteral("wl-copy"), {}, "written natively", 10000).ok());
        QTRY_COMPARE_WITH_TIMEOUT(savedSource(boardDocument(), QStringLiteral("written natively")), writerId, 10000);
    }

    void aCopyWhileTheBoardIsInFrontIsTheLastOtherApplications()
    {
        QVERIFY(m_session.swaymsg({QStringLiteral("[class=\"Tesserine\"] focus")}).ok());
        QTest::qWait(1000); // the board in front for two polls
        QVERIFY(runTool(QStringLiteral("wl-copy"), {}, "copied with the board in front", 10000).ok());
        QTRY_COMPARE_WITH_TIMEOUT(savedSource(boardDocument(), QStringLiteral("copied with the board in front")),
                                  writerId, 10000);
    }
};

TESSERINE_WAYLAND_E2E_MAIN(WaylandAppEndToEnd, QCoreApplication, {.xwayland = true})

#include "e2e_wayland_app.moc"
