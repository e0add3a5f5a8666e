// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <memory>

class QQmlEngine;

namespace tesserine {

class GeneralSettingsController;
class LoginItem;
class MainScheduler;
class SettingsRootController;
class SettingsWindow;
class UpdatePreferences;
class UpdatesSettingsController;
class UserDefaults;
class VersionCheckService;

// What the settings window works with. A missing login item means the user's own autostart entry;
// a missing version check leaves the check button without effect.
struct SettingsEnvironment {
    UserDefaults *defaults = nullptr;
    MainScheduler *scheduler = nullptr;
    UpdatePreferences *updatePreferences = nullptr;
    VersionCheckService *versionCheck = nullptr;
    LoginItem *loginItem = nullptr;
};

// The one settings window of the process: made on first use and kept, shown on a tab over the
// board, and kept as tall as its content.
class SettingsWindowController : public QObject {
    Q_OBJECT

public:
    static constexpr int contentWidth = 480;
    // The second settling, once the window manager has framed and placed a new window.
    static constexpr double settleDelay = 0.25;

    SettingsWindowController(QQmlEngine &engine, SettingsEnvironment environment, QObject *parent = nullptr);
    ~SettingsWindowController() override;

    // None before the first presentSettings.
    SettingsWindow *window() const;
    // The view's root item inside the window; none before the window exists.
    QQuickItem *rootView() const { return m_rootView; }
    SettingsRootController &root() const { return *m_root; }
    GeneralSettingsController &general() const { return *m_general; }
    UpdatesSettingsController &updates() const { return *m_updates; }

public slots:
    // Stores tab (0 General, 1 Updates) as the one shown, shows the window and brings it forward over
    // the board, on the next turn and again settleDelay later.
    void presentSettings(int tab);
    // Finds the window and, when there is one, brings it forward and fits it on the next turn.
    void settleSettingsWindow();
    // On the next turn: the window's height follows its content's, top edge kept.
    void fitSettingsWindow();

signals:
    // The application is to come forward (a hidden one shows its board again).
    void activationRequested();

private:
    bool ensureWindow();
    void fitNow();

    QQmlEngine &m_engine;
    SettingsEnvironment m_environment;
    std::unique_ptr<LoginItem> m_ownLoginItem;
    std::unique_ptr<GeneralSettingsController> m_general;
    std::unique_ptr<UpdatesSettingsController> m_updates;
    std::unique_ptr<SettingsRootController> m_root;
    std::unique_ptr<SettingsWindow> m_window;
    QPointer<QQuickItem> m_rootView;
};

} // namespace tesserine
