// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "settings/SettingsWindowController.h"

#include "platform/MainScheduler.h"
#include "platform/x11/X11DesktopState.h"
#include "settings/GeneralSettingsController.h"
#include "settings/LoginItem.h"
#include "settings/SettingsLogging.h"
#include "settings/SettingsPlacement.h"
#include "settings/SettingsRootController.h"
#include "settings/SettingsWindow.h"
#include "settings/UpdatesSettingsController.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QtQml/qqmlextensionplugin.h>
#include <cmath>

// Makes the settings window from QML on first use, shows it on a chosen tab and keeps its height
// in step with its content. presentSettings gets the window from ensureWindow, shows it and
// schedules two settlings; each brings the window forward and queues a fit. The root controller's
// fitRequested signal queues fits too, and fitNow does the measuring and resizing. The QML view
// works on the root controller, so the destructor removes view and window while the controllers
// still exist. Deferred calls hold a QPointer and do nothing once this object is gone.
Q_IMPORT_QML_PLUGIN(Tesserine_TilePlugin)
void qml_register_types_Tesserine_Settings();

namespace tesserine {

namespace {

const QUrl rootViewUrl(QStringLiteral("qrc:/Tesserine/Settings/SettingsRootView.qml"));

// Layouts size themselves when polished; the height is wanted now. Inner items first, as the outer
// layouts ask them.
void polishTree(QQuickItem *root)
{
    const QList<QQuickItem *> items = root->findChildren<QQuickItem *>();
    // findChildren lists a parent before its descendants, so the reverse order reaches the
    // descendants first. The root is not in its own list and is polished last.
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        (*it)->ensurePolished();
    root->ensurePolished();
}

int contentHeightOf(QQuickItem *root)
{
    polishTree(root);
    // Rounded up, so that a height of 312.4 becomes 313 and the last row is not cut off.
    return int(std::ceil(root->implicitHeight()));
}

} // namespace

SettingsWindowController::SettingsWindowController(QQmlEngine &engine, SettingsEnvironment environment, QObject *parent)
    : QObject(parent), m_engine(engine), m_environment(environment)
{
    // These three must be set: defaults and updatePreferences are dereferenced just below,
    // scheduler with every deferred call.
    Q_ASSERT(environment.defaults && environment.scheduler && environment.updatePreferences);
    // The environment only points at the login item; m_ownLoginItem owns the one made here. It is
    // declared before m_general, so it is destroyed after the controller that was given a
    // reference to it.
    if (!m_environment.loginItem) {
        m_ownLoginItem = std::make_unique<LoginItem>();
        m_environment.loginItem = m_ownLoginItem.get();
    }
    m_general = std::make_unique<GeneralSettingsController>(*m_environment.loginItem);
    m_updates = std::make_unique<UpdatesSettingsController>(*m_environment.defaults, *m_environment.updatePreferences,
                                                            m_environment.versionCheck);
    m_root = std::make_unique<SettingsRootController>(*m_environment.defaults, *m_general, *m_updates);
    connect(m_root.get(), &SettingsRootController::fitRequested, this, &SettingsWindowController::fitSettingsWindow);
}

SettingsWindowController::~SettingsWindowController()
{
    // Items made by QML go before the window that hosts them.
    delete m_rootView.data();
    m_window.reset();
}

SettingsWindow *SettingsWindowController::window() const
{
    return m_window.get();
}

bool SettingsWindowController::ensureWindow()
{
    // A window alone is not enough: without a view in it the result is false, and presentSettings
    // stops there.
    if (m_window)
        return m_rootView;
    // A function-local static runs the registration once per process, however many controllers are
    // made.
    static const bool registered = [] {
        qml_register_types_Tesserine_Settings();
        return true;
    }();
    Q_UNUSED(registered);
    // The modules' QML lives at the root of the resources, outside Qt's default import paths.
    if (!m_engine.importPathList().contains(QStringLiteral("qrc:/")))
        m_engine.addImportPath(QStringLiteral("qrc:/"));

    m_window = std::make_unique<SettingsWindow>();
    m_window->setTitle(qtTrId("settings.windowTitle"));
    QQmlComponent component(&m_engine, rootViewUrl);
    // Initial properties are set before the component completes, so the view's bindings can use
    // the controller from the start.
    auto *view = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(m_root.get())}}));
    if (!view) {
        qCWarning(lcSettings) << "settings window:" << component.errorString();
        return false;
    }
    // This sets the visual parent only, not the QObject parent; the destructor deletes the view
    // through m_rootView.
    view->setParentItem(m_window->contentItem());
    m_rootView = view;
    QQuickItem *content = m_window->contentItem();
    const auto fill = [view, content] { view->setSize(content->size()); };
    // The view is the context object of both connections, so they end with it and fill never runs
    // on a deleted view.
    connect(content, &QQuickItem::widthChanged, view, fill);
    connect(content, &QQuickItem::heightChanged, view, fill);

    const int height = std::max(SettingsPlacement::minimumContentHeight, contentHeightOf(view));
    // Equal minimum and maximum widths fix the width, while the height may shrink to the minimum
    // but not grow past the content.
    m_window->setMinimumSize(QSize(contentWidth, SettingsPlacement::minimumContentHeight));
    m_window->setMaximumSize(QSize(contentWidth, height));
    m_window->resize(contentWidth, height);
    // The signals report only changes, so one direct call covers a content item that already has
    // its size.
    fill();
    placeOverBoard(m_window.get(), findBoardWindow());

    connect(m_window.get(), &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible)
            m_root->appeared();
    });
    return true;
}

