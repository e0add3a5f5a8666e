// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/MenuDecoration.h"

#include "app/AppMenus.h"
#include "app/SymbolIcon.h"

#include <QAction>
#include <QHash>
#include <QMenu>

namespace tesserine {

// Gives menu items their icons by finding a symbol name for each item and turning it into an icon.
// The item's object name is looked up first, then its translated title. decorateMenus() makes the
// first pass over the main menu and attaches one MenuSymbolObserver to it. From then on the
// observer repeats the pass before a watched menu opens, and each pass also hooks up submenus
// added since the last one.
QString symbolForAction(const QString &selector)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("hide:"), QStringLiteral("eye.slash.circle")},
        {QStringLiteral("hideOtherApplications:"), QStringLiteral("rectangle.on.rectangle.slash")},
        {QStringLiteral("unhideAllApplications:"), QStringLiteral("rectangle.stack")},
        {QStringLiteral("terminate:"), QStringLiteral("power")},
        {QStringLiteral("undo:"), QStringLiteral("arrow.uturn.backward")},
        {QStringLiteral("redo:"), QStringLiteral("arrow.uturn.forward")},
        {QStringLiteral("cut:"), QStringLiteral("scissors")},
        {QStringLiteral("copy:"), QStringLiteral("doc.on.doc")},
        {QStringLiteral("paste:"), QStringLiteral("doc.on.clipboard")},
        {QStringLiteral("pasteAsPlainText:"), QStringLiteral("doc.on.clipboard")},
        {QStringLiteral("selectAll:"), QStringLiteral("selection.pin.in.out")},
        {QStringLiteral("delete:"), QStringLiteral("trash")},
        {QStringLiteral("performClose:"), QStringLiteral("xmark")},
        {QStringLiteral("performMiniaturize:"), QStringLiteral("minus")},
        {QStringLiteral("performZoom:"), QStringLiteral("plus.magnifyingglass")},
        {QStringLiteral("toggleFullScreen:"), QStringLiteral("arrow.up.left.and.arrow.down.right")},
        {QStringLiteral("arrangeInFront:"), QStringLiteral("square.stack.3d.up")},
        {QStringLiteral("startDictation:"), QStringLiteral("mic")},
        {QStringLiteral("orderFrontCharacterPalette:"), QStringLiteral("face.smiling")},
    };
    return table.value(selector);
}

// Holds translation keys, not titles, because the titles depend on the language; symbolFor()
// translates each key as it compares. The first match wins, so the order counts.
const QList<std::pair<QString, QString>> &symbolForTitleKey()
{
    static const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("menu.about"), QStringLiteral("info.circle")},
        {QStringLiteral("menu.checkUpdates"), QStringLiteral("arrow.down.circle")},
        {QStringLiteral("menu.settings"), QStringLiteral("gearshape")},
        {QStringLiteral("help.app"), QStringLiteral("questionmark.circle")},
        {QStringLiteral("help.support"), QStringLiteral("bubble.left")},
        {QStringLiteral("help.license"), QStringLiteral("book")},
        {QStringLiteral("help.site"), QStringLiteral("arrow.up.right")},
    };
    return table;
}

MenuContext MenuContext::application()
{
    // The null Services menu switches off the special case in symbolFor().
    return {applicationMainMenu(), nullptr};
}

namespace {

QString symbolFor(const QAction &item, const MenuContext &context)
{
    QMenu *submenu = QMenu::menuInAction(&item);
    if (submenu && context.servicesMenu && submenu == context.servicesMenu)
        return servicesMenuSymbol;
    QString symbol;
    if (!item.objectName().isEmpty())
        symbol = symbolForAction(item.objectName());
    // An object name missing from the table still gets the title comparison. An item named
    // "terminate:" gets "power" whatever its title, while an unnamed one titled like
    // "menu.settings" gets "gearshape".
    if (symbol.isEmpty()) {
        for (const auto &[key, candidate] : symbolForTitleKey()) {
            // The texts have to be identical, so a title with an added mnemonic "&" or a suffix
            // does not match.
            if (item.text() == qtTrId(key.toUtf8().constData()))
                return candidate;
        }
    }
    return symbol;
}

} // namespace

void decorateMenuSymbols(QMenu *menu, const MenuContext &context)
{
    if (!menu)
        return;
    // Only the main menu's own items count as top-level titles; their submenus are different menus
    // and get icons.
    const bool isMainMenu = menu == context.mainMenu;
    const QList<QAction *> items = menu->actions();
    for (QAction *item : items) {
        if (!isMainMenu && !item->isSeparator()) {
            // Icons set elsewhere or by an earlier pass are kept, which makes repeated passes
            // harmless.
            if (item->icon().isNull()) {
                const QString symbol = symbolFor(*item, context);
                if (!symbol.isEmpty()) {
                    // An unknown symbol, or no icon font, leaves the item as it is.
                    const QIcon icon = symbolIcon(symbol);
                    if (!icon.isNull())
                        item->setIcon(icon);
                }
            }
            // Desktops may hide menu icons by default; an item that has one shows it.
            if (!item->icon().isNull())
                item->setIconVisibleInMenu(true);
        }
        // Stands outside the check above so that the main menu's titles, which get no icon, are
        // still descended into.
        if (QMenu *submenu = QMenu::menuInAction(item))
            decorateMenuSymbols(submenu, context);
    }
}

void decorateMenuSymbols(QMenu *menu)
{
    decorateMenuSymbols(menu, MenuContext::application());
}

// Only connects the menus; the first decoration is left to the caller, as decorateMenus() does.
// Later ones follow from aboutToShow.
MenuSymbolObserver::MenuSymbolObserver(QMenu *mainMenu, MenuContext context, QObject *parent)
    : QObject(parent), m_mainMenu(mainMenu), m_context(context)
{
    watch(mainMenu);
}

void MenuSymbolObserver::decorate()
{
    // The pointer turns null when the menu is destroyed, so an observer that outlives it does
    // nothing.
    if (!m_mainMenu)
        return;
    decorateMenuSymbols(m_mainMenu, m_context);
    // Picks up submenus added since the last pass, so that opening them triggers a pass as well.
    watch(m_mainMenu);
}

void MenuSymbolObserver::watch(QMenu *menu)
{
    if (!menu)
        return;
    // The same menus are visited on each pass. Without the unique connection every pass would add
    // another one, and one opening would run decorate() more and more often. Such a connection
    // needs a member function; it does not work with a lambda.
    connect(menu, &QMenu::aboutToShow, this, &MenuSymbolObserver::decorate, Qt::UniqueConnection);
    for (QAction *item : menu->actions()) {
        if (QMenu *submenu = QMenu::menuInAction(item))
            watch(submenu);
    }
}

// The main menu has to exist by now, or nothing is decorated or watched. A second call runs the
// pass again but finds the observer among the menu's direct children and adds no other.
void decorateMenus()
{
    QMenu *mainMenu = applicationMainMenu();
    if (!mainMenu)
        return;
    decorateMenuSymbols(mainMenu);
    // Lives as long as the menu tree; registered once.
    if (!mainMenu->findChild<MenuSymbolObserver *>(QString(), Qt::FindDirectChildrenOnly))
        new MenuSymbolObserver(mainMenu, MenuContext::application(), mainMenu);
}

} // namespace tesserine
