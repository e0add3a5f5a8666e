#pragma once

#include "board/model/BoardModel.h"

#include <QObject>
#include <memory>

class QQmlEngine;
class QScreen;

namespace tesserine {

class ApplicationShell;
class BoardWindowController;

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
    TesserineAppDelegate(BoardEnvironment environment, ApplicationShell &shell, InstallLocationCheck &location,
                         QQmlEngine *engine = nullptr, QObject *parent = nullptr);
    ~TesserineAppDelegate() override;

    BoardModel &model() { return *m_model; }
    BoardWindowController *board() const { return m_board.get(); }
    // True once the install-location check failed; the application must end without running.
    bool isTerminating() const { return m_terminating; }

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

private:
    // Makes the board window with its view and shows it over the screen under the pointer.
    void showBoardWindow();
    void keepSettingsAboveBoard();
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
    bool m_terminating = false;
    bool m_locationChecked = false;
    bool m_inApplicationsFolder = false;
    bool checkLocation();
};

} // namespace tesserine
