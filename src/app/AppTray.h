#pragma once

#include <QObject>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace tesserine {

// The status-area icon, where the desktop has a tray: a click shows the board; its menu shows
// the board or quits.
class AppTray : public QObject {
    Q_OBJECT

public:
    explicit AppTray(QObject *parent = nullptr);
    ~AppTray() override;

    QMenu *menu() const { return m_menu.get(); }

signals:
    void showBoardRequested();
    void quitRequested();

private:
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_icon = nullptr;
};

} // namespace tesserine
