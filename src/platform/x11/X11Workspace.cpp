// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/x11/X11Workspace.h"

#include "BuildInfo.h"
#include "platform/x11/ProcessIdentity.h"
#include "platform/x11/X11Logging.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QUrl>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace tesserine {

namespace {

// Answers which application is in front, which ones have windows and what their icons are, over an
// X connection of its own. Window properties are turned into an application identity through the
// process id, desktop entries and the window class, and the result is cached per window. Property
// and destroy events drop stale cache entries, and a change of the active window leads to one
// notification of the observers through dispatchActivation. Events may be read by the socket
// notifier or by a query that happens to find them, so both ways feed the same handler and flags.
// Without a connection the queries to the server give empty results.
constexpr char iconHintPrefix[] = "x11-window:";
// Enough for any identifier or class name; longer values are cut, not misread.
constexpr uint32_t textPropertyWords = 1024;
// _NET_WM_ICON of a few sizes up to 1024 x 1024 pixels.
constexpr uint32_t iconPropertyWords = 4u * 1024u * 1024u;
// Bounds each side before the two are multiplied, so that a nonsense header in the property can't
// pass as a size.
constexpr uint32_t largestIconSide = 4096;
// Icons are analysed and shown well below this; larger sizes are drawn down.
constexpr int themeIconSize = 128;

struct ReplyDeleter {
    void operator()(void *reply) const { std::free(reply); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, ReplyDeleter>;

// Only sends the request; takeProperty collects the answer. Several requests can therefore be
// under way at once and share one round trip. The length counts 32-bit words, so the default of
// 1024 reads at most 4096 bytes.
xcb_get_property_cookie_t requestProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t atom,
                                          uint32_t words = textPropertyWords)
{
    return xcb_get_property(c, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, words);
}

// Waits for the answer and returns null on an error, such as a window that no longer exists.
// Passing an error pointer makes xcb deliver the error here and not as an event; the caller must
// free it.
PropertyReply takeProperty(xcb_connection_t *c, xcb_get_property_cookie_t cookie)
{
    xcb_generic_error_t *error = nullptr;
    PropertyReply reply(xcb_get_property_reply(c, cookie, &error));
    std::free(error);
    return reply;
}

QByteArray propertyBytes(const PropertyReply &reply)
{
    // A property that is not set gives a reply with format 0, which ends here as an empty array.
    if (!reply || reply->format != 8)
        return {};
    const int length = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
}

QString propertyText(const PropertyReply &reply)
{
    QByteArray bytes = propertyBytes(reply);
    // Text properties may hold several strings separated by NUL; only the first one counts.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes).trimmed();
}

std::optional<uint32_t> propertyCardinal(const PropertyReply &reply)
{
    // The length is in bytes, so fewer than 4 means that not even one 32-bit value is there to
    // read.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
}

} // namespace

X11Workspace::X11Workspace(QObject *parent) : X11Workspace(Options{}, parent)
{}

// Empty or zero options fall back to the real build, process and host values. They are set before
// connecting, because readIdentity compares windows against them.
X11Workspace::X11Workspace(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    m_ownId =
        m_options.ownBundleIdentifier.isEmpty() ? QString::fromLatin1(build::appId) : m_options.ownBundleIdentifier;
    m_ownName = m_options.ownName.isEmpty() ? QString::fromLatin1(build::appName) : m_options.ownName;
    m_ownPid = m_options.ownProcessId ? m_options.ownProcessId : QCoreApplication::applicationPid();
    m_hostName = m_options.hostName.isEmpty() ? QSysInfo::machineHostName() : m_options.hostName;
    connectToDisplay(m_options.displayName);
}

X11Workspace::~X11Workspace()
{
    // The notifier watches the connection's descriptor, so it has to go before xcb_disconnect
    // closes that descriptor.
    delete m_notifier;
    if (m_connection)
        xcb_disconnect(m_connection);
}

// Leaves m_connection null on failure, which is what the other methods test. It is set only once
// the screen is known, so a non-null connection comes with a valid root window.
void X11Workspace::connectToDisplay(const QByteArray &displayName)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        qCWarning(lcX11) << "workspace: cannot connect to the X display" << displayName
                         << "; the front application and application names stay unknown";
        // xcb returns a connection object even when connecting failed, and that object must be
        // released too.
        if (c)
            xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The display name may select a screen, as in ":0.1"; for screen 1 this steps forward once.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        qCWarning(lcX11) << "workspace: the X display has no screen" << screenNumber;
        xcb_disconnect(c);
        return;
    }
    m_connection = c;
    m_root = screens.data->root;

    // Both arrays are matched by position: a name added to one needs its target at the same place
    // in the other.
    const char *const names[] = {"_NET_ACTIVE_WINDOW",       "_NET_CLIENT_LIST", "_NET_WM_PID", "_GTK_APPLICATION_ID",
                                 "_KDE_NET_WM_DESKTOP_FILE", "_NET_WM_ICON",     "UTF8_STRING"};
    quint32 *const targets[] = {&m_atomActiveWindow,   &m_atomClientList, &m_atomPid,       &m_atomGtkApplicationId,
                                &m_atomKdeDesktopFile, &m_atomIcon,       &m_atomUtf8String};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    // All requests go out before the first reply is awaited, so seven atoms cost about one round
    // trip and not seven.
    for (size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(names[i])), names[i]);
    for (size_t i = 0; i < std::size(names); ++i) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
        *targets[i] = reply ? reply->atom : 0;
        std::free(reply);
    }

    const uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Makes the server report property changes on the root window; the cached active window relies
    // on these events to become invalid.
    xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &rootMask);
    // No reply is awaited after the request above, so without a flush it could sit in the buffer
    // and no event would arrive.
    xcb_flush(c);

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Workspace::processEvents);
}

