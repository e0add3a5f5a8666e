// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The installed binary's command line under Xvfb + openbox with a private HOME and D-Bus session:
// --help and --version without a display, --show, --hide and --toggle handed to the running
// instance (or starting it), the application's D-Bus actions, the board kept out of taskbars,
// pagers and Alt+Tab, a second instance on another session bus kept off the data folder, commands
// that come while Tesserine starts, and starts by the session bus for an action.
#include "BuildInfo.h"
#include "app/InstallLocation.h"
#include "support/EndToEnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace tesserine;
using namespace tesserine::test;

namespace {

const QString busName = QStringLiteral("app.tesserine.Tesserine");

// Every entry under folder with its size, time of change and, for files, content.
QStringList folderState(const QString &folder)
{
    QStringList state;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QByteArray content;
        QFile file(info.filePath());
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            content = file.readAll().toBase64();
        state << QStringLiteral("%1 %2 %3 %4")
                     .arg(info.filePath())
                     .arg(info.size())
                     .arg(info.lastModified().toMSecsSinceEpoch())
                     .arg(QString::fromLatin1(content));
    }
    state.sort();
    return state;
}
const QString objectPath = QStringLiteral("/app/tesserine/Tesserine");

} // namespace

class CommandLineEndToEnd : public QObject {
    Q_OBJECT

public:
    explicit CommandLineEndToEnd(EndToEnd &environment) : m_home(environment.home()), m_session(environment.session())
    {}

private:
    IsolatedHome &m_home;
    X11Session &m_session;
    std::unique_ptr<InstalledBuild> m_installed;
    QString m_binary;
    QProcess *m_app = nullptr;
    QString m_window;
    QProcess *m_xterm = nullptr;
    QString m_xtermWindow;

    QString boardDocument() const { return m_home.boardDocument(); }

