// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board_window/BoardWindowController.h"

#include "board/geometry/BoardPlacement.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board_window/ApplicationShell.h"
#include "board_window/BoardFrame.h"
#include "board_window/BoardRootView.h"
#include "board_window/BoardWindow.h"
#include "board_window/BoardWindowLogging.h"
#include "platform/MainScheduler.h"
#include "platform/ProcessState.h"
#include "platform/UserDefaults.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>

namespace tesserine {

namespace {

// Owns the board window and decides where it appears, when it fades and hides, and what a click on
// the empty board does. Two counters keep delayed work in order: the window's fade generation and
// the shared hideRequestGeneration. Showing the board advances both, so callbacks scheduled
// earlier find their number outdated and do nothing. Sizes reported by the root view, the board
// view and the placement code all meet in updateBoardSize, which updates the model.
const QRect fallbackFrame(0, 0, 1280, 800);
const QUrl surfaceUrl(QStringLiteral("qrc:/Tesserine/BoardWindow/BoardSurface.qml"));

QEasingCurve easeInEaseOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

BoardWindowController::BoardWindowController(BoardModel &model, ApplicationShell &shell, QQmlEngine *engine,
                                             QObject *parent)
    : QObject(parent), m_window(std::make_unique<BoardWindow>(shell)), m_model(model), m_shell(shell)
{
    QScreen *primary = QGuiApplication::primaryScreen();
    m_window->setGeometry(primary ? primary->availableGeometry() : fallbackFrame);

    m_rootView = new BoardRootView(m_window->contentItem());
    m_rootView->setScheduler(model.environment().scheduler);
    QQuickItem *content = m_window->contentItem();
    // An item does not follow its parent's size by itself, so the root view is resized on each
    // change of width or height, and once now for the current size.
    const auto fill = [this, content] { m_rootView->setSize(content->size()); };
    connect(content, &QQuickItem::widthChanged, m_rootView, fill);
    connect(content, &QQuickItem::heightChanged, m_rootView, fill);
    fill();

    connect(m_window.get(), &BoardWindow::backgroundClicked, this, &BoardWindowController::handleBackgroundClick);
    connect(m_window.get(), &BoardWindow::contextMenuRequested, this,
            [this](QPointF point) { emit contextMenuRequested(m_window->mapToGlobal(point.toPoint())); });
    connect(m_rootView, &BoardRootView::backgroundClicked, this, &BoardWindowController::handleBackgroundClick);
    connect(m_rootView, &BoardRootView::frameChanged, this, &BoardWindowController::updateBoardSize);
    // Saved once the resize is over, not at each step, while frameChanged keeps the model up to
    // date in between.
    connect(m_rootView, &BoardRootView::resizeEnded, this, &BoardWindowController::saveFrame);

    // Without an engine there is no surface, and boardViewSlot falls back to the root view.
    if (engine)
        buildSurface(*engine);

    m_fadeAnimation = new QPropertyAnimation(m_window.get(), "opacity", this);
    m_fadeAnimation->setDuration(static_cast<int>(fadeDuration * 1000));
    m_fadeAnimation->setEasingCurve(easeInEaseOut());

    // Installed on the application, so eventFilter sees a key press before the object it is meant
    // for.
    QGuiApplication::instance()->installEventFilter(this);

    // Creates the native window without showing it, so the shell configures a window that already
    // has a platform handle.
    m_window->create();
    m_shell.configureBoardWindow(m_window.get());
}

BoardWindowController::~BoardWindowController()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    // Items made by QML go before the window that hosts them.
    delete m_surface.data();
}

void BoardWindowController::buildSurface(QQmlEngine &engine)
{
    QQmlComponent component(&engine, surfaceUrl);
    // Creation is split so that the item gets its visual parent before completeCreate runs its
    // completion handlers. A component that failed to load gives null here and ends in the warning
    // below.
    QObject *object = component.beginCreate(engine.rootContext());
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        qCWarning(lcQml, "board surface: %s", qPrintable(component.errorString()));
        delete object;
        return;
    }
    item->setParentItem(m_rootView);
    component.completeCreate();
    // The visual parent does not own the item, so the destructor deletes the surface through this
    // pointer.
    m_surface = item;
}

QQuickItem *BoardWindowController::boardViewSlot() const
{
    if (m_surface) {
        if (auto *slot = m_surface->findChild<QQuickItem *>(QStringLiteral("boardViewSlot")))
            return slot;
    }
    return m_rootView;
}

