// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "support/WaylandSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesserine::test {

namespace {

// Runs a headless sway for a test and points WAYLAND_DISPLAY and DISPLAY at it while the session
// lives. The constructor saves both variables, checks that the needed programs exist, then start()
// writes a configuration, launches sway and waits for the file in which a child of sway reports
// the socket names. Windows, background programs and swaymsg calls rely on those names. The
// destructor stops the background programs, then sway, and restores the variables. Under root,
// sway runs as a separate account, whose ids this type carries.
struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
};

// Who runs the compositor: this process's user, or the unprivileged account under root.
std::optional<Account> compositorAccount()
{
    if (::geteuid() != 0)
        return Account{::geteuid(), ::getegid()};
    const passwd *entry = ::getpwnam(WaylandSession::unprivilegedAccount);
    if (!entry)
        return std::nullopt;
    return Account{entry->pw_uid, entry->pw_gid};
}

// Runs a child as the account when this process is root; otherwise as is.
void runAs(QProcess &process, const Account &account)
{
    if (::geteuid() != 0)
        return;
    // The user id changes last: once root is given up, setgroups and setgid would be refused.
    process.setChildProcessModifier([account] {
        // Only async-signal-safe calls between fork and exec; a failure ends the child.
        if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0)
            ::_exit(126);
    });
}

// Asks politely first, and kills after 2 s; with the last wait a stubborn process costs about 3 s.
// The object is deleted in each case, so the caller's pointer is dead afterwards. Null is
// accepted.
void stopProcess(QProcess *process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(2000)) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
    delete process;
}

// An unset variable gives no value and an empty one gives an empty value, so restoreVariable() can
// tell whether to unset or to set.
std::optional<QByteArray> saveVariable(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

void restoreVariable(const char *name, const std::optional<QByteArray> &value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

// The variables sway's own children get, as it wrote them to a file at start.
QHash<QString, QString> readEnvironmentFile(const QString &path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Splits at the first equals sign only, so A=b=c gives A the value b=c. Lines without a
        // name before the sign are skipped.
        if (equals > 0)
            values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return values;
}

} // namespace

WaylandSession::WaylandSession() : WaylandSession(Options{})
{}

WaylandSession::WaylandSession(const Options &options)
{
    // Saved before the first early return, because the destructor restores both variables even
    // when sway never ran.
    m_savedWayland = saveVariable("WAYLAND_DISPLAY");
    m_savedDisplay = saveVariable("DISPLAY");
    if (const QString reason = unavailableReason(options); !reason.isEmpty()) {
        m_error = reason;
        return;
    }
    m_running = start(options);
    if (!m_running)
        return;
    qputenv("WAYLAND_DISPLAY", m_waylandDisplay.toUtf8());
    // With no XWayland, DISPLAY is removed, so that a client cannot end up on the X server the
    // test was started from.
    if (m_x11Display.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", m_x11Display.toUtf8());
}

WaylandSession::~WaylandSession()
{
    // Clients go before the compositor they are connected to.
    for (QProcess *process : std::as_const(m_background))
        stopProcess(process);
    m_background.clear();
    stopProcess(m_compositor);
    restoreVariable("WAYLAND_DISPLAY", m_savedWayland);
    restoreVariable("DISPLAY", m_savedDisplay);
}

QString WaylandSession::unavailableReason(const Options &options)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sway")).isEmpty())
        return QStringLiteral("sway is not installed (scripts/setup.sh installs it)");
    if (!compositorAccount())
        return QStringLiteral("sway does not run as root and the account %1 to run it as is missing "
                              "(scripts/setup.sh makes it)")
            .arg(QString::fromLatin1(unprivilegedAccount));
    // Every program the tests and their clients run, with the package that has it.
    QList<std::pair<QString, QString>> tools{{QStringLiteral("swaymsg"), QStringLiteral("sway")},
                                             {QStringLiteral("wl-copy"), QStringLiteral("wl-clipboard")},
                                             {QStringLiteral("wl-paste"), QStringLiteral("wl-clipboard")}};
    if (options.xwayland) {
        tools.append({QStringLiteral("Xwayland"), QStringLiteral("xwayland")});
        // Only root needs xhost, as allowRootOnXWayland() returns early for other users.
        if (::geteuid() == 0)
            tools.append({QStringLiteral("xhost"), QStringLiteral("x11-xserver-utils")});
    }
    for (const auto &[tool, package] : std::as_const(tools)) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return QStringLiteral("%1 is not installed (package %2; scripts/setup.sh installs it)").arg(tool, package);
    }
    // The native test windows run on Qt's Wayland platform.
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           QStringLiteral("/platforms/libqwayland-generic.so")))
        return QStringLiteral("Qt's Wayland platform is not installed (package qt6-wayland; scripts/setup.sh "
                              "installs it)");
    return {};
}

