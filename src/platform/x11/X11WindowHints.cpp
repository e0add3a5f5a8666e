// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/x11/X11WindowHints.h"

#include "platform/x11/X11Logging.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace tesserine {

namespace {

// Marks a window so that window managers leave it out of taskbars and pagers. Which of two paths
// is taken depends on whether the window is mapped: an unmapped window has the state atoms merged
// into its own property, a mapped one has them requested by a client message to the root window.
// An event filter, installed once per window, repeats the property write at each show event. A
// window that is already visible when the filter is installed gets the request at once.
constexpr uint32_t netWmStateAdd = 1;
constexpr uint32_t fromApplication = 1;
constexpr uint32_t stateWords = 64;
const QString filterName = QStringLiteral("tesserine-skip-taskbar-and-pager");

// xcb hands out replies allocated with malloc, so they must go back through free and not delete.
struct FreeDeleter {
    void operator()(void *pointer) const { std::free(pointer); }
};

// Null when there is no application object or Qt runs on another platform. The connection belongs
// to Qt and must not be closed here.
xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Waits for one round trip to the server. The 0 asks the server to create the atom if it does not
// exist yet, so XCB_ATOM_NONE means that the request itself failed.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

struct StateAtoms {
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
    xcb_atom_t skipPager = XCB_ATOM_NONE;

    bool valid() const { return state != XCB_ATOM_NONE && skipTaskbar != XCB_ATOM_NONE && skipPager != XCB_ATOM_NONE; }
};

StateAtoms stateAtoms(xcb_connection_t *connection)
{
    return {internAtom(connection, "_NET_WM_STATE"), internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
            internAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
}

// An unmapped window carries its initial state as a property, which the window manager reads when
// it maps the window. The states already there (Qt merges its own in when it maps) are kept.
void writeInitialState(xcb_connection_t *connection, xcb_window_t window, const StateAtoms &atoms)
{
    std::vector<xcb_atom_t> states;
    const auto cookie = xcb_get_property(connection, 0, window, atoms.state, XCB_ATOM_ATOM, 0, stateWords);
    std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> reply(xcb_get_property_reply(connection, cookie, nullptr));
    // A window without the property still yields a reply, but with type None and format 0, so the
    // list then starts empty.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        // The length is in bytes: a reply of 8 bytes holds two 4-byte atoms.
        states.assign(values, values + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t));
    }
    for (const xcb_atom_t wanted : {atoms.skipTaskbar, atoms.skipPager}) {
        // Adds only what is missing, so repeated shows don't pile up duplicates. If skipTaskbar is
        // already listed, only skipPager is appended.
        if (std::find(states.begin(), states.end(), wanted) == states.end())
            states.push_back(wanted);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
}

// A mapped window's state belongs to the window manager; it changes it on request.
void requestState(xcb_connection_t *connection, xcb_window_t window, const StateAtoms &atoms)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    // The message goes to the root of each screen, which avoids having to find out which one the
    // window is on.
    for (xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens)) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atoms.state;
        message.data.data32[0] = netWmStateAdd;
        // One message can carry two state atoms, so both hints change in a single request.
        message.data.data32[1] = atoms.skipTaskbar;
        message.data.data32[2] = atoms.skipPager;
        message.data.data32[3] = fromApplication;
        // A window manager selects substructure redirection on the root window, and this mask is
        // what delivers the message to it.
        xcb_send_event(connection, 0, screens.data->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
    }
}

void applyHints(QWindow *window, bool mapped)
{
    xcb_connection_t *connection = x11Connection();
    // Without a platform window there is no X window to mark yet, and winId() below would force
    // its creation.
    if (!connection || !window->handle())
        return;
    const StateAtoms atoms = stateAtoms(connection);
    if (!atoms.valid()) {
        qCWarning(lcX11, "window state atoms unavailable; the board stays in the taskbar");
        return;
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (mapped)
        requestState(connection, id, atoms);
    else
        writeInitialState(connection, id, atoms);
    // xcb only buffers the requests above; the flush sends them before Qt goes on with the show.
    xcb_flush(connection);
}

// The show event reaches the window before its platform window maps.
class SkipHintsFilter final : public QObject {
public:
    // As a child of the window the filter is deleted with it, and the object name lets
    // skipTaskbarAndPager find it again.
    explicit SkipHintsFilter(QWindow *window) : QObject(window), m_window(window) { setObjectName(filterName); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show)
            applyHints(m_window, false);
        // False lets the event travel on; true would swallow it and the window would not be shown.
        return false;
    }

private:
    QWindow *m_window;
};

} // namespace

void skipTaskbarAndPager(QWindow *window)
{
    if (!window || !x11Connection())
        return;
    // An existing filter means the hints are already looked after, so a second call changes
    // nothing.
    if (window->findChild<QObject *>(filterName, Qt::FindDirectChildrenOnly))
        return;
    window->installEventFilter(new SkipHintsFilter(window));
    if (window->isVisible())
        applyHints(window, true);
}

} // namespace tesserine
