// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/IconTheme.h"
#include "platform/Workspace.h"
#include "platform/x11/DesktopEntries.h"

#include <QObject>
#include <QStringList>
#include <list>
#include <memory>

class QSocketNotifier;
struct wl_display;
struct wl_registry;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;
struct wl_registry_listener;
struct zwlr_foreign_toplevel_manager_v1_listener;
struct zwlr_foreign_toplevel_handle_v1_listener;

namespace tesserine {

// How this process's own windows show among the toplevels.
struct OwnIdentity {
    QString bundleIdentifier;
    QString name;
    // The app_ids its windows carry: the application id of native Wayland windows, and the
    // WM_CLASS class that compositors report for its windows on XWayland.
    QStringList appIds;
};

// The application behind a toplevel's app_id: its desktop entry when one matches (by id, else as
// a window class), else the app_id itself as identifier and name.
RunningApplication applicationForAppId(DesktopEntries &entries, const QString &appId, const OwnIdentity &own);

// The workspace of a Wayland compositor with wlroots' foreign-toplevel protocol (sway and other
// wlroots compositors): the activated toplevel is the frontmost application, and a change of it
// is an activation, delivered on the thread that owns this object. Uses a connection of its own,
// so it works whatever Qt platform plugin is loaded.
class WaylandWorkspace final : public QObject, public Workspace {
    Q_OBJECT

public:
    struct Options {
        QByteArray displayName;      // empty: $WAYLAND_DISPLAY
        QString ownBundleIdentifier; // empty: the build's application id
        QString ownName;             // empty: the build's application name
        QStringList ownAppIds;       // empty: the application id and the application name
    };

    explicit WaylandWorkspace(QObject *parent = nullptr);
    explicit WaylandWorkspace(Options options, QObject *parent = nullptr);
    ~WaylandWorkspace() override;

    // False without a compositor or without foreign-toplevel; every query then answers none.
    bool isConnected() const;

    std::optional<RunningApplication> frontmostApplication() const override;
    int addActivationObserver(ActivationHandler handler) override;
    void removeActivationObserver(int token) override;
    QList<RunningApplication> runningApplications() const override;
    std::optional<ApplicationInfo> applicationForBundleIdentifier(const QString &bundleIdentifier) const override;
    QImage iconForApplication(const ApplicationInfo &application) const override;
    QImage iconForRunningApplication(const RunningApplication &application) const override;
    void openURL(const QUrl &url) override;
    QString ownBundleIdentifier() const override { return m_own.bundleIdentifier; }

    // Handles every event already received; the socket notifier calls it, tests may too.
    void processEvents();

private:
    struct Toplevel {
        WaylandWorkspace *owner = nullptr;
        zwlr_foreign_toplevel_handle_v1 *handle = nullptr;
        quint64 id = 0;
        QString appId;
        QString pendingAppId;
        bool activated = false;
        bool pendingActivated = false;
        std::optional<RunningApplication> app;
    };

    void connectToDisplay(const QByteArray &displayName);
    void disconnectFromDisplay();
    // Reads what the compositor has sent without waiting and applies it.
    void pump() const;
    void scheduleDispatch() const;
    void dispatchActivation();
    std::optional<RunningApplication> identity(Toplevel &toplevel) const;

    void toplevelCreated(zwlr_foreign_toplevel_handle_v1 *handle);
    void toplevelDone(Toplevel *toplevel);
    void toplevelClosed(Toplevel *toplevel);
    void managerFinished();

    static const ::wl_registry_listener registryListener;
    static const ::zwlr_foreign_toplevel_manager_v1_listener managerListener;
    static const ::zwlr_foreign_toplevel_handle_v1_listener handleListener;

    OwnIdentity m_own;
    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    zwlr_foreign_toplevel_manager_v1 *m_manager = nullptr;
    QSocketNotifier *m_notifier = nullptr;

    mutable DesktopEntries m_entries;
    IconTheme m_icons;
    std::list<std::unique_ptr<Toplevel>> m_toplevels;
    quint64 m_nextId = 0;
    Toplevel *m_active = nullptr;
    mutable bool m_activeChanged = false;
    mutable bool m_dispatchScheduled = false;
    std::optional<quint64> m_lastNotified;
    ActivationObservers m_observers;
};

} // namespace tesserine
