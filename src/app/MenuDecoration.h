// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <utility>

class QMenu;

namespace tesserine {

// The symbol for an item's action selector ("terminate:"); empty when the selector has none.
QString symbolForAction(const QString &selector);
// (title key, symbol) in the order an item's title is compared with their texts.
const QList<std::pair<QString, QString>> &symbolForTitleKey();
// The symbol of the item that opens the Services menu.
inline const QString servicesMenuSymbol = QStringLiteral("wrench.and.screwdriver");

// The menus the decoration treats specially: the main menu (whose items are the top-level
// titles) and the Services menu, which Linux has none of.
struct MenuContext {
    QMenu *mainMenu = nullptr;
    QMenu *servicesMenu = nullptr;

    // The application's own: its main menu (see AppMenus), no Services menu.
    static MenuContext application();
};

// Gives every item below menu that has no icon yet the symbol of its selector (the action's
// object name) or, failing that, of its title, and walks every submenu depth-first. Top-level
// titles never get one; an item with an icon keeps it, so running the pass again changes nothing.
void decorateMenuSymbols(QMenu *menu, const MenuContext &context);
void decorateMenuSymbols(QMenu *menu);

// Runs the decoration over its menu tree again whenever one of the tree's menus is about to
// show, so an item added after launch gets its icon the next time its menu opens. Menus added
// to the tree are watched from the first pass that reaches them.
class MenuSymbolObserver : public QObject {
    Q_OBJECT

public:
    MenuSymbolObserver(QMenu *mainMenu, MenuContext context, QObject *parent = nullptr);

public slots:
    void decorate();

private:
    void watch(QMenu *menu);

    QPointer<QMenu> m_mainMenu;
    MenuContext m_context;
};

// Launch step: decorates the application's main menu and keeps it decorated from then on.
void decorateMenus();

} // namespace tesserine
