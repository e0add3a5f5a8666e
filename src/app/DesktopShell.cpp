// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/DesktopShell.h"

#include "platform/x11/X11WindowHints.h"
#include "settings/SettingsWindow.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <xcb/xcb.h>

namespace tesserine {

namespace {

// Keeps the board window on every virtual desktop by way of the window manager, and passes the
// settings window calls on to free functions. configureBoardWindow() applies the hints at once and
// hooks the window's visibility, so that putOnAllDesktops() runs again after each show. That
// helper writes the desktop property and also sends it as a request to the root windows. Without
// an X11 connection the board window is left as it is.
constexpr quint32 allDesktops = 0xFFFFFFFF;

// Waits for the server's reply, which the caller of xcb has to free. The atom is created if it
// does not exist yet, so XCB_ATOM_NONE means the request failed.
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

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Before mapping the property is enough; a mapped window has to ask the window manager.
void putOnAllDesktops(QWindow *window)
{
    xcb_connection_t *connection = x11Connection();
    // winId() would create the native window if there were none, so a window without a handle is
    // left alone.
    if (!connection || !window->handle())
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t desktop = internAtom(connection, "_NET_WM_DESKTOP");
    if (desktop == XCB_ATOM_NONE)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);

    const xcb_setup_t *setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // Each screen has its own root window, and a window manager listens on the root it manages.
    for (; screens.rem; xcb_screen_next(&screens)) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = desktop;
        message.data.data32[0] = allDesktops;
        message.data.data32[1] = 2; // from a pager-like source: honoured without checks
        xcb_send_event(connection, 0, screens.data->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
    }
    // xcb buffers requests; without the flush they could sit there until something else is sent.
    xcb_flush(connection);
}

} // namespace

QWindow *DesktopShell::findSettingsWindow() const
{
    // The qualified name picks the free function; unqualified, the method would call itself.
    return tesserine::findSettingsWindow();
}

void DesktopShell::bringSettingsForward(QWindow *settings, QWindow *board)
{
    tesserine::bringSettingsForward(settings, board);
}

void DesktopShell::configureBoardWindow(QWindow *window)
{
    if (!window || !x11Connection())
        return;
    putOnAllDesktops(window);
    skipTaskbarAndPager(window);
    // Window managers drop the desktop of a window that is withdrawn, so ask again on every show.
    QPointer<QWindow> guarded(window);
    connect(window, &QWindow::visibleChanged, this, [guarded](bool visible) {
        if (!visible || !guarded)
            return;
        // Waits for the event loop, so the show that raised the signal is done before the request
        // goes out. The window as context cancels the call if it is destroyed first.
        QTimer::singleShot(0, guarded, [guarded] {
            if (guarded)
                putOnAllDesktops(guarded);
        });
    });
}

} // namespace tesserine
