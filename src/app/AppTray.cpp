// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/AppTray.h"

#include "app/AppLogging.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace tesserine {

// Puts the application's icon in the system tray with the given menu as its context menu. A click
// or double click emits showBoardRequested; other activations do nothing here. The menu is not
// owned and must outlive the icon.
AppTray::AppTray(QMenu *menu, QObject *parent) : QObject(parent)
{
    m_icon = new QSystemTrayIcon(QGuiApplication::windowIcon(), this);
    m_icon->setToolTip(QGuiApplication::applicationDisplayName());
    m_icon->setContextMenu(menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit showBoardRequested();
    });
    // Docks now, or as soon as a tray appears.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCDebug(lcApp) << "no system tray yet: the icon docks once one appears";
    m_icon->show();
}

AppTray::~AppTray()
{
    // The icon is a child too; deleting it here removes it before the base destructor runs.
    delete m_icon;
}

} // namespace tesserine
