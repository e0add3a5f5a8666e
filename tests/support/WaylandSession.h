// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "support/X11Session.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

class QProcess;

namespace tesserine::test {

// A private headless sway (wlroots' headless backend, the pixman renderer, no input devices) for
// one test program, in a runtime folder of its own. sway refuses to run as root: under root it
// runs as the unprivileged account unprivilegedAccount, which scripts/setup.sh creates; the
// test and its clients stay root and reach the compositor's socket by its path. While the session
// lives, WAYLAND_DISPLAY names that socket (a full path) for this process and every child, and
// DISPLAY names its XWayland server when one was asked for, or is unset.
class WaylandSession {
public:
    static constexpr const char *unprivilegedAccount = "tesserine-test";

    struct Options {
        bool xwayland = false;
    };

    WaylandSession();
    explicit WaylandSession(const Options &options);
    ~WaylandSession();
    WaylandSession(const WaylandSession &) = delete;
    WaylandSession &operator=(const WaylandSession &) = delete;

    // Why a session cannot be had here at all (no sway, no account to run it as), or empty; such
    // a test skips instead of failing.
    static QString unavailableReason(const Options &options);

    bool isRunning() const { return m_running; }
    QString errorString() const { return m_error; }
    // The compositor's socket, a full path.
    QString waylandDisplay() const { return m_waylandDisplay; }
    // ":N" of its XWayland server; empty without one.
    QString x11Display() const { return m_x11Display; }

    // sway's IPC: swaymsg with the given arguments.
    ToolResult swaymsg(const QStringList &arguments, int timeoutMs = 5000) const;

    // Starts a program that keeps running (a window, a clipboard source); the session stops it at
    // the latest when it ends. Returns nullptr when the program could not start. environment
    // holds NAME=value settings and bare NAMEs to unset.
    QProcess *startBackground(const QString &program, const QStringList &arguments,
                              const QStringList &environment = {});
    void stopBackground(QProcess *process);

    // A native Wayland window (Qt's wayland platform) with this app_id, once sway shows it.
    QProcess *openWindow(const QString &appId, const QString &title = QStringLiteral("window"));
    // Gives the toplevel with this app_id the keyboard focus.
    bool focus(const QString &appId) const;

private:
    bool start(const Options &options);
    bool allowRootOnXWayland();

    QTemporaryDir m_runtime{QStringLiteral("/tmp/tesserine-wayland-XXXXXX")};
    QProcess *m_compositor = nullptr;
    QList<QProcess *> m_background;
    QString m_waylandDisplay;
    QString m_x11Display;
    QString m_swaySocket;
    QString m_error;
    std::optional<QByteArray> m_savedWayland;
    std::optional<QByteArray> m_savedDisplay;
    bool m_running = false;
};

} // namespace tesserine::test
