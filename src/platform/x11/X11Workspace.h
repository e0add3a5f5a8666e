// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/IconTheme.h"
#include "platform/Workspace.h"
#include "platform/x11/DesktopEntries.h"

#include <QHash>
#include <QObject>
#include <memory>
#include <vector>

class QSocketNotifier;
struct xcb_connection_t;

namespace tesserine {

// The workspace of an X11 desktop with an EWMH window manager. The frontmost application is the
// client named by the root window's _NET_ACTIVE_WINDOW; activations are its PropertyNotify
// events, delivered on the thread that owns this object. An application is known by the id of its
// desktop entry, matched from the window's properties and its process as matchDesktopEntry does,
// else by the id the window names or its WM_CLASS class; this process's own windows count as this
// application. Icons: the entry's from the icon theme, else the window's own.
// Uses a connection of its own, so it works whatever Qt platform plugin is loaded.
class X11Workspace final : public QObject, public Workspace {
    Q_OBJECT

public:
    struct Options {
        QByteArray displayName;      // empty: $DISPLAY
        QString ownBundleIdentifier; // empty: the build's application id
        QString ownName;             // empty: the build's application name
        qint64 ownProcessId = 0;     // 0: this process
        QString hostName;            // empty: this machine's; windows of other hosts have no process here
        QString procRoot;            // empty: /proc
    };

    explicit X11Workspace(QObject *parent = nullptr);
    explicit X11Workspace(Options options, QObject *parent = nullptr);
    ~X11Workspace() override;

    // False when the display could not be opened; every query then answers none.
    bool isConnected() const { return m_connection != nullptr; }

    std::optional<RunningApplication> frontmostApplication() const override;
    int addActivationObserver(ActivationHandler handler) override;
    void removeActivationObserver(int token) override;
    QList<RunningApplication> runningApplications() const override;
    std::optional<ApplicationInfo> applicationForBundleIdentifier(const QString &bundleIdentifier) const override;
    QImage iconForApplication(const ApplicationInfo &application) const override;
    QImage iconForRunningApplication(const RunningApplication &application) const override;
    void openURL(const QUrl &url) override;
    QString ownBundleIdentifier() const override { return m_ownId; }

    // The application a top-level client window belongs to (none for no window).
    std::optional<RunningApplication> applicationForWindow(quint32 window) const;
    // The largest image in a window's _NET_WM_ICON.
    QImage windowIcon(quint32 window) const;
    // Handles every event already received; the socket notifier calls it, tests may too.
    void processEvents();

private:
    struct WindowIdentity {
        std::optional<RunningApplication> app;
    };
    using EventPtr = std::unique_ptr<void, void (*)(void *)>;

    void connectToDisplay(const QByteArray &displayName);
    quint32 activeWindow() const;
    QList<quint32> clientList() const;
    std::optional<RunningApplication> readIdentity(quint32 window) const;
    // Pulls events that a reply wait left in the connection's queue and handles their cache
    // effects at once; observers are told later, from the event loop.
    void collectQueuedEvents() const;
    // The same, reading what the server has sent without waiting.
    void collectEvents() const;
    void handleEvent(void *event) const;
    void scheduleDispatch() const;
    void dispatchActivation();

    Options m_options;
    QString m_ownId;
    QString m_ownName;
    qint64 m_ownPid = 0;
    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    QSocketNotifier *m_notifier = nullptr;

    quint32 m_atomActiveWindow = 0;
    quint32 m_atomClientList = 0;
    quint32 m_atomPid = 0;
    quint32 m_atomGtkApplicationId = 0;
    quint32 m_atomKdeDesktopFile = 0;
    quint32 m_atomIcon = 0;
    quint32 m_atomUtf8String = 0;

    QString m_hostName;
    mutable DesktopEntries m_entries;
    IconTheme m_icons;
    mutable QHash<quint32, WindowIdentity> m_identities;
    mutable std::optional<quint32> m_activeWindow; // none: read it from the server
    mutable bool m_activeChanged = false;
    mutable bool m_dispatchScheduled = false;
    std::optional<quint32> m_lastNotifiedWindow;
    ActivationObservers m_observers;
};

} // namespace tesserine