bool WaylandSession::start(const Options &options)
{
    // The constructor calls this only after unavailableReason() found an account, so the optional
    // holds a value.
    const std::optional<Account> account = compositorAccount();
    const QString runtime = m_runtime.path();
    // sway creates its sockets in this folder, so the folder must belong to the account that runs
    // it; mode 0700 is what a runtime folder is expected to have.
    if (!m_runtime.isValid() || ::chown(QFile::encodeName(runtime).constData(), account->uid, account->gid) != 0 ||
        ::chmod(QFile::encodeName(runtime).constData(), 0700) != 0) {
        m_error = QStringLiteral("cannot make the compositor's runtime folder");
        return false;
    }
    const QString config = runtime + QStringLiteral("/sway.config");
    // Must stay the same name as in the exec line of the configuration, where $XDG_RUNTIME_DIR is
    // this same folder.
    const QString environmentFile = runtime + QStringLiteral("/session.env");
    {
        // The enclosing block ends the file's life, which flushes and closes it before sway is
        // started to read it.
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write the sway configuration");
            return false;
        }
        // The environment sway gives its children names its sockets; it is written whole, then
        // renamed, so it is never read half-written.
        file.write("output HEADLESS-1 resolution 1280x800\n");
        file.write(options.xwayland ? "xwayland enable\n" : "xwayland disable\n");
        file.write("exec env > \"$XDG_RUNTIME_DIR/session.env.part\" && mv \"$XDG_RUNTIME_DIR/session.env.part\" "
                   "\"$XDG_RUNTIME_DIR/session.env\"\n");
    }

    m_compositor = new QProcess;
    // Starts empty instead of copying the test's environment, so an outer WAYLAND_DISPLAY or
    // DISPLAY does not reach sway.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    environment.insert(QStringLiteral("HOME"), runtime);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // The headless backend needs no screen, and pixman draws in software, so no graphics card is
    // needed either.
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    m_compositor->setProcessEnvironment(environment);
    m_compositor->setWorkingDirectory(runtime);
    // sway talks a lot on stderr even when all is well; the log is shown only when it fails.
    m_compositor->setStandardOutputFile(QProcess::nullDevice());
    m_compositor->setStandardErrorFile(runtime + QStringLiteral("/sway.log"));
    runAs(*m_compositor, *account);
    m_compositor->start(QStringLiteral("sway"), {QStringLiteral("--config"), config});
    if (!m_compositor->waitForStarted(5000)) {
        m_error = QStringLiteral("sway did not start: ") + m_compositor->errorString();
        return false;
    }

    // The loop ends in one of three ways: the file appears, sway exits, or 15 s pass. In the last
    // two, values stays empty and the socket check below reports the failure.
    QDeadlineTimer deadline(15000);
    QHash<QString, QString> values;
    while (!deadline.hasExpired() && m_compositor->state() == QProcess::Running) {
        if (QFileInfo::exists(environmentFile)) {
            values = readEnvironmentFile(environmentFile);
            break;
        }
        // Waiting on the process, not sleeping, so that a sway that exits at once is seen at once.
        m_compositor->waitForFinished(20);
    }
    const QString socket = values.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (socket.isEmpty()) {
        QFile log(runtime + QStringLiteral("/sway.log"));
        const QString tail =
            log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(2000)) : QString();
        m_error = (m_compositor->state() == QProcess::Running ? QStringLiteral("sway did not come up within 15 s")
                                                              : QStringLiteral("sway exited at start")) +
                  QStringLiteral("; its log ends:\n") + tail;
        return false;
    }
    // A bare name such as wayland-1 is looked up in the client's own runtime folder, so the full
    // path is kept for clients whose folder is another one.
    m_waylandDisplay = runtime + QLatin1Char('/') + socket;
    m_swaySocket = values.value(QStringLiteral("SWAYSOCK"));
    if (options.xwayland) {
        m_x11Display = values.value(QStringLiteral("DISPLAY"));
        if (m_x11Display.isEmpty() || !allowRootOnXWayland()) {
            m_error = QStringLiteral("sway's XWayland did not start");
            return false;
        }
    }
    return true;
}

