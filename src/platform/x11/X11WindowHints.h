// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

class QWindow;

namespace tesserine {

// Keeps window out of taskbars, pagers and Alt+Tab (_NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER). Window managers drop the state of a withdrawn window, so the hints
// are written again before every map; a window that is already mapped asks the window manager.
// Does nothing outside X11.
void skipTaskbarAndPager(QWindow *window);

} // namespace tesserine
