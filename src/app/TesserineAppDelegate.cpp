// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/TesserineAppDelegate.h"

#include "app/InstallLocation.h"
#include "app/LaunchSteps.h"
#include "app/MenuDecoration.h"
#include "aux_windows/RatingPrompt.h"
#include "board/capture/PasteboardWatcher.h"
#include "board/model/BoardOperations.h"
#include "board/storage/BoardStorage.h"
#include "board/storage/ThumbnailStore.h"
#include "board_window/ApplicationShell.h"
#include "board_window/BoardViewController.h"
#include "board_window/BoardWindow.h"
#include "board_window/BoardWindowController.h"
#include "platform/MainScheduler.h"
#include "platform/ProcessState.h"
#include "settings/SettingsWindowController.h"
#include "updates/VersionCheckService.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace tesserine {

namespace {

// Moves on with every activation change; only the latest activation's grace ends the flag.
qint64 activationGeneration = 0;

} // namespace

bool InstallLocationCheck::isInApplicationsFolder() const
{
    return tesserine::isInApplicationsFolder();
}

void InstallLocationCheck::showNotInApplicationsAlert()
{
    tesserine::showNotInApplicationsAlert();
}

TesserineAppDelegate::TesserineAppDelegate(BoardEnvironment environment, ApplicationShell &shell,
                                           InstallLocationCheck &location, QQmlEngine *engine, QObject *parent)
    : QObject(parent), m_model(std::make_unique<BoardModel>(std::move(environment))), m_shell(shell),
      m_location(location), m_engine(engine)
{
    // Subscribes the model to the preferences it follows (the tile limit).
    attachBoardOperations(*m_model);
    connect(&m_shell, &ApplicationShell::willHide, this, &TesserineAppDelegate::applicationWillHide);
}

TesserineAppDelegate::~TesserineAppDelegate()
{
    m_screenObserver.reset();
    m_board.reset();
}

bool TesserineAppDelegate::checkLocation()
{
    if (!m_locationChecked) {
        m_inApplicationsFolder = m_location.isInApplicationsFolder();
        m_locationChecked = true;
    }
    return m_inApplicationsFolder;
}

void TesserineAppDelegate::applicationWillFinishLaunching()
{
    if (checkLocation())
        return;
    m_location.showNotInApplicationsAlert();
    m_terminating = true;
    // Quits once the event loop runs; a caller that has not started it yet checks isTerminating.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

// The launch order.
void TesserineAppDelegate::applicationDidFinishLaunching()
{
    // Outside an Applications folder termination is already under way: touch nothing.
    if (!checkLocation() || m_terminating)
        return;
    if (m_model->environment().defaults && m_model->environment().clock)
        recordFirstLaunch(*m_model->environment().defaults, *m_model->environment().clock);
    loadBoard(*m_model);
    removeStaleThumbnails(*m_model);
    // After loading, so that the first poll already sees the restored board.
    startWatching(*m_model);
    logLaunchStep("board loaded");
    showBoardWindow();
    // The settings window needs no hidden opener window: Qt shows it directly, on first use.
    if (m_showsBoardAtLaunch)
        m_shell.activate(m_board->window());
    keepSettingsAboveBoard();
    observeScreens();
    startUpdateCheckIfEnabled();
    decorateMenus();
}

void TesserineAppDelegate::showBoardWindow()
{
    m_board = std::make_unique<BoardWindowController>(*m_model, m_shell, m_engine);
    connect(m_board.get(), &BoardWindowController::settingsRequested, this, &TesserineAppDelegate::presentSettings);
    logLaunchStep("board window");
    if (m_engine)
        installBoardView(*m_board, *m_model, *m_engine);
    logLaunchStep("board view");
    if (m_showsBoardAtLaunch)
        m_board->showBoard(true);
}

void TesserineAppDelegate::attachSettings(SettingsWindowController &settings)
{
    m_settings = &settings;
    connect(&settings, &SettingsWindowController::activationRequested, this,
            &TesserineAppDelegate::activateForSettings);
}

void TesserineAppDelegate::presentSettings(int tab)
{
    if (m_settings)
        m_settings->presentSettings(tab);
}

void TesserineAppDelegate::activateForSettings()
{
    if (m_shell.isHidden())
        applicationDidUnhide();
}

void TesserineAppDelegate::keepSettingsAboveBoard()
{
    if (QWindow *settings = m_shell.findSettingsWindow(); settings && settings->isVisible())
        m_shell.bringSettingsForward(settings, m_board->window());
}

void TesserineAppDelegate::observeScreens()
{
    m_screenObserver = std::make_unique<QObject>();
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    QObject *context = m_screenObserver.get();
    connect(app, &QGuiApplication::screenAdded, context, [this](QScreen *screen) {
        observeScreen(screen);
        scheduleRefit();
    });
    connect(app, &QGuiApplication::screenRemoved, context, [this](QScreen *) { scheduleRefit(); });
    connect(app, &QGuiApplication::primaryScreenChanged, context, [this](QScreen *) { scheduleRefit(); });
    for (QScreen *screen : QGuiApplication::screens())
        observeScreen(screen);
}

void TesserineAppDelegate::observeScreen(QScreen *screen)
{
    QObject *context = m_screenObserver.get();
    connect(screen, &QScreen::geometryChanged, context, [this] { scheduleRefit(); });
    connect(screen, &QScreen::availableGeometryChanged, context, [this] { scheduleRefit(); });
}

void TesserineAppDelegate::scheduleRefit()
{
    MainScheduler *scheduler = m_model->environment().scheduler;
    if (!scheduler)
        return;
    // Qt finishes its own screen bookkeeping first (windows move off a removed screen).
    QPointer<TesserineAppDelegate> weak(this);
    scheduler->nextTurn([weak] {
        if (weak && weak->m_board)
            weak->m_board->refitToScreen();
    });
}

void TesserineAppDelegate::applicationWillTerminate()
{
    endEditing(*m_model);
}

void TesserineAppDelegate::applicationWillHide()
{
    endEditing(*m_model);
}

void TesserineAppDelegate::applicationWillResignActive()
{
    ++activationGeneration;
    activationClickPending = true;
}

void TesserineAppDelegate::applicationDidBecomeActive()
{
    MainScheduler *scheduler = m_model->environment().scheduler;
    if (!scheduler) {
        activationClickPending = false;
        return;
    }
    // Still set while the click that activated the application is being delivered. The window
    // manager gives the focus first and replays the click after it, often in a later turn of the
    // event loop, so the flag stays a moment longer than one turn.
    const qint64 generation = ++activationGeneration;
    scheduler->after(activationClickGrace, [generation] {
        if (activationGeneration == generation)
            activationClickPending = false;
    });
}

void TesserineAppDelegate::applicationDidUnhide()
{
    if (m_board)
        m_board->showBoard(true);
}

bool TesserineAppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    Q_UNUSED(hasVisibleWindows);
    if (m_board)
        m_board->showBoard(true);
    return true;
}

bool TesserineAppDelegate::applicationShouldTerminateAfterLastWindowClosed()
{
    return false;
}

void TesserineAppDelegate::handleActivationRequest()
{
    if (m_shell.isHidden()) {
        applicationDidUnhide();
        return;
    }
    const bool hasVisibleWindows = m_board && m_board->window()->isVisible();
    applicationShouldHandleReopen(hasVisibleWindows);
}

} // namespace tesserine
