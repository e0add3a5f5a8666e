// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "support/X11Session.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

namespace tesserine::test {

namespace {

// Stops a child: SIGTERM, then SIGKILL if it does not go within a second.
void stopProcess(QProcess *process)
{
    // Null is accepted because the session's destructor passes m_windowManager even when no window
    // manager was asked for or the server failed first.
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(1000)) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
    // The object goes away with the process, so a pointer a caller still holds is dangling after
    // this.
    delete process;
}

} // namespace

ToolResult runTool(const QString &program, const QStringList &arguments, const QByteArray &input, int timeoutMs)
{
    // The defaults (not started, exit code -1) already make ok() false, so the early return below
    // needs no further marking.
    ToolResult result;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return result;
    result.started = true;
    if (!input.isEmpty())
        process.write(input);
    // Ends stdin once pending input is written. A program that reads to end of file would
    // otherwise sit there until the timeout.
    process.closeWriteChannel();
    // Tools that fork into the background (xclip -i) keep the pipes open in the child; waiting
    // for the exit of the program itself is what matters.
    if (!process.waitForFinished(timeoutMs)) {
        // exitCode keeps its -1 here, and whatever the program printed before it was killed is
        // still collected below.
        result.timedOut = true;
        process.kill();
        process.waitForFinished(1000);
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // A program that ends by itself with 3 gives 3; one that crashes gives -1, since exitCode()
    // means nothing after a crash.
    if (!result.timedOut)
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

ToolResult readClipboard(const QString &target, int timeoutMs)
{
    return runTool(
        QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"), QStringLiteral("-t"), target},
        {}, timeoutMs);
}

ToolResult xdotool(const QStringList &arguments, int timeoutMs)
{
    return runTool(QStringLiteral("xdotool"), arguments, {}, timeoutMs);
}

ToolResult xprop(const QStringList &arguments, int timeoutMs)
{
    return runTool(QStringLiteral("xprop"), arguments, {}, timeoutMs);
}

bool startForwardingErrors(QProcess &process, const QString &program, const QStringList &arguments)
{
    // Must be set before start(). Only stderr is passed through; stdout stays readable from
    // process.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForStarted(5000);
}

QStringList outputLines(const QByteArray &text)
{
    QStringList result;
    // "12\n\n 34 \n" gives {"12", "34"}: the blank line and the empty piece after the last newline
    // are both dropped.
    for (const QByteArray &line : text.split('\n')) {
        if (!line.trimmed().isEmpty())
            result.append(QString::fromUtf8(line.trimmed()));
    }
    return result;
}

QString activeWindow()
{
    return QString::fromUtf8(xdotool({QStringLiteral("getactivewindow")}).out.trimmed());
}

QString firstVisibleWindow(const QStringList &search)
{
    // The caller's search terms are appended after the fixed options, so they may themselves start
    // with an option such as --pid.
    const QStringList found =
        outputLines(xdotool(QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")} + search).out);
    return found.isEmpty() ? QString() : found.first();
}

QStringList visibleWindowsOf(qint64 pid)
{
    return outputLines(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                QString::number(pid)})
                           .out);
}

QString waitForVisibleWindowOf(qint64 pid, int timeoutMs)
{
    // Filled by each try of the lambda. On a timeout it holds the empty result of the last try,
    // which is why qWaitFor's own result can be ignored.
    QString window;
    (void)QTest::qWaitFor(
        [&] {
            window = firstVisibleWindow({QStringLiteral("--pid"), QString::number(pid)});
            return !window.isEmpty();
        },
        timeoutMs);
    return window;
}

bool isViewable(const QString &window)
{
    // xwininfo reports the map state as a word. "IsUnMapped" and "IsUnviewable" do not contain
    // "IsViewable", so a plain substring test tells them apart.
    return runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}).out.contains("IsViewable");
}

bool saveScreenshot(const QString &path)
{
    if (!runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}, {}, 10000).ok())
        return false;
    qInfo("screenshot %s", qPrintable(path));
    return true;
}

QRect windowGeometry(const QString &window)
{
    const QString out = QString::fromUtf8(xdotool({QStringLiteral("getwindowgeometry"), window}).out);
    // "Position: 100,50" and "Geometry: 640x480" become QRect(100, 50, 640, 480). If either line
    // is missing, the result is an empty rectangle rather than a half-filled one.
    const auto position = QRegularExpression(QStringLiteral("Position: (\\d+),(\\d+)")).match(out);
    const auto size = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(out);
    if (!position.hasMatch() || !size.hasMatch())
        return {};
    return QRect(position.captured(1).toInt(), position.captured(2).toInt(), size.captured(1).toInt(),
                 size.captured(2).toInt());
}

X11Session::X11Session(bool withWindowManager)
{
    // The flags are kept beside the values because qgetenv returns an empty array both for an
    // unset variable and for one set to nothing; the destructor has to tell these apart.
    m_hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
    m_savedDisplay = qgetenv("DISPLAY");
    m_hadWayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    m_savedWayland = qgetenv("WAYLAND_DISPLAY");
    // A failure leaves m_running false and the environment untouched; m_error says why, and the
    // destructor still cleans up the server object.
    if (!startServer())
        return;
    // Has to come before startWindowManager(): openbox and the xprop probes find the server
    // through the DISPLAY they inherit.
    qputenv("DISPLAY", m_display.toUtf8());
    // Children must talk to this server, never to a compositor of the developer's session.
    qunsetenv("WAYLAND_DISPLAY");
    // When this fails, DISPLAY already names the private server and stays so until the destructor
    // restores it.
    if (withWindowManager && !startWindowManager())
        return;
    m_running = true;
}

