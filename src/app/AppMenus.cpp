// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/AppMenus.h"

#include "BuildInfo.h"
#include "app/OtherApplications.h"
#include "board_window/ApplicationShell.h"
#include "board_window/BoardWindow.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWindow>

namespace tesserine {

namespace {

// Builds the menu tree in the constructor and keeps its items aimed at the right window and text.
// Opening the main menu, or pressing a matching shortcut, records m_targetWindow and m_targetText;
// updateItemStates then enables items from them, and the Edit and Window handlers act on what was
// recorded. Shortcuts are matched by walking the tree, once installShortcuts has made this object
// an event filter on the application. Commands from elsewhere join through placeItems, which finds
// their position from two actions remembered during the build.
QPointer<QMenu> &mainMenuSlot()
{
    static QPointer<QMenu> menu;
    return menu;
}

// Depth first, each submenu title before its own items; separators are included. This order
// decides which item wins when two share a name or a shortcut.
void collectItems(const QMenu *menu, QList<QAction *> &items)
{
    for (QAction *item : menu->actions()) {
        items.append(item);
        if (const QMenu *submenu = QMenu::menuInAction(item))
            collectItems(submenu, items);
    }
}

bool isPopup(const QWindow *window)
{
    return window && (window->type() == Qt::Popup || window->type() == Qt::ToolTip);
}

// A window the window manager decorates with the button the command stands for.
bool hasTitleButton(const QWindow *window, Qt::WindowType button)
{
    const Qt::WindowFlags flags = window->flags();
    if (flags & Qt::FramelessWindowHint)
        return false;
    // Without CustomizeWindowHint the window has the default buttons, so the button counts as
    // present. With it only the named ones count: CustomizeWindowHint with just
    // WindowCloseButtonHint gives false for minimize.
    return !(flags & Qt::CustomizeWindowHint) || (flags & button);
}

// A difference in one direction is enough: minimum 400x300 with maximum 400x900 is resizable, and
// only equal sizes mean a fixed window.
bool isResizable(const QWindow *window)
{
    return window->minimumSize() != window->maximumSize();
}

} // namespace

QMenu *applicationMainMenu()
{
    return mainMenuSlot();
}

AppMenus::AppMenus(ApplicationShell &shell, OtherApplications &others, QObject *parent)
    : QObject(parent), m_shell(shell), m_others(others), m_mainMenu(std::make_unique<QMenu>())
{
    m_mainMenu->setObjectName(QStringLiteral("mainMenu"));
    m_applicationMenu = m_mainMenu->addMenu(QString::fromUtf8(build::appName));
    m_editMenu = m_mainMenu->addMenu(qtTrId("menu.edit"));
    m_windowMenu = m_mainMenu->addMenu(qtTrId("menu.window"));
    m_helpMenu = m_mainMenu->addMenu(qtTrId("menu.help"));
    // The builders add to the menus created above, so they come after them. Help stays empty until
    // placeItems fills it.
    buildApplicationMenu();
    buildEditMenu();
    buildWindowMenu();

    // Targets first, then states, since the states are worked out from the targets.
    connect(m_mainMenu.get(), &QMenu::aboutToShow, this, [this] {
        takeTargets();
        updateItemStates();
    });
    // Submenus refresh the states but keep the targets taken when the main menu opened, as the
    // keyboard may be with the menu by now.
    connect(m_editMenu, &QMenu::aboutToShow, this, &AppMenus::updateItemStates);
    connect(m_windowMenu, &QMenu::aboutToShow, this, &AppMenus::updateItemStates);
    mainMenuSlot() = m_mainMenu.get();
}

AppMenus::~AppMenus()
{
    if (m_shortcutsInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    // Clears the slot only if it still holds this menu, so a newer AppMenus stays registered.
    if (mainMenuSlot() == m_mainMenu.get())
        mainMenuSlot() = nullptr;
}

QAction *AppMenus::addItem(QMenu *menu, const QString &selector, const QString &title, QList<QKeySequence> shortcuts)
{
    // The menu becomes the action's parent, which placeItems relies on when it decides what to
    // delete.
    QAction *item = menu->addAction(title);
    item->setObjectName(selector);
    item->setShortcuts(shortcuts);
    // Shortcuts are routed by handleKey; Qt's own would need the menu inside a widget window.
    item->setShortcutContext(Qt::WidgetShortcut);
    return item;
}

void AppMenus::buildApplicationMenu()
{
    // The About group goes before this separator, the settings group after it.
    m_afterAppInfo = m_applicationMenu->addSeparator();
    // Also the anchor for the settings group, which placeItems inserts right before it. The result
    // is About group, separator, settings group, Hide.
    m_hide =
        addItem(m_applicationMenu, QStringLiteral("hide:"), qtTrId("menu.hide"), {QKeySequence(Qt::CTRL | Qt::Key_H)});
    connect(m_hide, &QAction::triggered, this, &AppMenus::hideApplication);
    QAction *hideOthers = addItem(m_applicationMenu, QStringLiteral("hideOtherApplications:"),
                                  qtTrId("menu.hideOthers"), {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H)});
    connect(hideOthers, &QAction::triggered, this, [this] { m_others.hideOthers(); });
    QAction *showAll = addItem(m_applicationMenu, QStringLiteral("unhideAllApplications:"), qtTrId("menu.showAll"));
    connect(showAll, &QAction::triggered, this, &AppMenus::unhideAll);
    m_applicationMenu->addSeparator();
    QAction *quit = addItem(m_applicationMenu, QStringLiteral("terminate:"), qtTrId("menu.quit"),
                            {QKeySequence(Qt::CTRL | Qt::Key_Q)});
    connect(quit, &QAction::triggered, this, &AppMenus::quitRequested);
}

void AppMenus::buildEditMenu()
{
    const struct {
        EditCommand command;
        const char *titleKey;
        QList<QKeySequence> shortcuts;
        bool separatorBefore;
    } items[] = {
        {EditCommand::undo, "menu.undo", {QKeySequence(Qt::CTRL | Qt::Key_Z)}, false},
        {EditCommand::redo, "menu.redo", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}, false},
        {EditCommand::cut, "menu.cut", {QKeySequence(Qt::CTRL | Qt::Key_X)}, true},
        {EditCommand::copy, "menu.copy", {QKeySequence(Qt::CTRL | Qt::Key_C)}, false},
        {EditCommand::paste, "menu.paste", {QKeySequence(Qt::CTRL | Qt::Key_V)}, false},
        {EditCommand::pasteAsPlainText,
         "menu.pasteAsPlainText",
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
         false},
        {EditCommand::deleteSelection, "menu.delete", {}, false},
        {EditCommand::selectAll, "menu.selectAll", {QKeySequence(Qt::CTRL | Qt::Key_A)}, false},
    };
    for (const auto &entry : items) {
        if (entry.separatorBefore)
            m_editMenu->addSeparator();
        QAction *item =
            addItem(m_editMenu, editCommandSelector(entry.command), qtTrId(entry.titleKey), entry.shortcuts);
        // Copied because entry refers to a local array that is gone by the time the item is
        // triggered. The target, in contrast, is read from m_targetText at that moment.
        const EditCommand command = entry.command;
        connect(item, &QAction::triggered, this, [this, command] { performEditCommand(command, m_targetText); });
        m_editItems.append({command, item});
    }
}

