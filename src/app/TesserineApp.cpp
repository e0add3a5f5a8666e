// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/TesserineApp.h"

#include "app/AppCommands.h"
#include "app/AppLogging.h"
#include "app/AppMenus.h"
#include "app/AppTray.h"
#include "app/BoardCommands.h"
#include "app/DesktopShell.h"
#include "app/LaunchSteps.h"
#include "app/OtherApplications.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "app/TesserineAppDelegate.h"
#include "aux_windows/AboutWindow.h"
#include "aux_windows/LicenseAgreementWindow.h"
#include "aux_windows/RatingPrompt.h"
#include "board/capture/CaptureQueue.h"
#include "board/capture/CopyBack.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardPreferences.h"
#include "board/storage/BoardSaveQueue.h"
#include "board/storage/BoardStorage.h"
#include "board/storage/ThumbnailStore.h"
#include "board_window/BoardWindow.h"
#include "board_window/BoardWindowController.h"
#include "platform/Clock.h"
#include "platform/FileUserDefaults.h"
#include "platform/Localization.h"
#include "platform/MainScheduler.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "platform/wayland/WaylandPasteboard.h"
#include "platform/wayland/WaylandWorkspace.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Workspace.h"
#include "settings/SettingsWindowController.h"
#include "tile/recognition/TextRecognitionService.h"
#include "updates/UpdatePreferences.h"
#include "updates/VersionCheckService.h"
#include "updates/window/VersionCheckWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

namespace tesserine {

// The real services the board works with, made only once Tesserine is known to be installed.
struct AppServices {
    QtMainScheduler scheduler;
    SystemClock clock;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<Pasteboard> pasteboard;
    std::unique_ptr<Workspace> workspace;
    QtCaptureQueue captureQueue;
    // Outlives the model, and writes what is still queued when it goes.
    BoardSaveQueue saveQueue;
    std::unique_ptr<BoardPreferences> preferences;
    std::unique_ptr<UpdatePreferences> updatePreferences;
    std::unique_ptr<VersionCheckWindows> versionCheckWindows;
    std::unique_ptr<VersionCheckService> versionCheck;
    std::unique_ptr<RatingPrompt> ratingPrompt;
    QString boardDirectory;
    QString thumbnailDirectory;

    ~AppServices()
    {
        if (ratingPrompt)
            setCopyBackPromptHook({});
        if (versionCheck)
            VersionCheckService::installShared(nullptr);
        if (updatePreferences)
            UpdatePreferences::installShared(nullptr);
        if (preferences)
            BoardPreferences::installShared(nullptr);
    }

    BoardEnvironment environment()
    {
        BoardEnvironment environment;
        environment.pasteboard = pasteboard.get();
        environment.workspace = workspace.get();
        environment.defaults = defaults.get();
        environment.scheduler = &scheduler;
        environment.clock = &clock;
        environment.preferences = preferences.get();
        environment.captureQueue = &captureQueue;
        environment.saveQueue = &saveQueue;
        environment.boardDirectory = boardDirectory;
        environment.thumbnailDirectory = thumbnailDirectory;
        return environment;
    }
};

namespace {

// The version check with its windows, and the rating prompt that a copy back may schedule.
void makeVersionCheck(AppServices &services, QQmlEngine &engine)
{
    services.updatePreferences = std::make_unique<UpdatePreferences>(*services.defaults);
    UpdatePreferences::installShared(services.updatePreferences.get());
    services.versionCheckWindows = std::make_unique<VersionCheckWindows>(engine);
    VersionCheckEnvironment check;
    check.defaults = services.defaults.get();
    check.clock = &services.clock;
    check.presenter = services.versionCheckWindows.get();
    services.versionCheck = std::make_unique<VersionCheckService>(check);
    VersionCheckService::installShared(services.versionCheck.get());

    RatingPromptEnvironment prompt;
    prompt.defaults = services.defaults.get();
    prompt.clock = &services.clock;
    prompt.scheduler = &services.scheduler;
    VersionCheckService *service = services.versionCheck.get();
    prompt.fetchOffer = [service](std::function<void(std::optional<VersionCheckOffer>)> done) {
        service->fetchOffer(std::move(done));
    };
    services.ratingPrompt = std::make_unique<RatingPrompt>(prompt);
    RatingPrompt *rating = services.ratingPrompt.get();
    setCopyBackPromptHook([rating] { rating->schedulePrompt(); });
}

bool isWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// In a Wayland session the compositor's clipboard is read natively where it offers data-control;
// elsewhere (GNOME's Wayland, X11) the X11 pasteboard sees the X clipboard, which XWayland mirrors.
std::unique_ptr<Pasteboard> makePasteboard()
{
    if (isWaylandSession()) {
        auto wayland = std::make_unique<WaylandPasteboard>();
        if (wayland->isConnected()) {
            qCInfo(lcApp) << "clipboard: Wayland," << wayland->protocolName();
            return wayland;
        }
    }
    qCInfo(lcApp) << "clipboard: X11";
    return std::make_unique<X11Pasteboard>();
}

// The frontmost application natively where the compositor lists its toplevels (wlroots'
// foreign-toplevel); elsewhere the X11 active window, which knows only XWayland's windows.
std::unique_ptr<Workspace> makeWorkspace()
{
    if (isWaylandSession()) {
        auto wayland = std::make_unique<WaylandWorkspace>();
        if (wayland->isConnected()) {
            qCInfo(lcApp) << "workspace: Wayland foreign-toplevel";
            return wayland;
        }
    }
    qCInfo(lcApp) << "workspace: X11";
    return std::make_unique<X11Workspace>();
}

std::unique_ptr<AppServices> makeServices(QQmlEngine &engine)
{
    auto services = std::make_unique<AppServices>();
    services->defaults = std::make_unique<FileUserDefaults>();
    services->preferences = std::make_unique<BoardPreferences>(*services->defaults);
    BoardPreferences::installShared(services->preferences.get());
    makeVersionCheck(*services, engine);
    services->pasteboard = makePasteboard();
    services->workspace = makeWorkspace();
    services->boardDirectory = defaultBoardDirectory();
    services->thumbnailDirectory = defaultThumbnailDirectory();
    return services;
}

} // namespace

WindowSystemChoice::WindowSystemChoice()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !isWaylandSession())
        return;
    qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    m_chosen = true;
}

