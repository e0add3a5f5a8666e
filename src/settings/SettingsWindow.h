// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QQuickWindow>

namespace tesserine {

// The settings window: an ordinary titled window. Closing it only hides it, so the next opening
// is quick and finds it where the user left it.
class SettingsWindow final : public QQuickWindow {
    Q_OBJECT

public:
    explicit SettingsWindow(QWindow *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;
};

// The window that shows the settings: the first titled, normal window (not the board, not an
// About, licence or update window) that shows SettingsRootView or has one of the settings' or the
// application's titles. None when there is none.
QWindow *findSettingsWindow();
// The board window, when there is one.
QWindow *findBoardWindow();
// Keeps settings above the board: normal level, on every desktop where the window manager can,
// no parent; the board raised first, then settings raised, given the keyboard and placed over the
// board. board may be none: it is then looked up.
void bringSettingsForward(QWindow *settings, QWindow *board = nullptr);
// Puts window's centre on the board's, kept inside the visible area of the board's screen; without
// a board over the primary screen's visible area, and without either just centred on its screen.
void placeOverBoard(QWindow *window, QWindow *board);

} // namespace tesserine
