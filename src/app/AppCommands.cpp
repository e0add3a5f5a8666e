// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/AppCommands.h"

#include "app/SymbolIcon.h"
#include "platform/ProcessState.h"
#include "platform/ProductLink.h"

#include <QAction>

namespace tesserine {

// Turns one static table of rows into menu items and carries out the command behind each.
// installAppCommands asks makeItems for one place at a time and hands the actions to AppMenus,
// which inserts them and takes them over. A triggered action calls perform with the command stored
// when it was made, and perform emits a signal or opens a product link. Rows come out in the order
// they are written: nothing here sorts by the order number, so a new row must be put in its right
// position.
const QList<AppCommandItem> &AppCommands::table()
{
    using P = MenuPlace;
    using C = AppCommand;
    // Ctrl+? is typed as Ctrl+Shift+/ on most layouts; F1 is what Linux users press for help.
    static const QList<AppCommandItem> items = {
        {P::appInfo, 1, QStringLiteral("menu.about"), QStringLiteral("info.circle"), {}, C::about},
        {P::appInfo,
         2,
         QStringLiteral("menu.checkUpdates"),
         QStringLiteral("arrow.down.circle"),
         {},
         C::checkForUpdates},
        {P::appSettings,
         1,
         QStringLiteral("menu.settings"),
         QStringLiteral("gearshape"),
         {QKeySequence(Qt::CTRL | Qt::Key_Comma)},
         C::settings},
        {P::appSettings, 2, {}, {}, {}, C::none},
        {P::help,
         1,
         QStringLiteral("help.app"),
         QStringLiteral("questionmark.circle"),
         {QKeySequence(Qt::CTRL | Qt::Key_Question), QKeySequence(Qt::Key_F1)},
         C::help},
        {P::help, 2, QStringLiteral("help.support"), QStringLiteral("bubble.left"), {}, C::support},
        {P::help, 3, {}, {}, {}, C::none},
        {P::help, 4, QStringLiteral("help.license"), QStringLiteral("book"), {}, C::license},
        {P::help, 5, {}, {}, {}, C::none},
        {P::help, 6, QStringLiteral("help.site"), QStringLiteral("arrow.up.right"), {}, C::website},
    };
    return items;
}

// Each call makes a fresh set of actions, so calling it twice for one place gives duplicates. For
// help it returns six: four commands and the two separators between them.
QList<QAction *> AppCommands::makeItems(MenuPlace place)
{
    QList<QAction *> items;
    for (const AppCommandItem &row : table()) {
        if (row.place != place)
            continue;
        // This object is the parent only until AppMenus::placeItems gives the action to its menu.
        auto *item = new QAction(this);
        if (row.isSeparator()) {
            item->setSeparator(true);
        } else {
            // The title key stands in for a selector: these items have none of their own.
            item->setObjectName(row.titleKey);
            // The title is looked up once, here, so translations have to be loaded before the
            // items are made.
            item->setText(qtTrId(row.titleKey.toUtf8().constData()));
            item->setIcon(symbolIcon(row.symbol));
            item->setShortcuts(row.shortcuts);
            // AppMenus::handleKey matches these shortcuts itself; this context keeps Qt from
            // handling them across a whole window as well.
            item->setShortcutContext(Qt::WidgetShortcut);
            const AppCommand command = row.command;
            connect(item, &QAction::triggered, this, [this, command] { perform(command); });
        }
        items.append(item);
    }
    return items;
}

void AppCommands::perform(AppCommand command)
{
    switch (command) {
    case AppCommand::none:
        return;
    case AppCommand::about:
        emit aboutRequested();
        return;
    case AppCommand::checkForUpdates:
        emit checkForUpdatesRequested();
        return;
    case AppCommand::settings:
        // A hide of the board already scheduled after a copy must not take the settings with it.
        ++hideRequestGeneration;
        emit settingsRequested(0);
        return;
    case AppCommand::help:
        openProductLink(ProductLink::Help);
        return;
    case AppCommand::support:
        openProductLink(ProductLink::Support);
        return;
    case AppCommand::license:
        emit licenseAgreementRequested();
        return;
    case AppCommand::website:
        openProductLink(ProductLink::Website);
        return;
    }
}

void installAppCommands(AppMenus &menus, AppCommands &commands)
{
    // All Help items go over in one call, because placeItems empties the Help menu each time it
    // fills it. The menus own the actions afterwards, but choosing one still runs perform on
    // commands, so commands must live as long as the items are to work.
    for (const MenuPlace place : {MenuPlace::appInfo, MenuPlace::appSettings, MenuPlace::help})
        menus.placeItems(place, commands.makeItems(place));
}

} // namespace tesserine
