// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "app/AppMenus.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

class QAction;

namespace tesserine {

enum class AppCommand { none, about, checkForUpdates, settings, help, support, license, website };

// One row of the application's command declaration; a row without a title key is a separator.
struct AppCommandItem {
    MenuPlace place;
    int order;
    QString titleKey;
    QString symbol;
    QList<QKeySequence> shortcuts;
    AppCommand command;

    bool isSeparator() const { return titleKey.isEmpty(); }
};

// The application's own commands: the About group and the settings group of the application
// menu, and the whole Help menu. Each item has its localised title and its symbol from the
// declaration; choosing one runs perform. What belongs to windows built elsewhere (About, the
// licence, settings, the version check) is asked for through the signals.
class AppCommands : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // In place order, then row order.
    static const QList<AppCommandItem> &table();
    // The items of one place, made from the table and connected to perform.
    QList<QAction *> makeItems(MenuPlace place);

public slots:
    void perform(tesserine::AppCommand command);

signals:
    void aboutRequested();
    void checkForUpdatesRequested();
    // Show the settings window on the given tab (0 is General).
    void settingsRequested(int tab);
    void licenseAgreementRequested();
};

// Launch step: puts the commands' items at their places in the menus.
void installAppCommands(AppMenus &menus, AppCommands &commands);

} // namespace tesserine
