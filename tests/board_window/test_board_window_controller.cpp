// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/BoardModel.h"
#include "board_window/ApplicationShell.h"
#include "board_window/BoardRootView.h"
#include "board_window/BoardWindow.h"
#include "board_window/BoardWindowController.h"
#include "platform/ProcessState.h"
#include "support/FakeBoard.h"
#include "tile/TileColorPanelBridge.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace tesserine;

namespace {

// The application as the tests want it: active, the pointer on the first screen, and a settings
// window or colour panel only when a test shows one.
class TestShell final : public ApplicationShell {
public:
    bool active = true;
    bool modal = false;
    bool colorPanelVisible = false;
    // Not owned. Null means that no settings window has been opened.
    QWindow *settings = nullptr;
    int hides = 0;

    // A fixed answer keeps the tests independent of which application really has the focus on the
    // test machine.
    bool isActive() const override { return active; }
    bool hasModalWindow() const override { return modal; }
    QPoint cursorPosition() const override { return QPoint(10, 10); }
    QWindow *findSettingsWindow() const override { return settings; }
    // Or the tiles' real colour dialog, when a test opens it.
    bool isColorPanelVisible() const override { return colorPanelVisible || ApplicationShell::isColorPanelVisible(); }
    void hideApplication() override
    {
        // Read before the base call, which changes the hidden state. Hiding an application that is
        // already hidden is not counted, so the tests see real transitions only.
        if (!isHidden())
            ++hides;
        ApplicationShell::hideApplication();
    }
};

// Records the keys that reach the focused item.
class KeyRecorder final : public QQuickItem {
public:
    using QQuickItem::QQuickItem;
    // Key codes in the order they arrive, without modifiers.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        keys.append(event->key());
        event->accept();
    }
};

// Board saves from resizes and edits land in the services' temporary folder.
struct Fixture : test::FakeServices {
    // The controller keeps using the shell and the model, so both are declared before it: members
    // are built in this order and destroyed in reverse.
    TestShell shell;
    BoardModel model;
    BoardWindowController controller;

    Fixture() : model(environment()), controller(model, shell) {}

    // Usable before showBoard, since the controller has its window from construction on.
    BoardWindow &window() { return *controller.window(); }
    // The area left free by panels and docks, which is the frame expected when no saved one is
    // used.
    QRect visible() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

} // namespace

// Drives the controller through its own calls and through real clicks and keys, with TestShell
// answering for the application. Delays and fades run on the fake scheduler, so advance decides
// when they end; only window exposure and activation are waited for in real time.
class TestBoardWindowController : public QObject {
    Q_OBJECT

private slots:
    void init() { activationClickPending = false; }

    // The expected alpha follows from laying one layer over the other: 13 + 13 * 242 / 255 is
    // about 25.3, so 25 and not the plain sum of 26.
    void buildsAFramelessTranslucentWindowNotYetShown()
    {
        Fixture f;
        QVERIFY(!f.window().isVisible());
        QVERIFY(f.window().flags() & Qt::FramelessWindowHint);
        // Black at 0.05 for the window and again for the view, composed into the window's own
        // colour: 13 over 13 of 255.
        QCOMPARE(f.window().color().alpha(), 25);
        QCOMPARE(f.window().minimumSize(), QSize(420, 320));
        QCOMPARE(f.controller.rootView()->parentItem(), f.window().contentItem());
    }

