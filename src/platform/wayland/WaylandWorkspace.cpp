// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/wayland/WaylandWorkspace.h"

#include "BuildInfo.h"
#include "platform/wayland/WaylandLogging.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <poll.h>
#include <wayland-client.h>

namespace tesserine {

namespace {

// Version 3 adds only the parent event, which the listener ignores.
constexpr uint32_t managerVersion = 3;
// The size the board asks icon themes for, as on X11.
constexpr int themeIconSize = 128;

} // namespace

// Tries the sources from most to least specific: this process's own identity, a desktop entry by
// id, a desktop entry by window class, then the raw app_id. An empty app_id gives a result with
// neither identifier nor name, which runningApplications() later skips. An app_id "foo" that
// matches nothing gets "foo" as both.
RunningApplication applicationForAppId(DesktopEntries &entries, const QString &appId, const OwnIdentity &own)
{
    RunningApplication app;
    if (appId.isEmpty())
        return app;
    // Tested before the desktop entries, so this process keeps its configured identifier and name
    // whether or not an entry for it is installed.
    if (appId == own.bundleIdentifier || own.appIds.contains(appId)) {
        app.bundleIdentifier = own.bundleIdentifier;
        app.localizedName = own.name;
        return app;
    }
    // Native programs name their desktop entry; programs on XWayland show their window class.
    std::optional<DesktopEntry> entry = entries.entryForId(appId);
    if (!entry) {
        // A toplevel carries a single string, so it stands in for both halves of WM_CLASS.
        WindowProperties window;
        window.instance = appId;
        window.windowClass = appId;
        entry = entries.entryForWindow(window);
    }
    app.bundleIdentifier = entry ? entry->id : appId;
    app.localizedName = entry && !entry->localizedName.isEmpty() ? entry->localizedName : appId;
    // The lookup by window class can also end at this process's own entry under an app_id not
    // listed in appIds; the configured name must win there too.
    if (app.bundleIdentifier == std::optional<QString>(own.bundleIdentifier))
        app.localizedName = own.name;
    return app;
}

const wl_registry_listener WaylandWorkspace::registryListener = {
    [](void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version) {
        auto *self = static_cast<WaylandWorkspace *>(data);
        if (self->m_manager || std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0)
            return;
        // Binding a higher version than the compositor advertises is a protocol error, hence the
        // minimum: an offer of 2 binds 2, an offer of 5 binds 3. The listener is added in the same
        // callback, before any toplevel event can be dispatched.
        self->m_manager = static_cast<zwlr_foreign_toplevel_manager_v1 *>(wl_registry_bind(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, managerVersion)));
        zwlr_foreign_toplevel_manager_v1_add_listener(self->m_manager, &managerListener, self);
    },
    [](void *, wl_registry *, uint32_t) {},
};

const zwlr_foreign_toplevel_manager_v1_listener WaylandWorkspace::managerListener = {
    [](void *data, zwlr_foreign_toplevel_manager_v1 *, zwlr_foreign_toplevel_handle_v1 *handle) {
        static_cast<WaylandWorkspace *>(data)->toplevelCreated(handle);
    },
    [](void *data, zwlr_foreign_toplevel_manager_v1 *) { static_cast<WaylandWorkspace *>(data)->managerFinished(); },
};