WindowSystemChoice::~WindowSystemChoice()
{
    if (m_chosen)
        qunsetenv("QT_QPA_PLATFORM");
}

TesserineApp::TesserineApp(QApplication &application)
    : m_application(application), m_installLocation(std::make_unique<InstallLocationCheck>()),
      m_shell(std::make_unique<DesktopShell>()), m_engine(std::make_unique<QQmlEngine>())
{
    logLaunchStep("application object");
    installTranslations(application);
    // Before any view loads its controls: the settings' pickers and switches are drawn for Fusion,
    // which follows the desktop's palette.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    // Nothing is read or made before the install location is known to be right.
    BoardEnvironment environment;
    if (m_installLocation->isInApplicationsFolder()) {
        m_services = makeServices(*m_engine);
        environment = m_services->environment();
    }
    m_appDelegate = std::make_unique<TesserineAppDelegate>(environment, *m_shell, *m_installLocation, m_engine.get());
    if (m_services) {
        SettingsEnvironment settings;
        settings.defaults = m_services->defaults.get();
        settings.scheduler = &m_services->scheduler;
        settings.updatePreferences = m_services->updatePreferences.get();
        settings.versionCheck = m_services->versionCheck.get();
        m_settings = std::make_unique<SettingsWindowController>(*m_engine, settings);
        m_appDelegate->attachSettings(*m_settings);
    }
    logLaunchStep("services");
}

TesserineApp::~TesserineApp()
{
    m_commands.reset();
    m_tray.reset();
    m_appCommands.reset();
    m_menus.reset();
    m_appDelegate.reset();
    // The settings, About, licence and update windows were made by the engine: they go first.
    m_settings.reset();
    m_about.reset();
    m_licenseAgreement.reset();
    m_services.reset();
    m_engine.reset();
}