    bool boardInFront() const { return isViewable(m_window) && activeWindow() == m_window; }
    bool busNameOwned() const
    {
        const ToolResult reply = runTool(QStringLiteral("gdbus"),
                                         {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
                                          QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                                          QStringLiteral("org.freedesktop.DBus.NameHasOwner"), busName});
        return reply.ok() && reply.out.contains("true");
    }
    // A command run to its end; a command handed to the running instance returns at once.
    int run(const QStringList &arguments) const { return runTool(m_binary, arguments, {}, 15000).exitCode; }
    void focusXterm()
    {
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_xtermWindow}).ok());
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == m_xtermWindow; }));
    }
    void startInstance(const QStringList &arguments)
    {
        m_app = new QProcess(this);
        QVERIFY(startForwardingErrors(*m_app, m_binary, arguments));
    }
    void stopInstance()
    {
        if (!m_app)
            return;
        if (m_app->state() != QProcess::NotRunning) {
            m_app->terminate();
            if (!m_app->waitForFinished(5000))
                m_app->kill();
            m_app->waitForFinished(1000);
        }
        delete m_app;
        m_app = nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareInstalledApplicationRun(m_home));

        // Installed under the account's own Applications folder, as the install-location check wants.
        m_installed = std::make_unique<InstalledBuild>(QStringLiteral("commands"), InstalledBuild::Under::Applications);
        QVERIFY2(m_installed->isReady(), qPrintable(m_installed->errorString()));
        m_binary = m_installed->binary();
        QVERIFY(QFileInfo(m_binary).isExecutable());

        m_xterm = m_session.startBackground(QStringLiteral("xterm"),
                                            {QStringLiteral("-geometry"), QStringLiteral("60x10+40+40")});
        QVERIFY(m_xterm);
        m_xtermWindow = waitForVisibleWindowOf(m_xterm->processId());
        QVERIFY(!m_xtermWindow.isEmpty());
    }

    void helpAndVersionNeedNoDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("printed");
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--toggle");
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0
                                 << QString::fromLatin1(build::version);
        QTest::newRow("two commands") << QStringList{QStringLiteral("--show"), QStringLiteral("--toggle")} << 2
                                      << QStringLiteral("only one of");
    }
    void helpAndVersionNeedNoDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, printed);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                    QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("DBUS_SESSION_BUS_ADDRESS")})
            environment.remove(name);
        process.setProcessEnvironment(environment);
        process.start(m_binary, arguments);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
        QVERIFY2(output.contains(printed), qPrintable(output));
    }

    void showStartsTesserineWhenItIsNotRunning()
    {
        QVERIFY(!busNameOwned());
        startInstance({QStringLiteral("--show")});
        m_window = waitForVisibleWindowOf(m_app->processId());
        QVERIFY(!m_window.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return boardInFront(); }, 15000));
        QVERIFY(busNameOwned());
    }

    void theBoardStaysOutOfTaskbarsPagersAndAltTab()
    {
        const QByteArray state = xprop({QStringLiteral("-id"), m_window, QStringLiteral("_NET_WM_STATE")}).out;
        QVERIFY2(state.contains("_NET_WM_STATE_SKIP_TASKBAR") && state.contains("_NET_WM_STATE_SKIP_PAGER"),
                 state.constData());
        focusXterm();
        // With the board left out, the terminal is the only window to cycle to.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+Tab")}).ok());
        QTest::qWait(500);
        QCOMPARE(activeWindow(), m_xtermWindow);
    }

    void toggleBringsForwardABoardBehindAnotherWindow()
    {
        focusXterm();
        QVERIFY(isViewable(m_window));
        QCOMPARE(run({QStringLiteral("--toggle")}), 0);
        QVERIFY(QTest::qWaitFor([&] { return boardInFront(); }, 15000));
    }

    void toggleHidesAFocusedBoardAndShowsAHiddenOne()
    {
        QVERIFY(QTest::qWaitFor([&] { return boardInFront(); }, 15000));
        QCOMPARE(run({QStringLiteral("--toggle")}), 0);
        QVERIFY(QTest::qWaitFor([&] { return !isViewable(m_window); }, 3000));
        QCOMPARE(run({QStringLiteral("--toggle")}), 0);
        QVERIFY(QTest::qWaitFor([&] { return boardInFront(); }, 15000));
        // The window manager forgets a window's state when it is unmapped; shown again, the board
        // still stays out of the taskbar.
        const QByteArray state = xprop({QStringLiteral("-id"), m_window, QStringLiteral("_NET_WM_STATE")}).out;
        QVERIFY2(state.contains("_NET_WM_STATE_SKIP_TASKBAR") && state.contains("_NET_WM_STATE_SKIP_PAGER"),
                 state.constData());
    }

    void showTwiceLeavesItShown()
    {
        QCOMPARE(run({QStringLiteral("--show")}), 0);
        QCOMPARE(run({QStringLiteral("--show")}), 0);
        QTest::qWait(300);
        QVERIFY(boardInFront());
        QCOMPARE(m_app->state(), QProcess::Running);
    }

    void hideHidesAndAPlainStartHandsOver()
    {
        QCOMPARE(run({QStringLiteral("--hide")}), 0);
        QVERIFY(QTest::qWaitFor([&] { return !isViewable(m_window); }, 3000));
        QCOMPARE(run({}), 0);
        QVERIFY(QTest::qWaitFor([&] { return boardInFront(); }, 15000));
        QCOMPARE(m_app->state(), QProcess::Running);
    }

    void theActionsAnswerOverDBus_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("viewableAfter");
        // The call the man page gives.
        QTest::newRow("toggle") << QStringLiteral("toggle") << true << false;
        QTest::newRow("show") << QStringLiteral("show") << true << true;
        QTest::newRow("unknown") << QStringLiteral("quit") << false << true;
    }
    void theActionsAnswerOverDBus()
    {
        QFETCH(QString, action);
        QFETCH(bool, accepted);
        QFETCH(bool, viewableAfter);
        const ToolResult reply = runTool(
            QStringLiteral("gdbus"), {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                      busName, QStringLiteral("--object-path"), objectPath, QStringLiteral("--method"),
                                      QStringLiteral("org.freedesktop.Application.ActivateAction"), action,
                                      QStringLiteral("[]"), QStringLiteral("{}")});
        QVERIFY2(reply.ok() == accepted, (reply.out + reply.err).constData());
        if (!accepted)
            QVERIFY2(reply.err.contains("InvalidArgs"), reply.err.constData());
        QVERIFY(QTest::qWaitFor([&] { return isViewable(m_window) == viewableAfter; }, 3000));
        QCOMPARE(m_app->state(), QProcess::Running);
    }

    void hideStartsTesserineHiddenAndItStillCaptures()
    {
        stopInstance();
        QVERIFY(QTest::qWaitFor([&] { return !busNameOwned(); }));
        startInstance({QStringLiteral("--hide")});
        QVERIFY(QTest::qWaitFor([&] { return busNameOwned(); }, 15000));
        const QByteArray copied = "copied while the board was hidden";
        // The bus name is taken before the clipboard watcher starts, and what is on the clipboard
        // when it starts counts as already seen: copy again until one copy lands after the start.
        const auto captured = [&] { return fileContains(boardDocument(), copied); };
        bool landed = false;
        for (int attempt = 0; attempt < 4 && !landed; ++attempt) {
            QProcess *owner = m_session.offerWithXclip(copied);
            QVERIFY(owner);
            landed = QTest::qWaitFor(captured, 4000);
            m_session.stopBackground(owner);
        }
        QVERIFY(landed);
        QVERIFY(visibleWindowsOf(m_app->processId()).isEmpty());

        QCOMPARE(run({QStringLiteral("--toggle")}), 0);
        m_window = waitForVisibleWindowOf(m_app->processId());
        QVERIFY(!m_window.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return boardInFront(); }, 15000));
    }

    // Two logins of one account: the second instance runs on a session bus of its own, so it cannot
    // hand over to the first; it says so and quits without touching the board folder.
    void aSecondInstanceOnAnotherBusAlertsAndLeavesTheFolderAlone()
    {
        QVERIFY(m_app && m_app->state() == QProcess::Running);
        const ToolResult bus = runTool(QStringLiteral("dbus-daemon"),
                                       {QStringLiteral("--session"), QStringLiteral("--fork"),
                                        QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")},
                                       {}, 10000);
        const QList<QByteArray> busLines = bus.out.trimmed().split('\n');
        QVERIFY2(bus.ok() && busLines.size() >= 2, bus.err.constData());
        const pid_t busPid = pid_t(busLines[1].trimmed().toLongLong());
        QVERIFY(busPid > 0);
        const auto stopBus = qScopeGuard([busPid] { ::kill(busPid, SIGTERM); });

        const QString dataFolder = m_home.dataHome() + QStringLiteral("/Tesserine");
        const QStringList before = folderState(dataFolder);
        QVERIFY(!before.isEmpty());
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(busLines[0].trimmed()));
        second.setProcessEnvironment(environment);
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(m_binary, {});
        QVERIFY(second.waitForStarted(5000));
        const QString alert = waitForVisibleWindowOf(second.processId());
        QVERIFY(!alert.isEmpty());
        const QString title = QString::fromUtf8(xdotool({QStringLiteral("getwindowname"), alert}).out.trimmed());
        QCOMPARE(title, QStringLiteral("Tesserine"));
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), alert});
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == alert; }));
        QCOMPARE(second.state(), QProcess::Running);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}).ok());
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(folderState(dataFolder), before);

        // The first instance still owns the folder and captures.
        QCOMPARE(m_app->state(), QProcess::Running);
        const QByteArray copied = "copied after the second start";
        QProcess *owner = m_session.offerWithXclip(copied);
        QVERIFY(owner);
        QVERIFY(QTest::qWaitFor([&] { return fileContains(boardDocument(), copied); }, 8000));
        m_session.stopBackground(owner);
    }

    // Two toggles at once on a Tesserine that is not running (a shortcut pressed twice): one of
    // the two starts it, the other reaches it while it is still starting and acts after the launch
    // has shown the board. The board ends hidden, whenever exactly the second toggle came.
    void twoTogglesAtOnceLeaveTheBoardHidden()
    {
        stopInstance();
        QVERIFY(QTest::qWaitFor([&] { return !busNameOwned(); }));
        focusXterm();
        startInstance({QStringLiteral("--toggle")});
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(m_binary, {QStringLiteral("--toggle")});
        QVERIFY(second.waitForStarted(5000));
        // Whichever lost the race for the bus name handed its toggle over and left.
        QVERIFY(QTest::qWaitFor(
            [&] { return m_app->state() == QProcess::NotRunning || second.state() == QProcess::NotRunning; }, 15000));
        QProcess *forwarder = second.state() == QProcess::NotRunning ? &second : m_app;
        QCOMPARE(forwarder->exitStatus(), QProcess::NormalExit);
        QCOMPARE(forwarder->exitCode(), 0);
        QProcess *instance = forwarder == m_app ? &second : m_app;
        QVERIFY(busNameOwned());
        QTest::qWait(2000);
        QVERIFY(visibleWindowsOf(instance->processId()).isEmpty());
        QCOMPARE(instance->state(), QProcess::Running);
        if (instance == &second) {
            // The test keeps the instance in m_app; the one that left takes the second's place.
            second.terminate();
            QVERIFY(second.waitForFinished(5000));
            QVERIFY(QTest::qWaitFor([&] { return !busNameOwned(); }));
            stopInstance();
            startInstance({QStringLiteral("--hide")});
            QVERIFY(QTest::qWaitFor([&] { return busNameOwned(); }, 15000));
        }
        // The instance still answers.
        QCOMPARE(run({QStringLiteral("--toggle")}), 0);
        m_window = waitForVisibleWindowOf(m_app->processId());
        QVERIFY(QTest::qWaitFor([&] { return boardInFront(); }, 15000));
    }

    // The desktop's launcher calls an action of a Tesserine that is not running: the session bus
    // starts it from its service file, and the action alone decides what the board does.
    void anActionStartsTesserineOverTheBus_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("shown");
        QTest::newRow("toggle shows the board") << QStringLiteral("toggle") << true;
        QTest::newRow("show shows the board") << QStringLiteral("show") << true;
        QTest::newRow("hide leaves it hidden") << QStringLiteral("hide") << false;
    }
    void anActionStartsTesserineOverTheBus()
    {
        QFETCH(QString, action);
        QFETCH(bool, shown);
        stopInstance();
        QVERIFY(QTest::qWaitFor([&] { return !busNameOwned(); }));
        // The bus finds services under the data home; the installed file names the installed binary.
        const QString services = m_home.dataHome() + QStringLiteral("/dbus-1/services");
        const QString service = services + QStringLiteral("/app.tesserine.Tesserine.service");
        if (!QFileInfo::exists(service)) {
            QVERIFY(QDir().mkpath(services));
            QVERIFY(QFile::copy(m_installed->prefix() +
                                    QStringLiteral("/share/dbus-1/services/app.tesserine.Tesserine.service"),
                                service));
            QVERIFY(runTool(QStringLiteral("gdbus"),
                            {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
                             QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                             QStringLiteral("org.freedesktop.DBus.ReloadConfig")})
                        .ok());
        }
        focusXterm();
        const ToolResult reply = runTool(
            QStringLiteral("gdbus"),
            {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--timeout"), QStringLiteral("20"),
             QStringLiteral("--dest"), busName, QStringLiteral("--object-path"), objectPath, QStringLiteral("--method"),
             QStringLiteral("org.freedesktop.Application.ActivateAction"), action, QStringLiteral("[]"),
             QStringLiteral("{}")},
            {}, 25000);
        QVERIFY2(reply.ok(), (reply.out + reply.err).constData());
        const ToolResult owner = runTool(QStringLiteral("gdbus"),
                                         {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
                                          QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                                          QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"), busName});
        const QRegularExpressionMatch pidMatch =
            QRegularExpression(QStringLiteral("uint32 (\\d+)")).match(QString::fromUtf8(owner.out));
        QVERIFY2(owner.ok() && pidMatch.hasMatch(), (owner.out + owner.err).constData());
        const pid_t pid = pid_t(pidMatch.captured(1).toLongLong());
        // Only the Tesserine the bus started is ever stopped here.
        QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath(),
                 QFileInfo(m_binary).canonicalFilePath());
        const auto stop = qScopeGuard([&] {
            ::kill(pid, SIGTERM);
            (void)QTest::qWaitFor([&] { return !busNameOwned(); }, 5000);
        });
        if (shown) {
            const QString board = waitForVisibleWindowOf(pid);
            QVERIFY(!board.isEmpty());
            QVERIFY(QTest::qWaitFor([&] { return isViewable(board) && activeWindow() == board; }, 5000));
            QTest::qWait(1500);
            QVERIFY(isViewable(board) && activeWindow() == board);
        } else {
            // Not even for a moment.
            QVERIFY(!QTest::qWaitFor([&] { return !visibleWindowsOf(pid).isEmpty(); }, 2000));
            QVERIFY(busNameOwned());
        }
    }

    void cleanupTestCase()
    {
        stopInstance();
        if (m_xterm)
            m_session.stopBackground(m_xterm);
        m_installed.reset();
    }
};

// A session bus of this test's own, for the single-instance service and the D-Bus actions.
TESSERINE_E2E_MAIN(CommandLineEndToEnd, QCoreApplication, {.sessionBus = true})

#include "e2e_command_line.moc"