// Returns 0 when there is no active window, no connection or no usable reply. The value is cached
// in m_activeWindow until handleEvent clears it.
quint32 X11Workspace::activeWindow() const
{
    if (!m_connection || !m_atomActiveWindow)
        return 0;
    // The root window reports every change of the property, so the value read last stays right
    // until an event says otherwise: an idle poll costs one non-blocking read, no round trip.
    collectEvents();
    if (xcb_connection_has_error(m_connection))
        return 0;
    if (m_activeWindow)
        return *m_activeWindow;
    const PropertyReply reply =
        takeProperty(m_connection, requestProperty(m_connection, m_root, m_atomActiveWindow, 1));
    const quint32 window = propertyCardinal(reply).value_or(0);
    m_activeWindow = window;
    // A change that arrived with the reply is newer than the value read.
    collectQueuedEvents();
    // If an event just cleared the cache, this call still returns the value it read, and the next
    // call asks the server again.
    return m_activeWindow.value_or(window);
}

// Reads the window manager's list afresh on each call, up to 65536 windows. Unlike the active
// window it is not cached.
QList<quint32> X11Workspace::clientList() const
{
    QList<quint32> windows;
    if (!m_connection || !m_atomClientList)
        return windows;
    const PropertyReply reply =
        takeProperty(m_connection, requestProperty(m_connection, m_root, m_atomClientList, 65536));
    collectQueuedEvents();
    if (!reply || reply->format != 32)
        return windows;
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    for (int i = 0; i < count; ++i)
        windows.append(values[i]);
    return windows;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() const
{
    return applicationForWindow(activeWindow());
}

std::optional<RunningApplication> X11Workspace::applicationForWindow(quint32 window) const
{
    // 0 stands for "no active window" in activeWindow, so it ends here without a request.
    if (!window || !m_connection)
        return std::nullopt;
    const auto it = m_identities.constFind(window);
    if (it != m_identities.constEnd())
        return it->app;
    return readIdentity(window);
}

// Collects everything known about a window and picks an identity from it, then stores the result
// for applicationForWindow. Nothing is stored for a window that is gone, so a later window with
// the same number is read anew.
std::optional<RunningApplication> X11Workspace::readIdentity(quint32 window) const
{
    xcb_connection_t *c = m_connection;
    // Watch the window first, so a change made after the read below still drops the cached
    // identity, and its destruction frees the entry.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Event masks are kept per client, so this replaces only what this connection selected and
    // leaves the window's own program undisturbed.
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);

    // The five requests are sent together and answered in order, which keeps the cost near one
    // round trip per new window.
    const auto pidCookie = requestProperty(c, window, m_atomPid, 1);
    const auto gtkCookie = requestProperty(c, window, m_atomGtkApplicationId);
    const auto kdeCookie = requestProperty(c, window, m_atomKdeDesktopFile);
    const auto classCookie = requestProperty(c, window, XCB_ATOM_WM_CLASS);
    const auto machineCookie = requestProperty(c, window, XCB_ATOM_WM_CLIENT_MACHINE);
    const PropertyReply pidReply = takeProperty(c, pidCookie);
    const PropertyReply gtkReply = takeProperty(c, gtkCookie);
    const PropertyReply kdeReply = takeProperty(c, kdeCookie);
    const PropertyReply classReply = takeProperty(c, classCookie);
    const PropertyReply machineReply = takeProperty(c, machineCookie);
    collectQueuedEvents();
    // A living window without a class still gives a reply, only an empty one, and carries on
    // below.
    if (!classReply) // the window is gone (or never was): nothing to remember
        return std::nullopt;

    RunningApplication app;
    app.iconHint = QLatin1String(iconHintPrefix) + QString::number(window);

    const std::optional<uint32_t> pid = propertyCardinal(pidReply);
    // The process's own windows take the configured id and name directly, with no look at desktop
    // entries or the proc directory.
    if (pid && qint64(*pid) == m_ownPid) {
        app.bundleIdentifier = m_ownId;
        app.localizedName = m_ownName;
        m_identities.insert(window, {app});
        return app;
    }

    WindowProperties properties;
    {
        const QByteArray bytes = propertyBytes(classReply);
        // WM_CLASS holds two strings, each ended by NUL: "editor\0Editor\0" splits into "editor",
        // "Editor" and an empty part. value() gives an empty array if the second is absent.
        const QList<QByteArray> parts = bytes.split('\0');
        properties.instance = QString::fromUtf8(parts.value(0)).trimmed();
        properties.windowClass = QString::fromUtf8(parts.value(1)).trimmed();
    }
    properties.applicationId = propertyText(gtkReply);
    properties.kdeDesktopFile = propertyText(kdeReply);
    // A process id means something only on the machine the window's program runs on.
    if (pid && isThisMachine(propertyText(machineReply), m_hostName)) {
        const ProcessIdentity process = readProcessIdentity(
            qint64(*pid), m_options.procRoot.isEmpty() ? QStringLiteral("/proc") : m_options.procRoot);
        properties.executable = process.executable;
        properties.flatpakId = process.flatpakId;
        properties.snapName = process.snapName;
        properties.snapApp = process.snapApp;
    }
    const QString &instance = properties.instance;
    const QString &windowClass = properties.windowClass;

    // The sources are tried from the most to the least specific: the matching desktop entry, the
    // GTK application id, the KDE desktop file, then the window class and finally the instance
    // name. Each step runs only if the id is still empty.
    const std::optional<DesktopEntry> entry = m_entries.entryForWindow(properties);
    QString id;
    if (entry)
        id = entry->id;
    if (id.isEmpty())
        id = properties.applicationId;
    if (id.isEmpty())
        id = desktopIdFromFileName(properties.kdeDesktopFile);
    const QString className = !windowClass.isEmpty() ? windowClass : instance;
    if (id.isEmpty())
        id = className;

    // With no source at all the identifier stays unset, which callers can tell apart from an empty
    // string.
    if (!id.isEmpty())
        app.bundleIdentifier = id;
    if (entry && !entry->localizedName.isEmpty())
        app.localizedName = entry->localizedName;
    else if (!className.isEmpty())
        app.localizedName = className;
    // Another process of the same application has a different pid but ends up with the same id, so
    // it gets the same name as this one.
    if (app.bundleIdentifier == std::optional<QString>(m_ownId))
        app.localizedName = m_ownName;

    m_identities.insert(window, {app});
    return app;
}

