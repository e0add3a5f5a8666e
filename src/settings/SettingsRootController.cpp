// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "settings/SettingsRootController.h"

#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "settings/GeneralSettingsController.h"
#include "settings/UpdatesSettingsController.h"

namespace tesserine {

// Decides which of two tabs is shown straight from the stored number, keeping no copy of its own.
// When the tab changes or the window appears, tabAppeared runs before fitRequested, so the shown
// tab's controller has done its update by the time a fit is asked for. Fit requests from the
// updates controller leave through the same signal.
SettingsRootController::SettingsRootController(UserDefaults &defaults, GeneralSettingsController &general,
                                               UpdatesSettingsController &updates, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_general(general), m_updates(updates)
{
    connect(&m_updates, &UpdatesSettingsController::fitRequested, this, &SettingsRootController::fitRequested);
}

int SettingsRootController::selectedTab() const
{
    return m_defaults.read(DefaultsKeys::settingsSelectedTab) == updatesTab ? updatesTab : generalTab;
}

void SettingsRootController::setSelectedTab(int tab)
{
    // Tabs are compared as shown, not as stored: with 7 stored General shows, so choosing 0
    // replaces the 7 but emits nothing.
    const int shownBefore = selectedTab();
    if (m_defaults.stored(DefaultsKeys::settingsSelectedTab) != qint64(tab))
        m_defaults.write(DefaultsKeys::settingsSelectedTab, tab);
    if (selectedTab() == shownBefore)
        return;
    emit selectedTabChanged();
    tabAppeared();
    emit fitRequested();
}

void SettingsRootController::appeared()
{
    tabAppeared();
    emit fitRequested();
}

void SettingsRootController::tabAppeared()
{
    if (selectedTab() == updatesTab)
        m_updates.appeared();
    else
        m_general.appeared();
}

} // namespace tesserine