X11Session::~X11Session()
{
    // Clients go first, newest to oldest, then the window manager, then the server, so no client
    // loses its display while it is still being asked to quit.
    while (!m_background.isEmpty())
        stopProcess(m_background.takeLast());
    stopProcess(m_windowManager);
    stopProcess(m_server);
    if (m_hadDisplay)
        qputenv("DISPLAY", m_savedDisplay);
    else
        qunsetenv("DISPLAY");
    // No else branch is needed: the constructor only ever unsets this variable, so if it was unset
    // before, it still is.
    if (m_hadWayland)
        qputenv("WAYLAND_DISPLAY", m_savedWayland);
}

bool X11Session::startServer()
{
    m_server = new QProcess;
    // Keeps the server's messages on stderr out of stdout, where only the display number is
    // expected.
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd 1: the server picks a free display itself and writes its number to stdout once
    // it accepts connections, so parallel tests never race for a number.
    m_server->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                     QStringLiteral("-noreset")});
    if (!m_server->waitForStarted(5000)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_server->errorString();
        return false;
    }
    // Collects output until a newline arrives, because the number may come in pieces: "1" followed
    // by "02\n" is display 102, not 1.
    QByteArray line;
    QDeadlineTimer deadline(10000);
    while (!line.contains('\n') && !deadline.hasExpired()) {
        // A server that exits early ends the loop at once instead of using up the ten seconds; the
        // number then fails to parse and stderr becomes the error text.
        if (m_server->state() == QProcess::NotRunning)
            break;
        // The short wait lets the loop look at the process state and the deadline again about ten
        // times a second.
        m_server->waitForReadyRead(100);
        line += m_server->readAllStandardOutput();
    }
    bool ok = false;
    // trimmed() removes the newline, so "99\n" parses as 99 and the display becomes ":99". Empty
    // output leaves ok false.
    const int number = line.trimmed().toInt(&ok);
    if (!ok) {
        m_error =
            QStringLiteral("Xvfb reported no display: ") + QString::fromLocal8Bit(m_server->readAllStandardError());
        return false;
    }
    m_display = QStringLiteral(":%1").arg(number);
    return true;
}

bool X11Session::startWindowManager()
{
    m_windowManager = new QProcess;
    m_windowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager->setStandardOutputFile(QProcess::nullDevice());
    m_windowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_windowManager->waitForStarted(5000)) {
        m_error = QStringLiteral("openbox did not start");
        return false;
    }
    // The window manager is ready once it announces itself on the root window.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // The exit code alone is not enough: xprop also succeeds when the property is absent and
        // merely says so. The text "window id" appears only once the property is set.
        const ToolResult check = xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, 2000);
        if (check.ok() && check.out.contains("window id"))
            return true;
        // Checked after the probe, so an openbox that has died is noticed after one try rather
        // than at the deadline.
        if (m_windowManager->state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("openbox did not come up");
    return false;
}

QProcess *X11Session::startBackground(const QString &program, const QStringList &arguments, const QByteArray &input,
                                      bool forwardErrors)
{
    auto *process = new QProcess;
    if (forwardErrors)
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else
        process->setStandardErrorFile(QProcess::nullDevice());
    // The channel settings above take effect only at start, so they have to precede this call.
    process->start(program, arguments);
    if (!process->waitForStarted(5000)) {
        delete process;
        return nullptr;
    }
    if (!input.isEmpty()) {
        process->write(input);
        process->waitForBytesWritten(5000);
    }
    // Signals end of input. xclip -i reads stdin to the end before it offers the data, so it would
    // never take the selection with the channel open.
    process->closeWriteChannel();
    // From here the session owns the process: the pointer is valid until stopBackground() or the
    // session's destructor deletes it. A program that failed to start never enters the list.
    m_background.append(process);
    return process;
}

void X11Session::stopBackground(QProcess *process)
{
    // Membership in the list decides. A null pointer, or a process that was already stopped, is
    // not found and nothing is deleted twice.
    if (m_background.removeOne(process))
        stopProcess(process);
}

QProcess *X11Session::offerWithXclip(const QByteArray &data, const QString &target)
{
    // -quiet keeps xclip in the foreground, so the session can stop it.
    QProcess *process = startBackground(QStringLiteral("xclip"),
                                        {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                         QStringLiteral("-t"), target, QStringLiteral("-i"), QStringLiteral("-quiet")},
                                        data, false);
    if (!process)
        return nullptr;
    // Ready once the selection answers with exactly these bytes (an earlier owner may still
    // hold it for a moment).
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        const ToolResult read = readClipboard(target, 5000);
        if (read.ok() && read.out == data)
            return process;
        // If xclip has exited, nobody is left to serve the data, so further reads are pointless.
        if (process->state() == QProcess::NotRunning)
            break;
        QThread::msleep(30);
    }
    // Deletes the process as well, so the caller gets nullptr and has nothing to stop.
    stopBackground(process);
    return nullptr;
}

QString X11Session::helperPath(const QString &name)
{
    return QStringLiteral(TESSERINE_BINARY_DIR "/tests/helpers/") + name;
}

bool X11Session::waitForClipboardOwner(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Asking for TARGETS works whatever the owner offers, text or image. The deadline is
        // looked at only between reads, so a slow answer can stretch the call beyond timeoutMs.
        const ToolResult targets = readClipboard(QStringLiteral("TARGETS"), 1000);
        if (targets.ok() && !targets.out.trimmed().isEmpty())
            return true;
        QThread::msleep(30);
    }
    return false;
}

} // namespace tesserine::test