// Reads what the socket has without blocking. It may run inside a query, so observers are not
// called from here; a queued call does that later.
void X11Workspace::collectEvents() const
{
    if (!m_connection)
        return;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        handleEvent(event);
        std::free(event);
    }
    if (m_activeChanged)
        scheduleDispatch();
}

// Looks only at events xcb has already taken off the socket. While waiting for a reply xcb reads
// events as well, and the notifier would not fire for those because the socket is empty again.
// Each method that waits for a reply therefore calls this afterwards.
void X11Workspace::collectQueuedEvents() const
{
    if (!m_connection)
        return;
    while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection)) {
        handleEvent(event);
        std::free(event);
    }
    if (m_activeChanged)
        scheduleDispatch();
}

void X11Workspace::handleEvent(void *raw) const
{
    const auto *event = static_cast<const xcb_generic_event_t *>(raw);
    // The top bit marks events sent by another client; masking it off treats them like those from
    // the server.
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (e->window == m_root) {
            if (e->atom == m_atomActiveWindow) {
                // Only the cache is dropped; the new value is fetched when someone next asks for
                // it.
                m_activeWindow.reset();
                m_activeChanged = true;
            }
        } else if (e->atom == XCB_ATOM_WM_CLASS || e->atom == m_atomGtkApplicationId ||
                   e->atom == m_atomKdeDesktopFile || e->atom == m_atomPid) {
            // A changed class, id or pid can alter the result of readIdentity, so the next lookup
            // reads the window again.
            m_identities.remove(e->window);
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
        m_identities.remove(e->window);
        break;
    }
    default: // errors for windows that vanished, and events we did not ask for
        break;
    }
}

