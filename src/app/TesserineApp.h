// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "app/SingleInstance.h"

#include <QObject>
#include <chrono>
#include <memory>

class QApplication;
class QQmlEngine;

namespace tesserine {

class AboutWindow;
class AppCommands;
class AppMenus;
class AppTray;
class BoardCommands;
class DesktopShell;
class InstallLocationCheck;
class LicenseAgreementWindow;
class OtherApplications;
class SettingsWindowController;
class SingleInstance;
class TerminationSignals;
class TesserineAppDelegate;
struct AppServices;

// Made before the application object and dropped once it exists. In a Wayland session Qt's
// windows go through XWayland (Qt falls back to Wayland without it): the board is a frameless
// window placed over the whole screen and kept on every desktop, which a compositor does not let a
// native Wayland window do, and the window commands speak EWMH. A platform the user chose with
// QT_QPA_PLATFORM stands, and programs Tesserine opens inherit nothing of the choice.
class WindowSystemChoice {
public:
    WindowSystemChoice();
    ~WindowSystemChoice();
    WindowSystemChoice(const WindowSystemChoice &) = delete;
    WindowSystemChoice &operator=(const WindowSystemChoice &) = delete;

private:
    bool m_chosen = false;
};

// The application's entry: attaches the delegate to the application object, drives its slots
// from the application's signals and runs the main loop.
class TesserineApp : public QObject {
    Q_OBJECT

public:
    // Text recognition of the board's tiles starts after this long without a new frame once the
    // board is up, and at the latest this long after the launch.
    static constexpr std::chrono::milliseconds launchQuietInterval{3000};
    static constexpr std::chrono::milliseconds launchRecognitionDelay{8000};

    explicit TesserineApp(QApplication &application);
    ~TesserineApp() override;

    // Runs until the application quits; the process's exit code. A running instance is handed
    // command instead.
    int exec(InstanceCommand command = InstanceCommand::activate);

    TesserineAppDelegate *appDelegate() const { return m_appDelegate.get(); }

private:
    void finishLaunching();
    void releaseRecognitionWhenIdle();
    void createTray();
    void connectMenusToBoard();

    QApplication &m_application;
    // Destroyed last: a signal during the final writes is held until they are done.
    std::unique_ptr<TerminationSignals> m_terminationSignals;
    std::unique_ptr<InstallLocationCheck> m_installLocation;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<DesktopShell> m_shell;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<TesserineAppDelegate> m_appDelegate;
    std::unique_ptr<SettingsWindowController> m_settings;
    std::unique_ptr<SingleInstance> m_singleInstance;
    std::unique_ptr<BoardFolderLock> m_folderLock;
    std::unique_ptr<BoardCommands> m_commands;
    std::unique_ptr<OtherApplications> m_otherApplications;
    std::unique_ptr<AppMenus> m_menus;
    std::unique_ptr<AppCommands> m_appCommands;
    std::unique_ptr<AboutWindow> m_about;
    std::unique_ptr<LicenseAgreementWindow> m_licenseAgreement;
    std::unique_ptr<AppTray> m_tray;
    Qt::ApplicationState m_lastState = Qt::ApplicationInactive;
};

} // namespace tesserine