// The initializers are positional and must keep the protocol's event order. The app_id and state
// events only fill the pending fields; nothing takes effect until done, so a half-sent update is
// never seen by the queries.
const zwlr_foreign_toplevel_handle_v1_listener WaylandWorkspace::handleListener = {
    // title
    [](void *, zwlr_foreign_toplevel_handle_v1 *, const char *) {},
    // app_id
    [](void *data, zwlr_foreign_toplevel_handle_v1 *, const char *appId) {
        static_cast<Toplevel *>(data)->pendingAppId = QString::fromUtf8(appId).trimmed();
    },
    // output_enter, output_leave
    [](void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {},
    [](void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {},
    // state
    [](void *data, zwlr_foreign_toplevel_handle_v1 *, wl_array *states) {
        // Each state event carries the full set of states, so activation is recomputed from false:
        // a set without ACTIVATED means the toplevel has lost it. The array's size is in bytes, so
        // 8 bytes hold two states.
        bool activated = false;
        const auto *values = static_cast<const uint32_t *>(states->data);
        for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
            if (values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
                activated = true;
        }
        static_cast<Toplevel *>(data)->pendingActivated = activated;
    },
    // done
    [](void *data, zwlr_foreign_toplevel_handle_v1 *) {
        auto *toplevel = static_cast<Toplevel *>(data);
        toplevel->owner->toplevelDone(toplevel);
    },
    // closed
    [](void *data, zwlr_foreign_toplevel_handle_v1 *) {
        auto *toplevel = static_cast<Toplevel *>(data);
        // Frees the toplevel, so nothing may use it after this call.
        toplevel->owner->toplevelClosed(toplevel);
    },
    // parent
    [](void *, zwlr_foreign_toplevel_handle_v1 *, zwlr_foreign_toplevel_handle_v1 *) {},
};

WaylandWorkspace::WaylandWorkspace(QObject *parent) : WaylandWorkspace(Options{}, parent)
{}

WaylandWorkspace::WaylandWorkspace(Options options, QObject *parent) : QObject(parent)
{
    m_own.bundleIdentifier =
        options.ownBundleIdentifier.isEmpty() ? QString::fromLatin1(build::appId) : options.ownBundleIdentifier;
    m_own.name = options.ownName.isEmpty() ? QString::fromLatin1(build::appName) : options.ownName;
    m_own.appIds = options.ownAppIds;
    if (m_own.appIds.isEmpty()) {
        // Qt names a window on XWayland with the application name as its WM_CLASS class.
        m_own.appIds = {m_own.bundleIdentifier};
        const QString applicationName = QCoreApplication::applicationName();
        if (!applicationName.isEmpty())
            m_own.appIds.append(applicationName);
    }
    connectToDisplay(options.displayName);
}

WaylandWorkspace::~WaylandWorkspace()
{
    disconnectFromDisplay();
}

void WaylandWorkspace::connectToDisplay(const QByteArray &displayName)
{
    // With a null name libwayland picks the display from the environment itself.
    m_display = wl_display_connect(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!m_display) {
        qCInfo(lcWayland) << "workspace: cannot connect to the Wayland compositor"
                          << (displayName.isEmpty() ? qgetenv("WAYLAND_DISPLAY") : displayName);
        return;
    }
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    // The first round trip finds the manager, the second brings the toplevels that are open.
    if (wl_display_roundtrip(m_display) < 0 || !m_manager || wl_display_roundtrip(m_display) < 0) {
        if (!m_manager)
            qCInfo(lcWayland) << "workspace: the compositor offers no foreign-toplevel protocol";
        disconnectFromDisplay();
        return;
    }
    m_notifier = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WaylandWorkspace::processEvents);
}

// Also cleans up after a connection that failed halfway, so each member may still be null. The
// notifier goes first because it watches the descriptor that wl_display_disconnect closes, and the
// proxies must be destroyed while their display still exists. The flush sends the queued destroy
// requests before the socket closes.
void WaylandWorkspace::disconnectFromDisplay()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (!m_display)
        return;
    for (const auto &toplevel : m_toplevels)
        zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    m_toplevels.clear();
    m_active = nullptr;
    if (m_manager)
        zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
    m_manager = nullptr;
    if (m_registry)
        wl_registry_destroy(m_registry);
    m_registry = nullptr;
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
    m_display = nullptr;
}

bool WaylandWorkspace::isConnected() const
{
    return m_display && m_manager && wl_display_get_error(m_display) == 0;
}