// Posts at most one call to the event loop, however many queries notice a change before it runs.
// As the call is bound to this object, Qt discards it if the object is destroyed first.
void X11Workspace::scheduleDispatch() const
{
    if (m_dispatchScheduled)
        return;
    m_dispatchScheduled = true;
    auto *self = const_cast<X11Workspace *>(this);
    QMetaObject::invokeMethod(
        self, [self]() { self->dispatchActivation(); }, Qt::QueuedConnection);
}

// Runs when the socket has data. It is called from the event loop and not from within a query, so
// it may notify observers directly.
void X11Workspace::processEvents()
{
    if (!m_connection)
        return;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        handleEvent(event);
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        // The server went away: stay quiet from now on.
        qCWarning(lcX11) << "workspace: the connection to the X server is lost";
        // The descriptor of a broken connection stays readable, so an enabled notifier would fire
        // again and again.
        m_notifier->setEnabled(false);
        return;
    }
    dispatchActivation();
}

// May be reached both from processEvents and from a queued call; whichever comes second finds the
// flag cleared and returns.
void X11Workspace::dispatchActivation()
{
    m_dispatchScheduled = false;
    if (!m_activeChanged)
        return;
    m_activeChanged = false;
    const quint32 window = activeWindow();
    m_activeChanged = false; // the read above may have queued the same change again
    // The property can be rewritten with the same window, or change and change back before this
    // runs; neither is reported.
    if (m_lastNotifiedWindow == window)
        return;
    m_lastNotifiedWindow = window;
    m_observers.notify(applicationForWindow(window));
}

int X11Workspace::addActivationObserver(ActivationHandler handler)
{
    // Takes the current window as the starting point, so the first observer hears about changes
    // from now on and not about the window already in front.
    if (m_observers.isEmpty() && !m_lastNotifiedWindow)
        m_lastNotifiedWindow = activeWindow();
    return m_observers.add(std::move(handler));
}

