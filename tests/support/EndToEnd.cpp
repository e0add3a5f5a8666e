// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "support/EndToEnd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/types.h>

namespace tesserine::test {

// Saves the caller's address before replacing it. The pid is set only when the start succeeded,
// which is what isRunning() tests.
SessionBus::SessionBus()
{
    m_hadAddress = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    m_savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // With --fork the command returns while the bus keeps running. Both values go to standard
    // output, the address on the first line and the pid on the second.
    const ToolResult bus = runTool(QStringLiteral("dbus-daemon"),
                                   {QStringLiteral("--session"), QStringLiteral("--fork"),
                                    QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")},
                                   {}, 10000);
    const QList<QByteArray> lines = bus.out.trimmed().split('\n');
    bool ok = false;
    // With fewer than two lines ok stays false, so a short answer is treated as a failed start.
    const qint64 pid = lines.size() >= 2 ? lines[1].trimmed().toLongLong(&ok) : 0;
    if (!bus.ok() || !ok || pid <= 0) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(bus.err);
        return;
    }
    m_pid = pid;
    qputenv("DBUS_SESSION_BUS_ADDRESS", lines[0].trimmed());
}

// The forked daemon outlives the tool that started it, so it has to be ended by its pid. The check
// for a positive pid matters: kill() with 0 would signal this process's own group.
SessionBus::~SessionBus()
{
    if (m_pid > 0)
        ::kill(static_cast<pid_t>(m_pid), SIGTERM);
    // An address that was unset is unset again, not left as an empty string.
    if (m_hadAddress)
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_savedAddress);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Stops at the first part that fails and keeps its message. Parts already started are still ended
// by their members' destructors, the bus before the X server.
EndToEnd::EndToEnd(const EndToEndOptions &options)
{
    if (options.x11Session) {
        m_session.emplace();
        if (!m_session->isRunning()) {
            m_error = QStringLiteral("X11Session: ") + m_session->errorString();
            return;
        }
    }
    if (options.sessionBus) {
        m_bus.emplace();
        if (!m_bus->isRunning()) {
            m_error = m_bus->errorString();
            return;
        }
    }
    if (options.platform)
        qputenv("QT_QPA_PLATFORM", options.platform);
}

// The option goes last, so it wins over an exitcode given earlier: "suppressions=a" becomes
// "suppressions=a:exitcode=0".
void keepExitStatusUnderLeakSanitizer()
{
    const QByteArray options = qgetenv("LSAN_OPTIONS");
    qputenv("LSAN_OPTIONS", options + (options.isEmpty() ? "" : ":") + "exitcode=0");
}

bool usePrivateRuntimeDirectory(const IsolatedHome &home)
{
    const QString runtime = home.path() + QStringLiteral("/run");
    // mkpath follows the umask, so the permissions are narrowed in a second step.
    if (!QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    return true;
}

ToolResult installApplication(const QString &prefix)
{
    return runTool(
        QStringLiteral("cmake"),
        {QStringLiteral("--install"), QStringLiteral(TESSERINE_BINARY_DIR), QStringLiteral("--prefix"), prefix}, {},
        60000);
}

bool prepareInstalledApplicationRun(const IsolatedHome &home)
{
    qunsetenv("QT_QPA_PLATFORM");
    keepExitStatusUnderLeakSanitizer();
    return usePrivateRuntimeDirectory(home);
}

InstalledBuild::InstalledBuild(const QString &tag, Under under)
{
    const QString folder =
        accountHomeDirectory() + (under == Under::Local ? QStringLiteral("/.local") : QStringLiteral("/Applications"));
    // Has to be asked before mkpath below, after which the folder exists in any case.
    if (under == Under::Applications && !QFileInfo::exists(folder))
        m_madeFolder = folder;
    if (!QDir().mkpath(folder)) {
        m_error = QStringLiteral("cannot make %1").arg(folder);
        return;
    }
    m_prefix = std::make_unique<QTemporaryDir>(folder + QStringLiteral("/tesserine-e2e-%1-XXXXXX").arg(tag));
    if (!m_prefix->isValid()) {
        m_error = m_prefix->errorString();
        return;
    }
    // When this fails the object is not ready, but the folder is still removed with it.
    const ToolResult install = installApplication(m_prefix->path());
    if (!install.ok())
        m_error = QStringLiteral("cmake --install failed: %1").arg(QString::fromLocal8Bit(install.err));
}

InstalledBuild::~InstalledBuild()
{
    // The installation goes first, since rmdir removes only an empty folder.
    m_prefix.reset();
    // Only when empty: another test running meanwhile may have installed there too.
    if (!m_madeFolder.isEmpty())
        QDir().rmdir(m_madeFolder);
}

// With a board at (100, 50) of 1000 x 800, centre 0.5/0.5 and the default size, x is 100 + 500 -
// 102 = 498 and y is 50 + 400 - 70.5 = 379.5, rounded to 380.
QRect cardOnScreen(const QJsonObject &record, const QRect &board)
{
    const double width = record.value(QStringLiteral("width")).toDouble(204);
    const double height = record.value(QStringLiteral("height")).toDouble(141);
    const double x = board.x() + record.value(QStringLiteral("centerX")).toDouble() * board.width() - width / 2;
    const double y = board.y() + record.value(QStringLiteral("centerY")).toDouble() * board.height() - height / 2;
    return QRect(qRound(x), qRound(y), qRound(width), qRound(height));
}

void quitWithKeyboard(QProcess &application)
{
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
    if (!application.waitForFinished(10000)) {
        application.kill();
        // Waits after the kill too, so that the process has ended before the caller goes on.
        application.waitForFinished(5000);
    }
}

} // namespace tesserine::test
