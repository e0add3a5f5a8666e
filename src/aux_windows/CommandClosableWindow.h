// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QQuickWindow>

namespace tesserine {

// The small titled window of the About, licence and update windows: Ctrl+W closes it before any
// item sees the key (Ctrl+Shift+W does not, and goes on to the items), and a close request never
// asks anyone. Closing only hides it; the owner decides when to delete it.
class CommandClosableWindow : public QQuickWindow {
    Q_OBJECT

public:
    explicit CommandClosableWindow(QWindow *parent = nullptr);

    // Whether the key closes the window: W with Ctrl and without Shift (other modifiers may be held).
    static bool isCloseKey(const QKeyEvent &event);

public slots:
    // Closes directly, also without a close button.
    void performClose();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace tesserine