void X11Workspace::removeActivationObserver(int token)
{
    m_observers.remove(token);
}

QList<RunningApplication> X11Workspace::runningApplications() const
{
    QList<RunningApplication> apps;
    for (const quint32 window : clientList()) {
        // A window that vanished after the list was read gives no identity and is skipped.
        if (const std::optional<RunningApplication> app = applicationForWindow(window))
            apps.append(*app);
    }
    return distinctApplications(apps);
}

std::optional<ApplicationInfo> X11Workspace::applicationForBundleIdentifier(const QString &bundleIdentifier) const
{
    return installedApplication(m_entries, bundleIdentifier);
}

QImage X11Workspace::iconForApplication(const ApplicationInfo &application) const
{
    QImage icon = m_icons.loadIcon(application.iconName, themeIconSize);
    if (icon.isNull() && !application.iconName.isEmpty())
        qCDebug(lcX11) << "no icon found for" << application.iconName;
    return icon;
}

// Prefers the icon from the desktop entry and falls back to the one the window itself offers. The
// result is a null image when neither exists.
QImage X11Workspace::iconForRunningApplication(const RunningApplication &application) const
{
    if (application.bundleIdentifier) {
        if (const auto entry = m_entries.entryForId(*application.bundleIdentifier)) {
            QImage icon = iconForApplication(ApplicationInfo{entry->path, {}, {}, entry->icon});
            if (!icon.isNull())
                return icon;
        }
    }
    if (application.iconHint.startsWith(QLatin1String(iconHintPrefix))) {
        bool ok = false;
        // The hint written by readIdentity carries the window number in decimal:
        // "x11-window:4194311" gives 4194311 once the 11 characters of the prefix are cut.
        const quint32 window = application.iconHint.mid(int(qstrlen(iconHintPrefix))).toUInt(&ok);
        if (ok)
            return windowIcon(window);
    }
    return {};
}

// Picks the largest size the window offers, unscaled. Null when the property is missing or holds
// no complete size.
QImage X11Workspace::windowIcon(quint32 window) const
{
    if (!m_connection || !m_atomIcon || !window)
        return {};
    const PropertyReply reply =
        takeProperty(m_connection, requestProperty(m_connection, window, m_atomIcon, iconPropertyWords));
    collectQueuedEvents();
    if (!reply || reply->format != 32)
        return {};
    const uint64_t count = uint64_t(xcb_get_property_value_length(reply.get())) / 4;
    const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));

    // The property holds width, height and width x height ARGB pixels, for each size offered.
    uint64_t best = 0;
    // Offsets count 32-bit words. With 16 x 16 followed by 32 x 32 pixels, the first entry takes 2
    // + 256 words, so the second starts at 258; it wins with 1024 pixels against 256.
    uint64_t bestOffset = 0;
    for (uint64_t i = 0; i + 2 <= count;) {
        const uint64_t w = values[i];
        const uint64_t h = values[i + 1];
        // A zero, oversized or cut-off entry ends the walk, since the place of the next one
        // depends on its size. A good entry found earlier is still used.
        if (!w || !h || w > largestIconSide || h > largestIconSide || i + 2 + w * h > count)
            break;
        if (w * h > best) {
            best = w * h;
            bestOffset = i;
        }
        i += 2 + w * h;
    }
    if (!best)
        return {};
    const int w = int(values[bestOffset]);
    const int h = int(values[bestOffset + 1]);
    QImage image(w, h, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    const uint32_t *pixels = values + bestOffset + 2;
    // Rows are copied one by one into the image's own lines. Both sides hold 32-bit ARGB values in
    // the machine's byte order, so no conversion is needed.
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), pixels + uint64_t(y) * uint64_t(w), size_t(w) * 4);
    return image;
}

void X11Workspace::openURL(const QUrl &url)
{
    openWebAddress(url);
}

} // namespace tesserine