// XWayland lets in only the account that runs it; the test and its clients are root.
bool WaylandSession::allowRootOnXWayland()
{
    if (::geteuid() != 0)
        return true;
    QProcess xhost;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DISPLAY"), m_x11Display);
    environment.insert(QStringLiteral("HOME"), m_runtime.path());
    xhost.setProcessEnvironment(environment);
    xhost.setWorkingDirectory(m_runtime.path());
    runAs(xhost, *compositorAccount());
    // The first X client starts XWayland, which takes a moment.
    xhost.start(QStringLiteral("xhost"), {QStringLiteral("+si:localuser:root")});
    // A timeout, a crash and a nonzero exit status all count as failure, which makes start() fail
    // too.
    return xhost.waitForFinished(15000) && xhost.exitStatus() == QProcess::NormalExit && xhost.exitCode() == 0;
}

ToolResult WaylandSession::swaymsg(const QStringList &arguments, int timeoutMs) const
{
    // The socket is named explicitly, since the session does not put SWAYSOCK into the test's own
    // environment.
    return runTool(QStringLiteral("swaymsg"), QStringList{QStringLiteral("--socket"), m_swaySocket} + arguments, {},
                   timeoutMs);
}

// The session owns the returned process: stopBackground() or the destructor ends and deletes it,
// so the caller must not. Null means that the program did not start within 5 s.
QProcess *WaylandSession::startBackground(const QString &program, const QStringList &arguments,
                                          const QStringList &environment)
{
    auto *process = new QProcess;
    // Read at each call, so programs started once the session is running inherit its
    // WAYLAND_DISPLAY and DISPLAY.
    QProcessEnvironment values = QProcessEnvironment::systemEnvironment();
    for (const QString &assignment : environment) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        // An entry like NAME=value sets a variable, and a bare NAME removes it.
        if (equals < 0)
            values.remove(assignment);
        else
            values.insert(assignment.left(equals), assignment.mid(equals + 1));
    }
    process->setProcessEnvironment(values);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(program, arguments);
    if (!process->waitForStarted(5000)) {
        delete process;
        return nullptr;
    }
    m_background.append(process);
    return process;
}

void WaylandSession::stopBackground(QProcess *process)
{
    // Only a process still in the list is stopped, so null or a second call with the same pointer
    // does nothing and nothing is deleted twice.
    if (m_background.removeOne(process))
        stopProcess(process);
}

QProcess *WaylandSession::openWindow(const QString &appId, const QString &title)
{
    // The platform is given here because runWaylandEndToEnd() sets it to offscreen for the test
    // program, and the helper would inherit that and never show a window.
    QProcess *window = startBackground(X11Session::helperPath(QStringLiteral("helper_wayland_window")),
                                       {QStringLiteral("--app-id"), appId, QStringLiteral("--title"), title},
                                       {QStringLiteral("QT_QPA_PLATFORM=wayland")});
    if (!window)
        return nullptr;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        const ToolResult tree = swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")});
        // A started process has no window yet, so sway's tree is polled until it lists the id. The
        // closing quote belongs to the search text: demo does not match a window called demo2.
        if (tree.out.contains("\"app_id\": \"" + appId.toUtf8() + '"'))
            return window;
        // A helper that has exited can no longer open its window, so the rest of the 15 s is not
        // waited out.
        if (window->state() != QProcess::Running)
            break;
        QThread::msleep(50);
    }
    // Stops and deletes the helper, so a null result leaves no process behind.
    stopBackground(window);
    return nullptr;
}

bool WaylandSession::focus(const QString &appId) const
{
    // sway reads the criterion as a regular expression. The anchors make it match the whole id, so
    // demo does not focus demo2, while special characters in an id keep their pattern meaning.
    return swaymsg({QStringLiteral("[app_id=\"^%1$\"] focus").arg(appId)}).ok();
}

} // namespace tesserine::test