    void showBoardUsesAValidSavedFrame_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("usesSaved");
        QTest::newRow("none") << QString() << false;
        QTest::newRow("valid") << QStringLiteral("{{30, 40}, {500, 400}}") << true;
        // Well formed, but smaller than the window's minimum of 420 x 320.
        QTest::newRow("300 x 200 is ignored") << QStringLiteral("{{30, 40}, {300, 200}}") << false;
        // The same four numbers as the valid case, without the inner braces that group origin and
        // size.
        QTest::newRow("unparsable is ignored") << QStringLiteral("{30, 40, 500, 400}") << false;
    }
    void showBoardUsesAValidSavedFrame()
    {
        QFETCH(QString, saved);
        QFETCH(bool, usesSaved);
        Fixture f;
        if (!saved.isEmpty())
            f.defaults.seed(BoardWindowController::frameDefaultsKey, saved);
        f.controller.showBoard(true);
        // Without a usable saved frame the board takes the whole available area.
        const QRect expected = usesSaved ? QRect(30, 40, 500, 400) : f.visible();
        QCOMPARE(f.window().geometry(), expected);
        QVERIFY(f.window().isVisible());
        // The board's size is the window's size alone; the origin plays no part.
        QCOMPARE(f.model.boardSize(), QSizeF(expected.size()));
        // Showing never writes the frame; only the end of a resize does.
        QVERIFY(f.defaults.writes().isEmpty());
    }

    void saveFrameWritesTheTextForm()
    {
        Fixture f;
        f.controller.showBoard(true);
        // The frame is changed after showing, so the saved text must come from the window's
        // present geometry and not from the frame it was shown with.
        f.window().setGeometry(QRect(20, 30, 640, 480));
        f.controller.saveFrame();
        QCOMPARE(f.defaults.stringValue(BoardWindowController::frameDefaultsKey),
                 std::optional(QStringLiteral("{{20, 30}, {640, 480}}")));
    }

    void fadeHidesTheApplicationAfterItsDuration()
    {
        Fixture f;
        f.controller.showBoard(true);
        f.controller.fadeOutBoard();
        QVERIFY(f.window().isFadingOut());
        // The fade is still running at 0.3 s and over at 0.33 s, so its length lies between the
        // two.
        f.scheduler.advance(0.3);
        QCOMPARE(f.shell.hides, 0);
        f.scheduler.advance(0.03);
        QCOMPARE(f.shell.hides, 1);
        QVERIFY(!f.window().isFadingOut());
        QVERIFY(!f.window().isVisible());
        // The opacity is put back once the window is hidden; otherwise the next show would bring
        // up an invisible board.
        QCOMPARE(f.window().opacity(), 1.0);
    }

    void showDuringAFadeKeepsTheBoard()
    {
        Fixture f;
        f.controller.showBoard(true);
        f.controller.fadeOutBoard();
        f.scheduler.advance(0.2);
        f.controller.showBoard(true);
        QVERIFY(!f.window().isFadingOut());
        QCOMPARE(f.window().opacity(), 1.0);
        // Runs well past the point where the interrupted fade would have ended, so a hide left
        // over from it would be caught here.
        f.scheduler.advance(1.0);
        QCOMPARE(f.shell.hides, 0);
        QVERIFY(f.window().isVisible());
    }

    void fadeWhileHiddenDoesNothing()
    {
        Fixture f;
        f.controller.showBoard(true);
        f.shell.hideApplication();
        // Read after the hide, so that only the fadeOutBoard call below could change it.
        const qint64 generation = f.window().fadeGeneration();
        f.controller.fadeOutBoard();
        QCOMPARE(f.window().fadeGeneration(), generation);
        QVERIFY(!f.window().isFadingOut());
    }

    void onlyTheLastHideRequestCounts()
    {
        Fixture f;
        f.controller.showBoard(true);
        f.controller.scheduleHideAfterCopy();
        f.scheduler.advance(0.3);
        f.controller.scheduleHideAfterCopy();
        // The clock is at 0.79 s: past 0.5 s, where the first request would have acted, but short
        // of 0.8 s, where the second is due.
        f.scheduler.advance(0.49);
        QVERIFY(!f.window().isFadingOut());
        f.scheduler.advance(0.02); // 0.5 s after the second request
        QVERIFY(f.window().isFadingOut());
        // The fade began at 0.8 s and the clock is now at 1.13 s, the same 0.33 s that ends a fade
        // in the test above. One hide shows that the first request added nothing.
        f.scheduler.advance(0.32);
        QCOMPARE(f.shell.hides, 1);
    }

    void hideAfterCopyIsAbandoned_data()
    {
        QTest::addColumn<bool>("showAgain");
        QTest::addColumn<bool>("settingsVisible");
        QTest::addColumn<bool>("colorPanelVisible");
        QTest::addColumn<bool>("hides");
        // The control case: without it the other three would also pass if the board never hid at
        // all.
        QTest::newRow("nothing in the way") << false << false << false << true;
        QTest::newRow("board shown again") << true << false << false << false;
        QTest::newRow("settings window visible") << false << true << false << false;
        QTest::newRow("colour panel visible") << false << false << true << false;
    }
    void hideAfterCopyIsAbandoned()
    {
        QFETCH(bool, showAgain);
        QFETCH(bool, settingsVisible);
        QFETCH(bool, colorPanelVisible);
        QFETCH(bool, hides);
        Fixture f;
        QWindow settings;
        settings.setGeometry(900, 900, 10, 10);
        f.controller.showBoard(true);
        f.controller.scheduleHideAfterCopy();
        if (showAgain) {
            // Still inside the 0.5 s delay, so the request is pending when the board is shown
            // again.
            f.scheduler.advance(0.2);
            f.controller.showBoard(true);
        }
        if (settingsVisible) {
            settings.show();
            f.shell.settings = &settings;
        }
        // This and the settings window are set up after the request, so the controller has to look
        // at them when the delay ends and not when the copy is made.
        f.shell.colorPanelVisible = colorPanelVisible;
        // Covers the 0.5 s delay and the fade after it with time to spare.
        f.scheduler.advance(2.0);
        QCOMPARE(f.shell.hides, hides ? 1 : 0);
    }

    // A tile copied while the user picks colours in the dialog leaves the board on screen; once
    // the dialog is closed the next copy hides it again.
    void theColourDialogKeepsTheBoardShown()
    {
        Fixture f;
        f.controller.showBoard(true);
        TileColorPanelBridge bridge;
        bridge.openSystemColors(Qt::blue);
        // The shell's own colorPanelVisible is still false, so this answer comes from the real
        // dialog.
        QVERIFY(f.shell.isColorPanelVisible());
        f.controller.scheduleHideAfterCopy();
        f.scheduler.advance(2.0);
        QCOMPARE(f.shell.hides, 0);
        QVERIFY(!f.window().isFadingOut());

        // The dialog is shared and not part of the fixture, so it would stay open for later tests
        // if it were not closed here.
        SharedColorPanel::shared().dialog()->reject();
        QVERIFY(!f.shell.isColorPanelVisible());
        // The abandoned request is not taken up again when the dialog closes; it takes a new copy
        // to hide the board.
        f.controller.scheduleHideAfterCopy();
        f.scheduler.advance(2.0);
        QCOMPARE(f.shell.hides, 1);
    }

    void backgroundClickFadesOutAndClosesTheFilterBox()
    {
        Fixture f;
        f.controller.showBoard(true);
        f.model.setShowsApps(true);
        f.controller.handleBackgroundClick(QPointF(300, 300));
        QVERIFY(!f.model.showsApps());
        QVERIFY(f.window().isFadingOut());
    }

    void backgroundClickDoesNothingUnderAModalWindow()
    {
        Fixture f;
        f.controller.showBoard(true);
        // The only difference from the test above, so the modal window alone must keep both the
        // filter box and the board.
        f.shell.modal = true;
        f.model.setShowsApps(true);
        f.controller.handleBackgroundClick(QPointF(300, 300));
        QVERIFY(f.model.showsApps());
        QVERIFY(!f.window().isFadingOut());
    }

    void backgroundClickOverAnotherWindowBringsThatWindowForward()
    {
        Fixture f;
        f.controller.showBoard(true);
        QWindow other;
        // Window geometry is in screen coordinates, while the clicks below are in the board's own.
        // There this window covers 200 to 400 across and 200 to 350 down, so (250, 250) is over it
        // and (100, 100) is not.
        other.setGeometry(f.window().x() + 200, f.window().y() + 200, 200, 150);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        f.controller.handleBackgroundClick(QPointF(250, 250));
        QVERIFY(!f.window().isFadingOut());
        f.controller.handleBackgroundClick(QPointF(100, 100));
        QVERIFY(f.window().isFadingOut());
    }

    // While another window of the application is key, the board window itself decides whether a
    // click is one on the empty board.
    void aClickWhileAnotherWindowIsKey_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("otherWindowKey");
        QTest::addColumn<bool>("applicationActive");
        QTest::addColumn<bool>("backgroundClick");
        QTest::newRow("on the empty board") << QPoint(300, 300) << true << true << true;
        // Inside the tile item, which covers 40 to 140 both ways; (300, 300) lies outside it.
        QTest::newRow("on a tile") << QPoint(60, 60) << true << true << false;
        // The signal is expected only while another window has the focus, so the board window must
        // not report this click itself.
        QTest::newRow("while the board is key") << QPoint(300, 300) << false << true << false;
        QTest::newRow("while the application is inactive") << QPoint(300, 300) << true << false << false;
    }
    void aClickWhileAnotherWindowIsKey()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, otherWindowKey);
        QFETCH(bool, applicationActive);
        QFETCH(bool, backgroundClick);
        Fixture f;
        // Both items belong to the root view, which deletes them with itself.
        auto *background = new QQuickItem(f.controller.rootView());
        background->setAcceptedMouseButtons(Qt::LeftButton);
        auto *tile = new QQuickItem(f.controller.rootView());
        // The background covers the tile's area as well, so the tile has to lie above it to take
        // the click at (60, 60).
        tile->setZ(1);
        tile->setPosition(QPointF(40, 40));
        tile->setSize(QSizeF(100, 100));
        tile->setAcceptedMouseButtons(Qt::LeftButton);
        f.window().setBackgroundClickItem(background);
        QSignalSpy clicks(&f.window(), &BoardWindow::backgroundClicked);

        f.controller.showBoard(true);
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        // Sized only now, because the root view has its final size once the window is shown.
        background->setSize(f.controller.rootView()->size());
        QWindow other;
        // Placed from (600, 500) in the board's coordinates, clear of both click points.
        other.setGeometry(f.window().x() + 600, f.window().y() + 500, 200, 150);
        if (otherWindowKey) {
            other.show();
            other.requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        }
        // Set after the windows are in place, so it affects the click and not the setup.
        f.shell.active = applicationActive;
        QTest::mouseClick(&f.window(), Qt::LeftButton, {}, at);
        QCOMPARE(clicks.size(), backgroundClick ? 1 : 0);
        if (backgroundClick) {
            QCOMPARE(clicks.first().at(0).toPointF(), QPointF(at));
            // The controller takes it as any other background click.
            QVERIFY(f.window().isFadingOut());
        }
    }

    void updateBoardSizeFollowsRealChangesOnly_data()
    {
        QTest::addColumn<QSizeF>("start");
        QTest::addColumn<QSizeF>("reported");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("first size") << QSizeF(0, 0) << QSizeF(800, 600) << QSizeF(800, 600);
        QTest::newRow("change") << QSizeF(800, 600) << QSizeF(900, 650) << QSizeF(900, 650);
        // A side of 1 is refused just like a side of 0.
        QTest::newRow("degenerate width") << QSizeF(800, 600) << QSizeF(1, 600) << QSizeF(800, 600);
        // The report is refused as a whole: the good width of 900 is not taken over either.
        QTest::newRow("degenerate height") << QSizeF(800, 600) << QSizeF(900, 0) << QSizeF(800, 600);
    }
    void updateBoardSizeFollowsRealChangesOnly()
    {
        QFETCH(QSizeF, start);
        QFETCH(QSizeF, reported);
        QFETCH(QSizeF, expected);
        Fixture f;
        // Set on the model directly and with the window never shown, so no real resize can
        // interfere.
        f.model.setBoardSize(start);
        f.controller.updateBoardSize(reported.width(), reported.height());
        QCOMPARE(f.model.boardSize(), expected);
    }

    void ctrlWHidesButCtrlShiftWDoesNot_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("hides");
        QTest::newRow("Ctrl+W") << int(Qt::ControlModifier) << true;
        // Shift has to rule the shortcut out, so testing for Ctrl alone would not be enough.
        QTest::newRow("Ctrl+Shift+W") << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("W") << int(Qt::NoModifier) << false;
    }
    void ctrlWHidesButCtrlShiftWDoesNot()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, hides);
        Fixture f;
        f.controller.showBoard(true);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        QTest::keyClick(&f.window(), Qt::Key_W, Qt::KeyboardModifiers(modifiers));
        // The scheduler is not advanced, so the shortcut has to hide at once and not through a
        // fade.
        QCOMPARE(f.shell.isHidden(), hides);
    }

    void closingHidesInsteadOfClosing()
    {
        Fixture f;
        f.controller.showBoard(true);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        f.window().close();
        QVERIFY(f.shell.isHidden());
        // The window object survives the close, so the same board can be shown again.
        f.controller.showBoard(true);
        QVERIFY(!f.shell.isHidden());
        QVERIFY(f.window().isVisible());
    }

    void escapeEndsAnEditOnlyWhileEditing_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("reachesTheFocusedItem");
        QTest::newRow("not editing: passes on") << false << true;
        QTest::newRow("editing: consumed") << true << false;
    }
    void escapeEndsAnEditOnlyWhileEditing()
    {
        QFETCH(bool, editing);
        QFETCH(bool, reachesTheFocusedItem);
        Fixture f;
        // The focused item gets a key only if the window lets it through, so what is recorded here
        // shows whether Escape was consumed.
        auto *recorder = new KeyRecorder(f.window().contentItem());
        recorder->setFocus(true);
        f.controller.showBoard(true);
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        // The id matches no tile on the board; that an edit is set is enough.
        if (editing)
            f.model.setEditingTileID(QUuid::createUuid());
        QTest::keyClick(&f.window(), Qt::Key_Escape);
        QCOMPARE(recorder->keys.contains(Qt::Key_Escape), reachesTheFocusedItem);
    }

    void activationClickIsSwallowed()
    {
        Fixture f;
        f.controller.showBoard(true);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        QSignalSpy clicks(f.controller.rootView(), &BoardRootView::backgroundClicked);
        activationClickPending = true;
        QTest::mouseClick(&f.window(), Qt::LeftButton, {}, QPoint(300, 300));
        // Runs whatever the click has queued, so a count of 0 means swallowed and not merely late.
        f.scheduler.runPending();
        QCOMPARE(clicks.size(), 0);
        activationClickPending = false;
        // The same click at the same point now gets through, so the flag alone held back the
        // first.
        QTest::mouseClick(&f.window(), Qt::LeftButton, {}, QPoint(300, 300));
        f.scheduler.runPending();
        QCOMPARE(clicks.size(), 1);
    }

    void refitKeepsTheWindowOnItsScreen()
    {
        Fixture f;
        f.controller.showBoard(true);
        // Only 101 of the 600 pixels across are on the screen.
        f.window().setGeometry(QRect(f.visible().right() - 100, 10, 600, 400));
        f.controller.refitToScreen();
        // QRect::right() is the last pixel inside, hence the + 1. On an area from 0 to 799 the
        // window moves from x 699 to 200 and keeps its size.
        QCOMPARE(f.window().geometry(), QRect(f.visible().right() + 1 - 600, 10, 600, 400));
        QCOMPARE(f.model.boardSize(), QSizeF(600, 400));
    }
};

QTEST_MAIN(TestBoardWindowController)
#include "test_board_window_controller.moc"