void AppMenus::buildWindowMenu()
{
    m_minimize = addItem(m_windowMenu, QStringLiteral("performMiniaturize:"), qtTrId("menu.minimize"),
                         {QKeySequence(Qt::CTRL | Qt::Key_M)});
    connect(m_minimize, &QAction::triggered, this, &AppMenus::minimize);
    m_zoom = addItem(m_windowMenu, QStringLiteral("performZoom:"), qtTrId("menu.zoom"));
    connect(m_zoom, &QAction::triggered, this, &AppMenus::zoom);
    m_close = addItem(m_windowMenu, QStringLiteral("performClose:"), qtTrId("menu.close"),
                      {QKeySequence(Qt::CTRL | Qt::Key_W)});
    connect(m_close, &QAction::triggered, this, &AppMenus::closeWindow);
    m_windowMenu->addSeparator();
    // Not kept in a member: its enabled state does not depend on the targets.
    QAction *showBoard = addItem(m_windowMenu, QStringLiteral("showBoard:"), qtTrId("menu.showBoard"));
    connect(showBoard, &QAction::triggered, this, &AppMenus::showBoardRequested);
    m_windowMenu->addSeparator();
    m_bringAllToFront = addItem(m_windowMenu, QStringLiteral("arrangeInFront:"), qtTrId("menu.bringAllToFront"));
    connect(m_bringAllToFront, &QAction::triggered, this, &AppMenus::bringAllToFront);
}

