// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QObject>

class QMenu;
class QSystemTrayIcon;

namespace tesserine {

// The status-area icon, where the desktop has a tray: a click shows the board, and its menu is the
// application's menu tree. Without a tray host the board's context menu is the way in.
class AppTray : public QObject {
    Q_OBJECT

public:
    // The menu stays the caller's.
    explicit AppTray(QMenu *menu, QObject *parent = nullptr);
    ~AppTray() override;

signals:
    void showBoardRequested();

private:
    QSystemTrayIcon *m_icon = nullptr;
};

} // namespace tesserine
