// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

class QWindow;

namespace tesserine {

// Asks the window manager to show window on every virtual desktop: with _NET_WM_STATE_STICKY, and
// with _NET_WM_DESKTOP set to all desktops, each where the window manager supports it (some honour
// only one of them). A window that is not mapped yet carries the request for its map; a mapped one
// asks the window manager, which forgets again when the window is withdrawn, so callers ask on every
// show. Returns whether anything was asked; false outside X11.
bool showOnAllDesktops(QWindow *window);

} // namespace tesserine
