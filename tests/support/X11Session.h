// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

class QProcess;

namespace tesserine::test {

// What a short-lived tool run returned.
struct ToolResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    bool ok() const { return started && !timedOut && exitCode == 0; }
};

// Runs a program to completion with a timeout, feeding it `input` on stdin. A program that is
// still running at the timeout is killed, so a test never hangs on a tool waiting for X.
ToolResult runTool(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                   int timeoutMs = 5000);

// xclip on the CLIPBOARD selection. readClipboard("TARGETS") lists the owner's targets.
ToolResult readClipboard(const QString &target = QStringLiteral("UTF8_STRING"), int timeoutMs = 5000);
ToolResult xdotool(const QStringList &arguments, int timeoutMs = 5000);
ToolResult xprop(const QStringList &arguments, int timeoutMs = 5000);
// The non-empty lines of a tool's output, trimmed.
QStringList outputLines(const QByteArray &text);
// The window the window manager names active, "" without one.
QString activeWindow();
// The visible windows of a process, as `xdotool search --onlyvisible --pid` lists them.
QStringList visibleWindowsOf(qint64 pid);
// The first visible window of a process, waiting up to timeoutMs; "" when none appeared.
QString waitForVisibleWindowOf(qint64 pid, int timeoutMs = 15000);
// True when xwininfo says the window is viewable: mapped, and its ancestors too.
bool isViewable(const QString &window);
// The first window `xdotool search --onlyvisible` finds with these search arguments, "" without one.
QString firstVisibleWindow(const QStringList &search);
// The whole screen saved to path as a PNG (ImageMagick's import), and where it went logged for a
// person to look at; false when it could not be taken.
bool saveScreenshot(const QString &path);
// A window's position and size as xdotool reports them, empty when it cannot tell.
QRect windowGeometry(const QString &window);

// Starts program with its standard error forwarded to the test's; false when it has not started
// within 5 s.
bool startForwardingErrors(QProcess &process, const QString &program, const QStringList &arguments = {});

// A private X server (Xvfb on a free display found with -displayfd) with openbox, for one test
// program. While it lives, DISPLAY names it for this process and every child; the destructor
// stops everything it started and restores the environment.
class X11Session {
public:
    explicit X11Session(bool withWindowManager = true);
    ~X11Session();
    X11Session(const X11Session &) = delete;
    X11Session &operator=(const X11Session &) = delete;

    bool isRunning() const { return m_running; }
    // ":N"; empty when the server did not start.
    QString display() const { return m_display; }
    QString errorString() const { return m_error; }

    // Starts a program that keeps running (a clipboard owner, an xterm); the session stops it at
    // the latest when it ends. Returns nullptr when the program could not start.
    QProcess *startBackground(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                              bool forwardErrors = true);
    // Stops one program started above, politely first.
    void stopBackground(QProcess *process);

    // Makes `data` the CLIPBOARD content, offered as the single target `target` by xclip, and
    // waits until xclip owns the selection. Returns the xclip process (stop it to drop ownership).
    QProcess *offerWithXclip(const QByteArray &data, const QString &target = QStringLiteral("UTF8_STRING"));

    // A program built into <build>/tests/helpers/.
    static QString helperPath(const QString &name);

    // True once some client owns CLIPBOARD and answers TARGETS, within timeoutMs.
    static bool waitForClipboardOwner(int timeoutMs = 5000);

private:
    bool startServer();
    bool startWindowManager();

    QProcess *m_server = nullptr;
    QProcess *m_windowManager = nullptr;
    QList<QProcess *> m_background;
    QString m_display;
    QString m_error;
    QByteArray m_savedDisplay;
    QByteArray m_savedWayland;
    bool m_hadDisplay = false;
    bool m_hadWayland = false;
    bool m_running = false;
};

} // namespace tesserine::test
