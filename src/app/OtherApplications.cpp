// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/OtherApplications.h"

#include "app/AppLogging.h"

#include <QGuiApplication>
#include <QSet>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <xcb/xcb.h>

namespace tesserine {

namespace {

// Minimises the windows of other applications through the window manager and later brings the same
// ones back. hideOthers() picks candidates from the root window's client list, asks for each to be
// iconified and records its id in m_hidden. unhideAll() empties that record and maps those still
// in the client list. Windows the user had already minimised are never recorded by a hide, so they
// stay minimised. Without an X11 connection no window is touched.
constexpr quint32 iconicState = 3;

// The connection belongs to Qt and must not be closed here. It is null on other platforms.
xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Each call waits for an answer from the server. A failed request gives XCB_ATOM_NONE, which
// property32() treats as a missing property.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

// The 32-bit values of a window property; empty when it is missing or of another format.
QList<quint32> property32(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    QList<quint32> values;
    if (property == XCB_ATOM_NONE)
        return values;
    // The length counts 32-bit units, so at most 4096 values are read and a longer list is cut off
    // there.
    const auto cookie = xcb_get_property(connection, 0, window, property, type, 0, 4096);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (!reply)
        return values;
    // If the stored type differs from the one asked for, the server sends no data, so the count is
    // 0 and the list stays empty.
    if (reply->format == 32) {
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes are 3 values.
        const int count = xcb_get_property_value_length(reply) / 4;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values.append(data[i]);
    }
    free(reply);
    return values;
}

// Takes the first screen only; windows on another X screen are not in its client list.
xcb_window_t rootWindow(xcb_connection_t *connection)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

QSet<quint32> ownWindows()
{
    QSet<quint32> ids;
    for (QWindow *window : QGuiApplication::allWindows()) {
        // winId() would create a native window for one that has none, so those are skipped.
        if (window->handle())
            ids.insert(static_cast<quint32>(window->winId()));
    }
    return ids;
}

// Looked up together once per command, since each name costs a round trip and the window loop
// would otherwise repeat them for every window.
struct Atoms {
    xcb_atom_t clientList;
    xcb_atom_t windowType;
    xcb_atom_t typeDock;
    xcb_atom_t typeDesktop;
    xcb_atom_t wmState;
    xcb_atom_t changeState;
    xcb_atom_t pid;

    explicit Atoms(xcb_connection_t *c)
        : clientList(internAtom(c, "_NET_CLIENT_LIST")), windowType(internAtom(c, "_NET_WM_WINDOW_TYPE")),
          typeDock(internAtom(c, "_NET_WM_WINDOW_TYPE_DOCK")),
          typeDesktop(internAtom(c, "_NET_WM_WINDOW_TYPE_DESKTOP")), wmState(internAtom(c, "WM_STATE")),
          changeState(internAtom(c, "WM_CHANGE_STATE")), pid(internAtom(c, "_NET_WM_PID"))
    {}
};

// Windows of other applications a user can minimise: not ours, not the desktop or a panel, and
// not minimised already.
QList<quint32> otherClientWindows(xcb_connection_t *connection, xcb_window_t root, const Atoms &atoms)
{
    const QSet<quint32> own = ownWindows();
    const quint32 ownPid = static_cast<quint32>(getpid());
    QList<quint32> result;
    for (const quint32 window : property32(connection, root, atoms.clientList, XCB_ATOM_WINDOW)) {
        if (own.contains(window))
            continue;
        const QList<quint32> pid = property32(connection, window, atoms.pid, XCB_ATOM_CARDINAL);
        // Catches windows of this process that Qt does not list. A window without a process id
        // can't be told apart this way and stays a candidate.
        if (!pid.isEmpty() && pid.first() == ownPid)
            continue;
        const QList<quint32> types = property32(connection, window, atoms.windowType, XCB_ATOM_ATOM);
        // A window may carry several types, so one match is enough to skip it. A window with no
        // type counts as an ordinary one.
        if (types.contains(atoms.typeDock) || types.contains(atoms.typeDesktop))
            continue;
        // This property's type is the WM_STATE atom itself, hence the same atom twice; its first
        // value is the state.
        const QList<quint32> state = property32(connection, window, atoms.wmState, atoms.wmState);
        if (!state.isEmpty() && state.first() == iconicState)
            continue;
        result.append(window);
    }
    return result;
}

} // namespace

void OtherApplications::hideOthers()
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    const xcb_window_t root = rootWindow(connection);
    const Atoms atoms(connection);
    // A missing client list needs no check, as it only leaves the loop with nothing to do.
    if (root == XCB_WINDOW_NONE || atoms.changeState == XCB_ATOM_NONE)
        return;
    const QList<quint32> windows = otherClientWindows(connection, root, atoms);
    for (const quint32 window : windows) {
        // The ICCCM request to iconify; the window manager does the rest.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atoms.changeState;
        message.data.data32[0] = iconicState;
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        // Ids add up over several calls: hide A, open B, hide again, and unhideAll() brings back
        // both. A window restored by hand and hidden again is listed once.
        if (!m_hidden.contains(window))
            m_hidden.append(window);
    }
    xcb_flush(connection);
    qCDebug(lcApp, "hid %lld windows of other applications", static_cast<long long>(windows.size()));
}

void OtherApplications::unhideAll()
{
    // The record is emptied before the checks, so a second call has nothing to restore, even if
    // this one returns early.
    const QList<quint32> hidden = std::exchange(m_hidden, {});
    xcb_connection_t *connection = x11Connection();
    if (!connection || hidden.isEmpty())
        return;
    const xcb_window_t root = rootWindow(connection);
    const Atoms atoms(connection);
    // Only windows that still exist; a window closed meanwhile is gone from the client list.
    const QList<quint32> clients = property32(connection, root, atoms.clientList, XCB_ATOM_WINDOW);
    for (const quint32 window : hidden) {
        // Mapping an iconic window asks the window manager to bring it back to normal.
        if (clients.contains(window))
            xcb_map_window(connection, window);
    }
    // Sends the buffered map requests now, as nothing here waits for a reply after them.
    xcb_flush(connection);
}

} // namespace tesserine
