// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The installed application under Xvfb + openbox, with a private HOME and D-Bus session: start,
// hide and show, resize, quit, and the install-location alert.
#include "app/InstallLocation.h"
#include "support/EndToEnd.h"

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
#include <functional>

using namespace tesserine;
using namespace tesserine::test;

class AppLifecycleEndToEnd : public QObject {
    Q_OBJECT

public:
    explicit AppLifecycleEndToEnd(EndToEnd &environment) : m_home(environment.home()), m_session(environment.session())
    {}

private:
    IsolatedHome &m_home;
    X11Session &m_session;
    std::unique_ptr<InstalledBuild> m_installed;
    QString m_binary;
    QProcess *m_app = nullptr;
    QString m_window;

    QString boardDocument() const { return m_home.boardDocument(); }
    QString defaultsFile() const { return m_home.configHome() + QStringLiteral("/Tesserine/user-defaults.json"); }

    bool isActive(const QString &window) const { return activeWindow() == window; }
    // xdotool sequence of mouse steps from one point to another with the button down.
    void drag(QPoint from, QPoint delta)
    {
        QStringList arguments{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                              QStringLiteral("sleep"),     QStringLiteral("0.1"),     QStringLiteral("mousedown"),
                              QStringLiteral("1")};
        for (int step = 1; step <= 5; ++step) {
            const QPoint p = from + delta * step / 5;
            arguments << QStringLiteral("mousemove") << QString::number(p.x()) << QString::number(p.y())
                      << QStringLiteral("sleep") << QStringLiteral("0.05");
        }
        arguments << QStringLiteral("mouseup") << QStringLiteral("1");
        QVERIFY(xdotool(arguments, 10000).ok());
    }
    void launchAgainAndWaitForTheBoard()
    {
        const ToolResult second = runTool(m_binary, {}, {}, 15000);
        QCOMPARE(second.exitCode, 0);
        QVERIFY(QTest::qWaitFor([&] { return isViewable(m_window); }));
        QVERIFY(QTest::qWaitFor([&] { return isActive(m_window); }));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareInstalledApplicationRun(m_home));

        // Installed the way a user installs it: under the account's own Applications folder, which
        // the location check finds through the user database, not through $HOME.
        m_installed =
            std::make_unique<InstalledBuild>(QStringLiteral("lifecycle"), InstalledBuild::Under::Applications);
        QVERIFY2(m_installed->isReady(), qPrintable(m_installed->errorString()));
        m_binary = m_installed->binary();
        QVERIFY(QFileInfo(m_binary).isExecutable());
        QVERIFY(QFileInfo::exists(m_installed->prefix() +
                                  QStringLiteral("/share/applications/app.tesserine.Tesserine.desktop")));

