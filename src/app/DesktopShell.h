// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board_window/ApplicationShell.h"

namespace tesserine {

// The application shell on an X11 desktop: the board window is put on every virtual desktop and
// kept out of taskbars, pagers and window cycling.
class DesktopShell final : public ApplicationShell {
    Q_OBJECT

public:
    using ApplicationShell::ApplicationShell;

    void configureBoardWindow(QWindow *window) override;
    QWindow *findSettingsWindow() const override;
    void bringSettingsForward(QWindow *settings, QWindow *board) override;
};

} // namespace tesserine