// Returns the first match in tree order. Separators and submenu titles have no name, so an empty
// name finds one of those instead of giving null.
QAction *AppMenus::findItem(const QString &name) const
{
    QList<QAction *> items;
    collectItems(m_mainMenu.get(), items);
    for (QAction *item : items) {
        if (item->objectName() == name)
            return item;
    }
    return nullptr;
}

void AppMenus::placeItems(MenuPlace place, const QList<QAction *> &items)
{
    QMenu *menu = place == MenuPlace::help ? m_helpMenu : m_applicationMenu;
    if (place == MenuPlace::help) {
        // A copy of the list, because removeAction changes the menu's own list during the loop.
        const QList<QAction *> standard = m_helpMenu->actions();
        for (QAction *item : standard) {
            m_helpMenu->removeAction(item);
            // removeAction only detaches. Items the menu owns are deleted too, including those
            // from an earlier placeItems call; items with another parent are left to it.
            if (item->parent() == m_helpMenu)
                delete item;
        }
    }
    // A null anchor makes insertAction append, which suits the emptied Help menu. Inserting each
    // item before the same fixed anchor keeps the group in the order given.
    QAction *before = place == MenuPlace::appInfo ? m_afterAppInfo : place == MenuPlace::appSettings ? m_hide : nullptr;
    for (QAction *item : items) {
        // Moves ownership to the menu; insertAction alone would leave the item to be destroyed
        // with its old parent.
        item->setParent(menu);
        menu->insertAction(before, item);
    }
}

void AppMenus::popup(QPoint globalPosition)
{
    m_mainMenu->popup(globalPosition);
}

void AppMenus::takeTargets()
{
    QWindow *focus = QGuiApplication::focusWindow();
    // While a popup has the keyboard the earlier targets stay. With no focus window at all isPopup
    // is false, so both targets are cleared.
    if (isPopup(focus))
        return;
    m_targetWindow = focus;
    QObject *item = focus ? focus->focusObject() : nullptr;
    m_targetText = isTextItem(item) ? item : nullptr;
}

void AppMenus::updateItemStates()
{
    for (const auto &[command, item] : std::as_const(m_editItems))
        item->setEnabled(canPerformEditCommand(command, m_targetText));
    const QWindow *window = m_targetWindow;
    // Tested first in each condition below, so a null window is never dereferenced.
    const bool shown = window && window->isVisible();
    m_minimize->setEnabled(shown && hasTitleButton(window, Qt::WindowMinimizeButtonHint));
    m_zoom->setEnabled(shown && isResizable(window) && hasTitleButton(window, Qt::WindowMaximizeButtonHint));
    m_close->setEnabled(shown);
    m_bringAllToFront->setEnabled(!m_shell.visibleWindows().isEmpty());
}

QAction *AppMenus::itemForKey(const QKeyEvent &event) const
{
    // Keys on the number pad carry an extra modifier that no shortcut here has.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const auto key = Qt::Key(event.key());
    const QKeyCombination pressed(modifiers, key);
    // A symbol typed with Shift ("?" is Shift+/ on many layouts) still matches its shortcut.
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    // Ctrl+Shift with the key "?" becomes Ctrl+?, which is the Help shortcut. Letters are left
    // out, or Ctrl+Shift+Z would match Undo, which comes before Redo in the tree.
    const QKeyCombination withoutShift(modifiers & ~Qt::ShiftModifier, key);
    QList<QAction *> items;
    collectItems(m_mainMenu.get(), items);
    for (QAction *item : std::as_const(items)) {
        for (const QKeySequence &shortcut : item->shortcuts()) {
            // One key press can match only a single-chord shortcut.
            if (shortcut.count() != 1)
                continue;
            if (shortcut[0] == pressed || (!letter && (modifiers & Qt::ShiftModifier) && shortcut[0] == withoutShift))
                return item;
        }
    }
    return nullptr;
}