        m_app = new QProcess(this);
        QVERIFY(startForwardingErrors(*m_app, m_binary));
        m_window = waitForVisibleWindowOf(m_app->processId());
        QVERIFY(!m_window.isEmpty());
    }

    void startsAsABorderlessWindowOverTheAvailableArea()
    {
        const ToolResult display = xdotool({QStringLiteral("getdisplaygeometry")});
        const QStringList size = QString::fromUtf8(display.out.trimmed()).split(QLatin1Char(' '));
        QCOMPARE(size.size(), 2);
        QVERIFY(
            QTest::qWaitFor([&] { return windowGeometry(m_window) == QRect(0, 0, size[0].toInt(), size[1].toInt()); }));
        const QByteArray extents = xprop({QStringLiteral("-id"), m_window, QStringLiteral("_NET_FRAME_EXTENTS")}).out;
        QVERIFY2(extents.contains("= 0, 0, 0, 0"), extents.constData());
        const QByteArray desktop = xprop({QStringLiteral("-id"), m_window, QStringLiteral("_NET_WM_DESKTOP")}).out;
        QVERIFY2(desktop.contains("4294967295"), desktop.constData());
    }

    void aClickOnTheEmptyBoardHidesIt()
    {
        QVERIFY(QTest::qWaitFor([&] { return isActive(m_window); }));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("500"),
                         QStringLiteral("click"), QStringLiteral("1")})
                    .ok());
        QVERIFY(QTest::qWaitFor([&] { return !isViewable(m_window); }, 3000));
        QCOMPARE(m_app->state(), QProcess::Running);
    }

    void aSecondLaunchShowsItAgain()
    {
        launchAgainAndWaitForTheBoard();
        QCOMPARE(m_app->state(), QProcess::Running);
    }

    void ctrlWHidesIt()
    {
        QVERIFY(QTest::qWaitFor([&] { return isActive(m_window); }));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+w")}).ok());
        QTest::qWait(300);
        QVERIFY(isViewable(m_window));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+w")}).ok());
        QVERIFY(QTest::qWaitFor([&] { return !isViewable(m_window); }, 3000));
        launchAgainAndWaitForTheBoard();
    }

    void draggingTheCornerResizesWithTheTopLeftFixedAndSavesTheFrame()
    {
        const QRect full = windowGeometry(m_window);
        // Make room first, then grow by 100 x 50.
        drag(full.bottomRight(), QPoint(-400, -300));
        QVERIFY(QTest::qWaitFor([&] { return windowGeometry(m_window).size() == full.size() - QSize(400, 300); }));
        const QRect before = windowGeometry(m_window);
        drag(before.bottomRight() - QPoint(1, 1), QPoint(100, 50));
        QVERIFY(QTest::qWaitFor([&] { return windowGeometry(m_window).size() == before.size() + QSize(100, 50); }));
        const QRect after = windowGeometry(m_window);
        QCOMPARE(after.topLeft(), before.topLeft());

        const QString expected =
            QStringLiteral("{{%1, %2}, {%3, %4}}").arg(after.x()).arg(after.y()).arg(after.width()).arg(after.height());
        QVERIFY(QTest::qWaitFor([&] { return fileContains(defaultsFile(), expected.toUtf8()); }));
    }

    void quittingLeavesAValidBoardDocument()
    {
        QVERIFY(QTest::qWaitFor([&] { return isActive(m_window); }));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}).ok());
        QVERIFY(m_app->waitForFinished(10000));
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);
        const std::optional<QJsonObject> document = readJsonObject(boardDocument());
        QVERIFY(document);
        QCOMPARE(document->value(QStringLiteral("version")).toInt(), 1);
    }

    void aCopyInDownloadsAlertsAndQuitsHavingWrittenNothing()
    {
        const QString downloads = m_home.path() + QStringLiteral("/Downloads");
        QVERIFY(QDir().mkpath(downloads));
        const QString copy = downloads + QStringLiteral("/tesserine");
        QVERIFY(QFile::copy(m_binary, copy));
        const QString freshData = m_home.path() + QStringLiteral("/fresh/data");
        const QString freshConfig = m_home.path() + QStringLiteral("/fresh/config");
        QVERIFY(QDir().mkpath(freshData));
        QVERIFY(QDir().mkpath(freshConfig));

        QProcess alerting;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), freshData);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), freshConfig);
        alerting.setProcessEnvironment(environment);
        alerting.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        alerting.start(copy, {});
        QVERIFY(alerting.waitForStarted(5000));
        const QString alert = waitForVisibleWindowOf(alerting.processId());
        QVERIFY(!alert.isEmpty());
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), alert});
        QVERIFY(QTest::qWaitFor([&] { return isActive(alert); }));
        QCOMPARE(alerting.state(), QProcess::Running);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}).ok());
        QVERIFY(alerting.waitForFinished(10000));
        QCOMPARE(alerting.exitCode(), 1);
        QVERIFY(!QFileInfo::exists(freshData + QStringLiteral("/Tesserine")));
        QVERIFY(!QFileInfo::exists(freshConfig + QStringLiteral("/Tesserine")));
    }

    // A session's end or `kill` quits as Quit does: the copy just captured is in the document,
    // written whole.
    void terminatingQuitsAsQuitDoes()
    {
        m_app = new QProcess(this);
        QVERIFY(startForwardingErrors(*m_app, m_binary));
        QVERIFY(!waitForVisibleWindowOf(m_app->processId()).isEmpty());
        QVERIFY(m_session.offerWithXclip("copied right before the end"));
        QVERIFY(QTest::qWaitFor([&] { return fileContains(boardDocument(), "copied right before the end"); }, 15000));
        m_app->terminate();
        QVERIFY(m_app->waitForFinished(10000));
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);
        const std::optional<QJsonObject> document = readJsonObject(boardDocument());
        QVERIFY(document);
        QVERIFY(document->value(QStringLiteral("tiles")).toArray().size() > 0);
    }

    void cleanupTestCase()
    {
        if (m_app && m_app->state() != QProcess::NotRunning) {
            m_app->terminate();
            if (!m_app->waitForFinished(3000))
                m_app->kill();
            m_app->waitForFinished(1000);
        }
        m_installed.reset();
    }
};

// A session bus of this test's own.
TESSERINE_E2E_MAIN(AppLifecycleEndToEnd, QCoreApplication, {.sessionBus = true})

#include "e2e_app_lifecycle.moc"
