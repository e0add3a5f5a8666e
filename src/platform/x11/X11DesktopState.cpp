// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/x11/X11DesktopState.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace tesserine {

namespace {

// Asks for a window to appear on all virtual desktops, using EWMH hints sent over Qt's own xcb
// connection. The root window's _NET_SUPPORTED list is read first and decides which hints are
// used. A visible window gets client messages sent to the root, while for one not shown yet the
// properties are written on the window itself, to be found when it is mapped. The helpers report
// failure as null, a None atom or an empty list, which showOnAllDesktops turns into a skipped hint
// or a false result.
constexpr uint32_t netWmStateAdd = 1;
constexpr uint32_t allDesktops = 0xFFFFFFFF;
constexpr uint32_t fromApplication = 1;
// Counted in 32-bit units, as xcb_get_property takes its length, so at most 1024 atoms or 4096
// bytes are read and a longer list is cut.
constexpr uint32_t maximumAtoms = 1024;

// xcb allocates replies with malloc and leaves them to the caller, so they need free and not
// delete.
struct FreeDeleter {
    void operator()(void *pointer) const { std::free(pointer); }
};

// Null without a QGuiApplication or on another platform such as Wayland. The connection belongs to
// Qt and must not be closed here.
xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's reply, so each call costs a round trip. The 0 has the server create a
// name it does not know yet, which leaves None for a failed request.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<xcb_atom_t> atomList(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property)
{
    const auto cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, maximumAtoms);
    std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> reply(xcb_get_property_reply(connection, cookie, nullptr));
    // An absent property has format 0 and no type, so it ends here. The check also makes it valid
    // to read the value as 32-bit atoms below.
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM)
        return {};
    const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    // The value length is in bytes: 12 bytes are three atoms.
    return std::vector<xcb_atom_t>(values, values + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t));
}

xcb_window_t rootOf(xcb_connection_t *connection)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

bool showOnAllDesktops(QWindow *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!window || !connection)
        return false;
    const xcb_window_t root = rootOf(connection);
    const xcb_atom_t supported = internAtom(connection, "_NET_SUPPORTED");
    if (root == XCB_WINDOW_NONE || supported == XCB_ATOM_NONE)
        return false;
    const std::vector<xcb_atom_t> supportedAtoms = atomList(connection, root, supported);
    const auto isSupported = [&](xcb_atom_t atom) {
        // Without the None test, an atom that could not be interned might be looked up like a real
        // one.
        return atom != XCB_ATOM_NONE &&
               std::find(supportedAtoms.begin(), supportedAtoms.end(), atom) != supportedAtoms.end();
    };
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = internAtom(connection, "_NET_WM_STATE_STICKY");
    const xcb_atom_t desktop = internAtom(connection, "_NET_WM_DESKTOP");
    const bool asksSticky = isSupported(state) && isSupported(sticky);
    const bool asksDesktop = isSupported(desktop);
    if (!asksSticky && !asksDesktop)
        return false;

    // winId creates the native window if there is none yet, so the properties below have a window
    // to be written on.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const bool mapped = window->isVisible();
    const auto ask = [&](xcb_atom_t type, std::array<uint32_t, 5> data) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = type;
        std::copy(data.begin(), data.end(), message.data.data32);
        // The event goes to the root window with both substructure masks, which is how EWMH has
        // requests reach the window manager; message.window names the window that is meant.
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
    };
    if (asksSticky) {
        if (mapped) {
            ask(state, {netWmStateAdd, sticky, 0, fromApplication, 0});
        } else {
            // Qt merges its own states into the property when it maps the window.
            std::vector<xcb_atom_t> states = atomList(connection, id, state);
            // The write below replaces the whole property, so the states already there are read
            // first and kept. Sticky is added only if missing, which keeps repeated calls from
            // piling up duplicates.
            if (std::find(states.begin(), states.end(), sticky) == states.end())
                states.push_back(sticky);
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                                static_cast<uint32_t>(states.size()), states.data());
        }
    }
    if (asksDesktop) {
        if (mapped) {
            ask(desktop, {allDesktops, fromApplication, 0, 0, 0});
        } else {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
        }
    }
    // xcb only queues these requests; without the flush they could stay in the buffer until
    // something else sends it.
    xcb_flush(connection);
    return true;
}

} // namespace tesserine
