#include "app/AppTray.h"

#include "app/AppLogging.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace tesserine {

AppTray::AppTray(QObject *parent) : QObject(parent), m_menu(std::make_unique<QMenu>())
{
    QAction *show = m_menu->addAction(qtTrId("tray.showBoard"));
    show->setObjectName(QStringLiteral("showBoard:"));
    connect(show, &QAction::triggered, this, &AppTray::showBoardRequested);
    m_menu->addSeparator();
    QAction *quit = m_menu->addAction(qtTrId("tray.quit"));
    quit->setObjectName(QStringLiteral("terminate:"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &AppTray::quitRequested);

    m_icon = new QSystemTrayIcon(QGuiApplication::windowIcon(), this);
    m_icon->setToolTip(QGuiApplication::applicationDisplayName());
    m_icon->setContextMenu(m_menu.get());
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
    delete m_icon;
}

} // namespace tesserine
