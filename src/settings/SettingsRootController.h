// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "settings/GeneralSettingsController.h"
#include "settings/UpdatesSettingsController.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tesserine {

class UserDefaults;

// The settings window's two tabs and which one is shown: the stored "settingsSelectedTab", so the
// tab shown last is shown next time, also after a relaunch.
class SettingsRootController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings window")
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(tesserine::GeneralSettingsController *general READ general CONSTANT)
    Q_PROPERTY(tesserine::UpdatesSettingsController *updates READ updates CONSTANT)

public:
    static constexpr int generalTab = 0;
    static constexpr int updatesTab = 1;

    SettingsRootController(UserDefaults &defaults, GeneralSettingsController &general,
                           UpdatesSettingsController &updates, QObject *parent = nullptr);

    // The tab shown: Updates for a stored 1, General for anything else.
    int selectedTab() const;
    // Stores tab; a change shows the other tab, which then appears.
    void setSelectedTab(int tab);

    GeneralSettingsController *general() const { return &m_general; }
    UpdatesSettingsController *updates() const { return &m_updates; }

    // The window was shown: the shown tab appears.
    void appeared();

signals:
    void selectedTabChanged();
    // The content's height may have changed.
    void fitRequested();

private:
    void tabAppeared();

    UserDefaults &m_defaults;
    GeneralSettingsController &m_general;
    UpdatesSettingsController &m_updates;
};

} // namespace tesserine
