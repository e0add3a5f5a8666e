// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "app/EditCommands.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWindow>
#include <memory>

class QAction;
class QKeyEvent;
class QMenu;

namespace tesserine {

class ApplicationShell;
class OtherApplications;

// Where a group of the application's own commands goes in the menu tree.
enum class MenuPlace { appInfo, appSettings, help };

// The application's one menu tree, what the menu bar is elsewhere: the application menu, Edit,
// Window and Help under one main menu whose items are the top-level titles. The tray icon and a
// right-click on the empty board show it, and its shortcuts work in every window of the
// application. Every standard item carries its action selector ("terminate:") as object name.
// Edit commands act on the text item that has the keyboard, Window commands on the window that
// has it; both are taken when a menu opens or a shortcut is pressed.
class AppMenus : public QObject {
    Q_OBJECT

public:
    AppMenus(ApplicationShell &shell, OtherApplications &others, QObject *parent = nullptr);
    ~AppMenus() override;

    QMenu *mainMenu() const { return m_mainMenu.get(); }
    QMenu *applicationMenu() const { return m_applicationMenu; }
    QMenu *editMenu() const { return m_editMenu; }
    QMenu *windowMenu() const { return m_windowMenu; }
    QMenu *helpMenu() const { return m_helpMenu; }
    // The item with this object name anywhere in the tree; null when there is none.
    QAction *findItem(const QString &name) const;

    // Puts a group of items at its place: the application menu's first group, its settings group
    // after it, or the whole Help menu, whose standard items go. The menus own the items.
    void placeItems(MenuPlace place, const QList<QAction *> &items);

    // Shows the whole tree as a context menu at a global position.
    void popup(QPoint globalPosition);

    // The window and text item the commands act on: the window with the keyboard, unless it is
    // one of the menus themselves.
    QWindow *targetWindow() const { return m_targetWindow; }
    QObject *targetTextItem() const { return m_targetText; }
    void takeTargets();
    // Enables the Edit and Window items that can act on the targets now.
    void updateItemStates();

    // A key pressed in one of the application's windows: triggers the item whose shortcut it is,
    // unless the item that has the keyboard takes the key itself (a text field's Ctrl+C). Menu and
    // Shift+F10 on the board open the menu tree. True when the key was used.
    bool handleKey(QWindow *window, QKeyEvent &event);
    // Routes the keys of every window of the application through handleKey.
    void installShortcuts();

signals:
    void showBoardRequested();
    void quitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addItem(QMenu *menu, const QString &selector, const QString &title, QList<QKeySequence> shortcuts = {});
    void buildApplicationMenu();
    void buildEditMenu();
    void buildWindowMenu();
    QAction *itemForKey(const QKeyEvent &event) const;
    void hideApplication();
    void unhideAll();
    void minimize();
    void zoom();
    void closeWindow();
    void bringAllToFront();

    ApplicationShell &m_shell;
    OtherApplications &m_others;
    std::unique_ptr<QMenu> m_mainMenu;
    QMenu *m_applicationMenu = nullptr;
    QMenu *m_editMenu = nullptr;
    QMenu *m_windowMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QAction *m_afterAppInfo = nullptr;
    QAction *m_hide = nullptr;
    QList<std::pair<EditCommand, QAction *>> m_editItems;
    QAction *m_minimize = nullptr;
    QAction *m_zoom = nullptr;
    QAction *m_close = nullptr;
    QAction *m_bringAllToFront = nullptr;
    QPointer<QWindow> m_targetWindow;
    QPointer<QObject> m_targetText;
    bool m_shortcutsInstalled = false;
};

// The application's main menu, as long as its AppMenus lives; null before and after.
QMenu *applicationMainMenu();

} // namespace tesserine