void SettingsWindowController::presentSettings(int tab)
{
    // Set before the window is made or shown, so that the view comes up on the right tab.
    m_root->setSelectedTab(tab);
    // Emitted before the window is raised, so a directly connected slot that shows the board runs
    // first.
    emit activationRequested();
    if (!ensureWindow())
        return;
    if (!m_window->isVisible()) {
        // The window manager reads the desktops of a new window when it maps it.
        showOnAllDesktops(m_window.get());
        m_window->show();
    }
    m_window->raise();
    m_window->requestActivate();

    MainScheduler &scheduler = *m_environment.scheduler;
    QPointer<SettingsWindowController> weak(this);
    const auto settle = [weak] {
        if (weak)
            weak->settleSettingsWindow();
    };
    scheduler.nextTurn(settle);
    scheduler.after(settleDelay, settle);
}

void SettingsWindowController::settleSettingsWindow()
{
    QWindow *window = findSettingsWindow();
    if (!window)
        return;
    bringSettingsForward(window, findBoardWindow());
    // The fit is queued, so it starts from the position that bringSettingsForward has just given
    // the window.
    fitSettingsWindow();
}

void SettingsWindowController::fitSettingsWindow()
{
    QPointer<SettingsWindowController> weak(this);
    // Waiting a turn lets the change that asked for the fit finish before the content is measured.
    m_environment.scheduler->nextTurn([weak] {
        if (weak)
            weak->fitNow();
    });
}

void SettingsWindowController::fitNow()
{
    // The search can also match another window by its title; only the window made here is resized.
    QWindow *window = findSettingsWindow();
    // A hidden window is fitted when it is shown again.
    if (!window || !window->isVisible() || window != m_window.get() || !m_rootView)
        return;
    const int height = contentHeightOf(m_rootView);
    if (height <= 1)
        return;
    const int width = window->width();
    window->setMinimumSize(QSize(width, SettingsPlacement::minimumContentHeight));
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const std::optional<QRect> visible = screen ? std::optional(screen->availableGeometry()) : std::nullopt;
    const QMargins margins = window->frameMargins();
    const std::optional<QRect> fitted =
        SettingsPlacement::fittedFrame(window->frameGeometry(), margins, height, visible);
    if (!fitted)
        return;
    // Set before the geometry, as the old maximum could hold back a taller window. Taking the
    // larger value keeps the maximum from falling below the minimum.
    window->setMaximumSize(QSize(width, std::max(height, SettingsPlacement::minimumContentHeight)));
    // setGeometry takes the client area: a 488 by 634 frame with margins of 4 left, right and
    // bottom and 30 top leaves 480 by 600.
    window->setGeometry(fitted->marginsRemoved(margins));
    if (visible) {
        const QPoint origin = SettingsPlacement::clampedOrigin(*fitted, *visible, SettingsPlacement::screenMargin);
        if (origin != fitted->topLeft())
            window->setPosition(origin + QPoint(margins.left(), margins.top()));
    }
    // Raised without requestActivate, so a fit does not ask for the keyboard.
    window->raise();
}

} // namespace tesserine
