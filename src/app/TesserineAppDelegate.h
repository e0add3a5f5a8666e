// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/BoardModel.h"

#include <QObject>
#include <memory>

class QQmlEngine;
class QScreen;

namespace tesserine {

class ApplicationShell;
class BoardWindowController;
class SettingsWindowController;

// Whether Tesserine runs from where it must be installed, and the alert telling the user it does
// not. The desktop's answer by default; virtual so that tests can stand in.
class InstallLocationCheck {
public:
    virtual ~InstallLocationCheck() = default;
    virtual bool isInApplicationsFolder() const;
    // Returns once the user dismissed it.
    virtual void showNotInApplicationsAlert();
};

// The application delegate: owns the one board model and the board window's controller for the
// whole process, runs the launch order and reacts to activation, hiding, reopening and quitting.
// Its slots are driven by the application's signals (see TesserineApp).
class TesserineAppDelegate : public QObject {
    Q_OBJECT

public:
    // How long after activation a click still counts as the one that activated the application.
    // The window manager replays that click a millisecond or two after it gives the focus; a
    // click meant for the board after a keyboard or tray activation comes far later.
    static constexpr double activationClickGrace = 0.05;

    TesserineAppDelegate(BoardEnvironment environment, ApplicationShell &shell, InstallLocationCheck &location,
                         QQmlEngine *engine = nullptr, QObject *parent = nullptr);
    ~TesserineAppDelegate() override;

    BoardModel &model() { return *m_model; }
    BoardWindowController *board() const { return m_board.get(); }
    // The settings window the board's settings button and presentSettings open. Set once, before
    // launch finishes; it must outlive the delegate.
    void attachSettings(SettingsWindowController &settings);
    SettingsWindowController *settings() const { return m_settings; }
    // True once the install-location check failed; the application must end without running.
    bool isTerminating() const { return m_terminating; }
    // A launch that is to end hidden (`--hide`, or a start made for the bus's call) makes the board
    // without showing it: showing and at once hiding a window that the window manager has yet to map
    // can leave it unmapped when the next command shows it again. Set before launch finishes.
    void setShowsBoardAtLaunch(bool shows) { m_showsBoardAtLaunch = shows; }

public slots:
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    void applicationWillHide();
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidUnhide();
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    bool applicationShouldTerminateAfterLastWindowClosed();

    // A second launch or the tray icon: what a click on the application's icon means.
    void handleActivationRequest();

    // Shows the settings window on tab (0 General, 1 Updates) over the board; what the menus'
    // Settings item and the board's settings button call. Does nothing without attached settings.
    void presentSettings(int tab);

private:
    // Makes the board window with its view and, unless the launch is to end hidden, shows it over
    // the screen under the pointer.
    void showBoardWindow();
    void keepSettingsAboveBoard();
    // The settings window activates the application: a hidden one comes back with its board.
    void activateForSettings();
    void observeScreens();
    void observeScreen(QScreen *screen);
    void scheduleRefit();

    std::unique_ptr<BoardModel> m_model;
    std::unique_ptr<BoardWindowController> m_board;
    // Owns every screen connection; gone, they are gone.
    std::unique_ptr<QObject> m_screenObserver;
    ApplicationShell &m_shell;
    InstallLocationCheck &m_location;
    QQmlEngine *m_engine = nullptr;
    SettingsWindowController *m_settings = nullptr;
    bool m_terminating = false;
    bool m_showsBoardAtLaunch = true;
    bool m_locationChecked = false;
    bool m_inApplicationsFolder = false;
    bool checkLocation();
};

} // namespace tesserine