// False leaves the key to its normal delivery, and true stops it in eventFilter. A held key acts
// once, since repeats are refused.
bool AppMenus::handleKey(QWindow *window, QKeyEvent &event)
{
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat() || !window || isPopup(window))
        return false;
    // Nothing but the alert itself while an alert waits for an answer.
    if (QGuiApplication::modalWindow())
        return false;
    if (qobject_cast<BoardWindow *>(window) &&
        (event.key() == Qt::Key_Menu || (event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier))) {
        const QPoint cursor = m_shell.cursorPosition();
        // At the cursor if it is over the board, else at the centre: a 400x300 board at (100,100)
        // with the cursor at (50,50) opens the menu at (299,249).
        popup(window->geometry().contains(cursor) ? cursor : window->geometry().center());
        return true;
    }
    QAction *item = itemForKey(event);
    if (!item)
        return false;
    QObject *focus = window->focusObject();
    if (focus && focus != window) {
        // Qt's way of asking the focus object whether it wants a key for itself. If it accepts,
        // the real key press goes on to it and no menu item runs.
        QKeyEvent override(QEvent::ShortcutOverride, event.key(), event.modifiers(), event.nativeScanCode(),
                           event.nativeVirtualKey(), event.nativeModifiers(), event.text());
        // Events start out accepted, so without this an object that does nothing with the event
        // would seem to claim the key.
        override.ignore();
        QCoreApplication::sendEvent(focus, &override);
        if (override.isAccepted())
            return false;
    }
    m_targetWindow = window;
    m_targetText = isTextItem(focus) ? focus : nullptr;
    // The menu may not have been opened since the targets changed, so the enabled states are
    // brought up to date before they are tested.
    updateItemStates();
    if (!item->isEnabled())
        return false;
    item->trigger();
    return true;
}

void AppMenus::installShortcuts()
{
    // A second call does nothing. Called before the application object exists it installs nothing
    // and leaves the flag false, so a later call can still succeed.
    if (m_shortcutsInstalled || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_shortcutsInstalled = true;
}

bool AppMenus::eventFilter(QObject *watched, QEvent *event)
{
    // The application filter sees events for all objects, and one key press can reach the window
    // and then the item inside it. Acting only at the window runs the command once.
    if (event->type() == QEvent::KeyPress && watched->isWindowType())
        return handleKey(static_cast<QWindow *>(watched), *static_cast<QKeyEvent *>(event));
    return QObject::eventFilter(watched, event);
}

void AppMenus::hideApplication()
{
    m_shell.hideApplication();
}

void AppMenus::unhideAll()
{
    m_others.unhideAll();
    if (m_shell.isHidden())
        emit showBoardRequested();
}

void AppMenus::minimize()
{
    // The window can be gone since the targets were taken; the QPointer is then null.
    if (m_targetWindow && m_minimize->isEnabled())
        m_targetWindow->showMinimized();
}

void AppMenus::zoom()
{
    QWindow *window = m_targetWindow;
    if (!window || !m_zoom->isEnabled())
        return;
    if (window->windowStates() & Qt::WindowMaximized)
        window->showNormal();
    else
        window->showMaximized();
}

void AppMenus::closeWindow()
{
    QWindow *window = m_targetWindow;
    // Checked on the window itself, not through the item's enabled state.
    if (!window || !window->isVisible())
        return;
    if (auto *board = qobject_cast<BoardWindow *>(window)) {
        board->performClose();
        return;
    }
    // A window with its own close (no question asked) uses it.
    if (window->metaObject()->indexOfMethod("performClose()") >= 0) {
        // Found by name through the meta-object, so performClose has to be a slot or invokable in
        // the window's class.
        QMetaObject::invokeMethod(window, "performClose");
        return;
    }
    window->close();
}

void AppMenus::bringAllToFront()
{
    const QList<QWindow *> windows = m_shell.visibleWindows();
    // Null when the target is gone or not among the visible windows. Otherwise it is skipped in
    // the loop and raised last, so it ends up above the others.
    QWindow *key = m_targetWindow && windows.contains(m_targetWindow.data()) ? m_targetWindow.data() : nullptr;
    for (QWindow *window : windows) {
        if (window != key && !isPopup(window))
            window->raise();
    }
    if (key) {
        key->raise();
        key->requestActivate();
    } else if (!windows.isEmpty()) {
        // With no target among them, the last window in the list gets the keyboard.
        windows.last()->requestActivate();
    }
}

} // namespace tesserine