int TesserineApp::exec(InstanceCommand command)
{
    TesserineAppDelegate &delegate = *m_appDelegate;
    delegate.applicationWillFinishLaunching();
    if (delegate.isTerminating())
        return 1;

    m_singleInstance = std::make_unique<SingleInstance>();
    if (m_singleInstance->claim(command) == SingleInstance::Claim::forwarded)
        return 0;
    // Another session's instance is not reached over this bus, but must not share the folder.
    if (m_services)
        m_folderLock = std::make_unique<BoardFolderLock>(m_services->boardDirectory);
    if (m_folderLock && m_folderLock->state() == BoardFolderLock::State::heldElsewhere) {
        showAlreadyRunningAlert();
        return 1;
    }
    m_commands = std::make_unique<BoardCommands>(delegate, *m_shell);
    // The launch's own command first; a second launch's activation takes its turn with the actions.
    m_commands->perform(command);
    connect(m_singleInstance.get(), &SingleInstance::activationRequested, m_commands.get(),
            [this] { m_commands->perform(InstanceCommand::activate); });
    connect(m_singleInstance.get(), &SingleInstance::commandRequested, m_commands.get(), &BoardCommands::perform);

    QApplication::setQuitOnLastWindowClosed(delegate.applicationShouldTerminateAfterLastWindowClosed());
    // A session ending or `kill` quits as Quit does, so nothing the board holds is lost.
    m_terminationSignals = std::make_unique<TerminationSignals>();
    connect(m_terminationSignals.get(), &TerminationSignals::terminationRequested, &m_application,
            &QCoreApplication::quit);
    connect(&m_application, &QCoreApplication::aboutToQuit, &delegate, &TesserineAppDelegate::applicationWillTerminate);
    connect(&m_application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        const Qt::ApplicationState last = std::exchange(m_lastState, state);
        if (state == Qt::ApplicationActive && last != Qt::ApplicationActive) {
            m_appDelegate->applicationDidBecomeActive();
            m_commands->applicationBecameActive();
        } else if (state != Qt::ApplicationActive && last == Qt::ApplicationActive)
            m_appDelegate->applicationWillResignActive();
    });

    m_otherApplications = std::make_unique<OtherApplications>();
    m_menus = std::make_unique<AppMenus>(*m_shell, *m_otherApplications);
    m_appCommands = std::make_unique<AppCommands>();
    installAppCommands(*m_menus, *m_appCommands);
    m_about = std::make_unique<AboutWindow>(*m_engine);
    m_licenseAgreement = std::make_unique<LicenseAgreementWindow>(*m_engine);
    connect(m_appCommands.get(), &AppCommands::aboutRequested, m_about.get(), &AboutWindow::showAboutWindow);
    connect(m_appCommands.get(), &AppCommands::licenseAgreementRequested, m_licenseAgreement.get(),
            &LicenseAgreementWindow::showLicenseAgreementWindow);
    connect(m_appCommands.get(), &AppCommands::settingsRequested, &delegate, &TesserineAppDelegate::presentSettings);
    connect(m_appCommands.get(), &AppCommands::checkForUpdatesRequested, this, [] {
        if (VersionCheckService *service = VersionCheckService::shared())
            service->checkForUpdates(true);
    });
    connect(m_menus.get(), &AppMenus::showBoardRequested, &delegate, &TesserineAppDelegate::handleActivationRequest);
    connect(m_menus.get(), &AppMenus::quitRequested, &m_application, &QCoreApplication::quit, Qt::QueuedConnection);
    // The tiles' views ask for their text as they appear; none of it runs until the launch is over.
    TextRecognitionService::shared().hold();
    QTimer::singleShot(0, this, &TesserineApp::finishLaunching);
    const int code = QApplication::exec();
    if (m_services) {
        // Durable before anything else may hold up the end.
        m_services->saveQueue.flush();
        // A tile copied back is served by this process: a running clipboard manager keeps it.
        // Not when asked to terminate: whoever asked is not kept waiting for the manager.
        auto *x11 = dynamic_cast<X11Pasteboard *>(m_services->pasteboard.get());
        if (x11 && !m_terminationSignals->received())
            x11->handOffToClipboardManager();
    }
    return code;
}

void TesserineApp::finishLaunching()
{
    logLaunchStep("event loop");
    m_appDelegate->setShowsBoardAtLaunch(m_commands->launchShowsBoard());
    m_appDelegate->applicationDidFinishLaunching();
    m_commands->launchFinished();
    logLaunchStep("board shown");
    if (!m_appDelegate->board()) {
        TextRecognitionService::shared().release();
        return;
    }
    releaseRecognitionWhenIdle();
    connectMenusToBoard();
    if (lcLaunch().isInfoEnabled()) {
        // Runs on the render thread, right after the swap.
        connect(
            m_appDelegate->board()->window(), &QQuickWindow::frameSwapped, this,
            [] {
                QElapsedTimer clock;
                clock.start();
                qCInfo(lcLaunch, "first frame at %lld ms", clock.msecsSinceReference());
            },
            Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
    }
    // The tray icon plays no part in the first frame: it docks once the board is on screen, or
    // after a second should no frame come.
    connect(m_appDelegate->board()->window(), &QQuickWindow::frameSwapped, this, &TesserineApp::createTray,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(1000, this, &TesserineApp::createTray);
}

// Text recognition of the tiles on the board waits until the board has drawn its first frame and
// then nothing for launchQuietInterval (its arrival animations are over), or launchRecognitionDelay
// at most, so that a board of screenshots comes up without competing for the cores.
void TesserineApp::releaseRecognitionWhenIdle()
{
    auto *quiet = new QTimer(this);
    quiet->setSingleShot(true);
    quiet->setInterval(launchQuietInterval);
    const auto release = [quiet] {
        TextRecognitionService::shared().release();
        quiet->deleteLater();
    };
    connect(quiet, &QTimer::timeout, this, release);
    QQuickWindow *window = m_appDelegate->board()->window();
    connect(window, &QQuickWindow::frameSwapped, quiet, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    QTimer::singleShot(launchRecognitionDelay, quiet, release);
}

void TesserineApp::createTray()
{
    if (m_tray)
        return;
    m_tray = std::make_unique<AppTray>(m_menus->mainMenu());
    connect(m_tray.get(), &AppTray::showBoardRequested, m_appDelegate.get(),
            &TesserineAppDelegate::handleActivationRequest);
    logLaunchStep("tray");
}

// The menus reach the board once it exists: its right-click shows them, their settings item goes
// the way of the board's settings button, and their shortcuts work in every window.
void TesserineApp::connectMenusToBoard()
{
    BoardWindowController *board = m_appDelegate->board();
    connect(board, &BoardWindowController::contextMenuRequested, m_menus.get(), &AppMenus::popup);
    connect(m_appCommands.get(), &AppCommands::settingsRequested, board, &BoardWindowController::settingsRequested);
    m_menus->installShortcuts();
}

} // namespace tesserine