void BoardWindowController::showBoard(bool activate)
{
    // Cancels a hide waiting after a copy; the next line does the same for a fade already running.
    ++hideRequestGeneration;
    m_window->nextFadeGeneration();
    m_window->setFadingOut(false);
    // Stopped before the opacity is set, as a running animation would overwrite the value at its
    // next step.
    m_fadeAnimation->stop();
    m_window->setOpacity(1.0);

    const QPoint cursor = m_shell.cursorPosition();
    QScreen *screen = nullptr;
    for (QScreen *candidate : QGuiApplication::screens()) {
        // Uses the full geometry, so a pointer resting on a panel or dock still selects that
        // screen. The available area is used only for placing the window.
        if (candidate->geometry().contains(cursor)) {
            screen = candidate;
            break;
        }
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;

    std::optional<QRect> saved;
    if (const UserDefaults *defaults = m_model.environment().defaults)
        saved = savedBoardFrame(*defaults, frameDefaultsKey);
    if (m_window->screen() != screen)
        m_window->setScreen(screen);
    m_window->setGeometry(showFrame(saved, screen->availableGeometry()));
    qCDebug(lcBoardWindow) << "showing the board at" << m_window->geometry() << "on" << screen->name()
                           << "; saved frame" << saved.value_or(QRect());
    // Reported directly instead of waiting for the items to be resized. A later report of the same
    // size is ignored.
    updateBoardSize(m_window->width(), m_window->height());

    if (activate) {
        m_shell.unhideApplication();
        m_shell.activate(m_window.get());
        if (QWindow *settings = m_shell.findSettingsWindow(); settings && settings->isVisible())
            m_shell.bringSettingsForward(settings, m_window.get());
    }
}

void BoardWindowController::fadeOutBoard()
{
    if (m_shell.isHidden())
        return;
    const qint64 generation = m_window->nextFadeGeneration();
    m_window->setFadingOut(true);
    m_fadeAnimation->stop();
    // Starts from the current opacity, so a fade begun while another stands at 0.4 continues from
    // there without a jump.
    m_fadeAnimation->setStartValue(m_window->opacity());
    m_fadeAnimation->setEndValue(0.0);
    m_fadeAnimation->start();

    MainScheduler *scheduler = m_model.environment().scheduler;
    QPointer<BoardWindowController> weak(this);
    scheduler->after(fadeDuration, [weak, generation] {
        // If two fades start in a row with generations 5 and 6, the first callback finds 6 and
        // returns, so only the second one hides the application.
        if (!weak || !weak->m_window || weak->m_window->fadeGeneration() != generation)
            return;
        weak->m_window->setFadingOut(false);
        weak->m_shell.hideApplication();
        // Back at full strength, so the next show is immediate.
        weak->m_fadeAnimation->stop();
        // The animation is stopped first because this timer may fire before its last step, which
        // would pull the opacity back towards 0.
        weak->m_window->setOpacity(1.0);
    });
}

void BoardWindowController::scheduleHideAfterCopy()
{
    const qint64 request = ++hideRequestGeneration;
    MainScheduler *scheduler = m_model.environment().scheduler;
    QPointer<BoardWindowController> weak(this);
    scheduler->after(hideAfterCopyDelay, [weak, request] {
        // Each copy takes a new number, so after several quick copies only the last request still
        // matches and the delay counts from that copy.
        if (hideRequestGeneration != request || !weak)
            return;
        // Checked when the delay ends, so a settings window opened in the meantime also keeps the
        // board up.
        if (QWindow *settings = weak->m_shell.findSettingsWindow(); settings && settings->isVisible())
            return;
        if (weak->m_shell.isColorPanelVisible())
            return;
        weak->fadeOutBoard();
    });
}

void BoardWindowController::refitToScreen()
{
    if (!m_window->isVisible() || m_shell.isHidden())
        return;
    QScreen *screen = m_window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        m_window->setGeometry(refitFrame(m_window->geometry(), screen->availableGeometry()));
    updateBoardSize(m_window->width(), m_window->height());
}

void BoardWindowController::saveFrame()
{
    // Written under the same key that showBoard reads, so the next show starts from this frame.
    if (UserDefaults *defaults = m_model.environment().defaults)
        defaults->setString(frameDefaultsKey, rectToString(m_window->geometry()));
}

void BoardWindowController::handleBackgroundClick(QPointF point)
{
    // Tested before mapping to global coordinates, because the archive's rectangle and the point
    // are both in board coordinates.
    if (const std::optional<QRectF> archive = archiveRect(m_model); archive && archive->contains(point))
        return;
    if (m_shell.hasModalWindow())
        return;
    const QPoint global = m_window->mapToGlobal(point.toPoint());
    for (QWindow *other : m_shell.visibleWindows()) {
        // Another visible window under the point is brought forward and the board stays. Only when
        // there is none does the click fade the board out.
        if (other == m_window.get() || !other->frameGeometry().contains(global))
            continue;
        other->raise();
        other->requestActivate();
        return;
    }
    m_model.setShowsApps(false);
    endEditing(m_model);
    fadeOutBoard();
}

void BoardWindowController::updateBoardSize(double width, double height)
{
    // Written as a negated test so that NaN is rejected too: each comparison with NaN is false,
    // whereas testing for width <= 1 would let it through.
    if (!(width > 1 && height > 1))
        return;
    const QSizeF size(width, height);
    const QSizeF old = m_model.boardSize();
    if (size == old)
        return;
    m_model.setBoardSize(size);
    // The model already holds the new size, so the old one is passed along. Going from 0 x 0 to
    // 1280 x 800 only stores the size; going on to 1440 x 900 calls this with 1280 and 800. During
    // a drag only the size is stored.
    if (old.width() > 1 && old.height() > 1 && !m_model.isDragging())
        boardDidResize(m_model, old.width(), old.height());
}

bool BoardWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Escape is consumed only while a tile is being edited and the board window is active.
    // Otherwise it travels on, so other windows keep their own use of the key.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        m_model.editingTileID() && m_window->isActive()) {
        endEditing(m_model);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tesserine