// Const because the queries call it, yet the listeners it runs change the toplevels through their
// data pointer. It doesn't call observers itself but queues a dispatch, so a handler never runs in
// the middle of a query such as frontmostApplication().
void WaylandWorkspace::pump() const
{
    if (!m_display || wl_display_get_error(m_display) != 0)
        return;
    // wl_display_prepare_read refuses while events are still queued, so these are dispatched
    // first. Once it succeeds, the read must be completed or cancelled, which the two branches
    // below do.
    while (wl_display_prepare_read(m_display) != 0)
        wl_display_dispatch_pending(m_display);
    wl_display_flush(m_display);
    // A timeout of 0 makes poll return at once, so a silent compositor never blocks the caller.
    pollfd fd{wl_display_get_fd(m_display), POLLIN, 0};
    if (::poll(&fd, 1, 0) > 0)
        wl_display_read_events(m_display);
    else
        wl_display_cancel_read(m_display);
    wl_display_dispatch_pending(m_display);
    wl_display_flush(m_display);
    if (m_activeChanged)
        scheduleDispatch();
}

void WaylandWorkspace::processEvents()
{
    if (!m_display)
        return;
    pump();
    if (wl_display_get_error(m_display) != 0) {
        // The compositor went away: stay quiet from now on.
        qCWarning(lcWayland) << "workspace: the connection to the compositor is lost";
        // A closed socket stays readable, so an enabled notifier would fire again and again.
        m_notifier->setEnabled(false);
        return;
    }
    // Delivers at once rather than waiting for the call pump() may have queued; that call then
    // finds m_activeChanged cleared and does nothing.
    dispatchActivation();
}

void WaylandWorkspace::toplevelCreated(zwlr_foreign_toplevel_handle_v1 *handle)
{
    auto toplevel = std::make_unique<Toplevel>();
    toplevel->owner = this;
    toplevel->handle = handle;
    // Ids start at 1, which leaves 0 free to mean "no active toplevel" in m_lastNotified.
    toplevel->id = ++m_nextId;
    // The listener keeps a raw pointer to the toplevel. It stays valid when ownership moves into
    // the list, since only the unique_ptr moves.
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, toplevel.get());
    m_toplevels.push_back(std::move(toplevel));
}

void WaylandWorkspace::toplevelDone(Toplevel *toplevel)
{
    if (toplevel->pendingAppId != toplevel->appId) {
        toplevel->appId = toplevel->pendingAppId;
        // The cached application belongs to the old app_id; identity() looks it up again when next
        // asked.
        toplevel->app.reset();
    }
    toplevel->activated = toplevel->pendingActivated;
    // Focus moving from one toplevel to another may announce either side first.
    if (toplevel->activated && m_active != toplevel) {
        m_active = toplevel;
        m_activeChanged = true;
    } else if (!toplevel->activated && m_active == toplevel) {
        // Only the toplevel that is still m_active may clear it. When focus goes from A to B and
        // B's done arrives first, m_active is already B and A's done changes nothing; when A's
        // comes first, m_active is null until B's. Both orders end at B.
        m_active = nullptr;
        m_activeChanged = true;
    }
}

void WaylandWorkspace::toplevelClosed(Toplevel *toplevel)
{
    // Must be cleared before the toplevel is freed below, or m_active would dangle.
    if (m_active == toplevel) {
        m_active = nullptr;
        m_activeChanged = true;
    }
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    m_toplevels.remove_if([toplevel](const std::unique_ptr<Toplevel> &t) { return t.get() == toplevel; });
}

void WaylandWorkspace::managerFinished()
{
    qCWarning(lcWayland) << "workspace: the compositor ended the foreign-toplevel manager";
    zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
    // Keeps disconnectFromDisplay() from destroying the manager twice, makes isConnected() false
    // and lets the registry listener bind a manager announced later. Toplevels already known stay
    // in the list.
    m_manager = nullptr;
}

// Looks the application up on first use and caches it in the toplevel, so repeated polls don't
// search the desktop entries again.
std::optional<RunningApplication> WaylandWorkspace::identity(Toplevel &toplevel) const
{
    if (!toplevel.app)
        toplevel.app = applicationForAppId(m_entries, toplevel.appId, m_own);
    return toplevel.app;
}

std::optional<RunningApplication> WaylandWorkspace::frontmostApplication() const
{
    // Every change of the activated toplevel is announced, so the state read last stays right
    // until an event says otherwise: an idle poll costs one non-blocking read.
    pump();
    if (!m_active)
        return std::nullopt;
    return identity(*m_active);
}

void WaylandWorkspace::scheduleDispatch() const
{
    if (m_dispatchScheduled)
        return;
    // Several pumps before the event loop runs share one queued call. With this object as its
    // context, the call is dropped if the object is destroyed first.
    m_dispatchScheduled = true;
    auto *self = const_cast<WaylandWorkspace *>(this);
    QMetaObject::invokeMethod(
        self, [self]() { self->dispatchActivation(); }, Qt::QueuedConnection);
}

void WaylandWorkspace::dispatchActivation()
{
    m_dispatchScheduled = false;
    if (!m_activeChanged)
        return;
    // Cleared before the observers run, so a change that a handler brings in through a query is
    // marked and queued afresh.
    m_activeChanged = false;
    // Compares ids of toplevels, not applications. Unset means no baseline yet and 0 means none
    // active. If focus goes 5, 7, 5 before this runs, the active id equals the last one notified
    // and observers hear nothing; a move between two windows of one program does notify.
    const std::optional<quint64> active = m_active ? std::optional<quint64>(m_active->id) : std::optional<quint64>(0);
    if (m_lastNotified == active)
        return;
    m_lastNotified = active;
    m_observers.notify(m_active ? identity(*m_active) : std::nullopt);
}

int WaylandWorkspace::addActivationObserver(ActivationHandler handler)
{
    // Takes the present state as the baseline for the first observer, so it hears of later changes
    // and not of the toplevel already active. The dispatch that pump() may queue here then finds
    // the same id and stays silent.
    if (m_observers.isEmpty() && !m_lastNotified) {
        pump();
        m_lastNotified = m_active ? m_active->id : 0;
    }
    return m_observers.add(std::move(handler));
}

void WaylandWorkspace::removeActivationObserver(int token)
{
    m_observers.remove(token);
}

QList<RunningApplication> WaylandWorkspace::runningApplications() const
{
    pump();
    QList<RunningApplication> apps;
    for (const auto &toplevel : m_toplevels) {
        const std::optional<RunningApplication> app = identity(*toplevel);
        // Leaves out toplevels whose app_id is empty or has not arrived yet.
        if (app && (app->bundleIdentifier || app->localizedName))
            apps.append(*app);
    }
    return distinctApplications(apps);
}

std::optional<ApplicationInfo> WaylandWorkspace::applicationForBundleIdentifier(const QString &bundleIdentifier) const
{
    return installedApplication(m_entries, bundleIdentifier);
}

QImage WaylandWorkspace::iconForApplication(const ApplicationInfo &application) const
{
    return m_icons.loadIcon(application.iconName, themeIconSize);
}

QImage WaylandWorkspace::iconForRunningApplication(const RunningApplication &application) const
{
    // Toplevels carry no icon of their own: the desktop entry's is the only one there is.
    if (!application.bundleIdentifier)
        return {};
    // Toplevels matched by window class are found here too, because applicationForAppId() stored
    // the entry's id as their identifier. A raw app_id without an entry gives a null image.
    const std::optional<DesktopEntry> entry = m_entries.entryForId(*application.bundleIdentifier);
    return entry ? m_icons.loadIcon(entry->icon, themeIconSize) : QImage();
}

void WaylandWorkspace::openURL(const QUrl &url)
{
    openWebAddress(url);
}

} // namespace tesserine
