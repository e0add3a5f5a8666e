// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board_window/BoardRootView.h"
#include "platform/ProcessState.h"
#include "platform/fake/FakeScheduler.h"
#include "tile/TilePointerView.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace tesserine;

namespace {

// A root view filling a shown window, with every signal recorded.
struct Fixture {
    // Declared before the window so that it is destroyed after it, since the view is handed a
    // pointer to this scheduler.
    FakeScheduler scheduler;
    QQuickWindow window;
    BoardRootView *view = nullptr;
    std::unique_ptr<QSignalSpy> clickSpy;
    std::unique_ptr<QSignalSpy> frameSpy;
    std::unique_ptr<QSignalSpy> resizeEndSpy;

    // Builds the view inside the window's content item and gives it the frame's size by hand. The
    // spies attach after that sizing and before the window is shown, so the set-up itself is not
    // counted but whatever follows is.
    explicit Fixture(const QRect &frame = QRect(50, 50, 600, 450))
    {
        window.setFlags(Qt::Window | Qt::FramelessWindowHint);
        window.setGeometry(frame);
        view = new BoardRootView(window.contentItem());
        view->setSize(frame.size());
        view->setScheduler(&scheduler);
        clickSpy = std::make_unique<QSignalSpy>(view, &BoardRootView::backgroundClicked);
        frameSpy = std::make_unique<QSignalSpy>(view, &BoardRootView::frameChanged);
        resizeEndSpy = std::make_unique<QSignalSpy>(view, &BoardRootView::resizeEnded);
        window.show();
    }

    QList<QPointF> backgroundClicks() const
    {
        QList<QPointF> points;
        for (const QList<QVariant> &arguments : *clickSpy)
            points.append(arguments.at(0).toPointF());
        return points;
    }
    // Turns the two recorded doubles of each report into a whole size, in order of arrival, so
    // last() is the most recent frame.
    QList<QSize> frames() const
    {
        QList<QSize> sizes;
        for (const QList<QVariant> &arguments : *frameSpy)
            sizes.append(QSize(int(arguments.at(0).toDouble()), int(arguments.at(1).toDouble())));
        return sizes;
    }
    int resizeEnds() const { return int(resizeEndSpy->size()); }

    // Mouse events carry explicit screen positions, since the window moves under a drag on its
    // left or top edge.
    void send(QEvent::Type type, QPointF global, Qt::MouseButtons buttons)
    {
        // Worked out afresh for each event, because the window may have moved since the last one.
        // Once a left-edge drag has taken the window from x = 50 to x = 20, screen x = 22 is local
        // 2; the old position would give -28.
        const QPointF local = global - QPointF(window.position());
        // Qt reports a move with no causing button; the buttons held down are passed separately,
        // and are empty on release.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }
    // Fixes the start in screen coordinates once, before the window can move, then spreads the
    // delta evenly. With (100, 50) and four steps the moves land at (25, 12.5), (50, 25), (75,
    // 37.5) and (100, 50), and the release repeats the last point.
    void drag(QPointF fromLocal, QPointF delta, int steps = 4)
    {
        const QPointF start = QPointF(window.position()) + fromLocal;
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i)
            send(QEvent::MouseMove, start + delta * (double(i) / steps), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start + delta, Qt::NoButton);
    }
};

} // namespace

class TestBoardRootView : public QObject {
    Q_OBJECT

private slots:
    // The flag is global to the process, and a test below sets it without clearing it, so each
    // test has to start from false.
    void init() { activationClickPending = false; }

    void draggingTheBottomRightCornerGrowsWithTheTopLeftFixed()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // The press is 5 from the right and bottom edges of the 600 x 450 view, so it takes the
        // corner and both dimensions grow.
        f.drag(QPointF(595, 445), QPointF(100, 50));
        QCOMPARE(f.window.geometry(), QRect(50, 50, 700, 500));
        QCOMPARE(f.frames().last(), QSize(700, 500));
        QCOMPARE(f.resizeEnds(), 1);
        QVERIFY(f.backgroundClicks().isEmpty());
        QVERIFY(!f.view->isResizing());
    }

    void draggingTheLeftEdgeStopsAtTheMinimumWidth()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.drag(QPointF(4, 300), QPointF(400, 0));
        // The right edge stays at 50 + 600 = 650, so the left one stops at 650 - 420 = 230
        // although the pointer travelled 400.
        QCOMPARE(f.window.geometry(), QRect(230, 50, 420, 450));
        QCOMPARE(f.resizeEnds(), 1);
    }

    void aClickOnAnEdgeRestoresTheFrameAndCountsAsBackgroundClick()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // Two points of jitter stay a click.
        f.drag(QPointF(400, 3), QPointF(0, 2), 1);
        QCOMPARE(f.window.geometry(), QRect(50, 50, 600, 450));
        QCOMPARE(f.resizeEnds(), 0);
        // The scheduler is not run here: a click on an edge is reported at release, unlike one
        // inside the board.
        QCOMPARE(f.backgroundClicks().size(), 1);
        // The point reported is that of the release, y = 3 + 2 = 5, not that of the press.
        QCOMPARE(f.backgroundClicks().first().toPoint(), QPoint(400, 5));
    }

    void aClickInsideIsReportedOnTheNextTurn()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(300, 200));
        // Nothing may arrive before the scheduler runs; the report is queued, and runPending
        // stands in for the next turn.
        QVERIFY(f.backgroundClicks().isEmpty());
        f.scheduler.runPending();
        QCOMPARE(f.backgroundClicks(), QList<QPointF>{QPointF(300, 200)});
    }

    void theActivatingClickNeitherResizesNorClicks()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        activationClickPending = true;
        f.drag(QPointF(595, 445), QPointF(100, 50));
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(300, 200));
        // Runs anything queued, so that a click merely postponed would show up in the checks
        // below.
        f.scheduler.runPending();
        QCOMPARE(f.window.geometry(), QRect(50, 50, 600, 450));
        QVERIFY(f.backgroundClicks().isEmpty());
        QVERIFY(f.frames().isEmpty());
    }

    // A tile half off the board's left edge: its own left band, which lies on the board's strip,
    // resizes the tile; the strip beside the tile still resizes the board.
    void aTileOnTheEdgeTakesThePressOnItsOwnBand()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // A full-size child that accepts the left button covers the board, so the second drag
        // shows that the strip works even with another item on top of it.
        auto *background = new QQuickItem(f.view);
        background->setSize(f.view->size());
        background->setAcceptedMouseButtons(Qt::LeftButton);
        auto *tile = new TilePointerView(f.view);
        // The tile spans x from -4 to 196 and y from 100 to 200. The press at (2, 150) is
        // therefore 6 inside the tile's left edge and also 2 inside the board's.
        tile->setPosition(QPointF(-4, 100));
        tile->setSize(QSizeF(200, 100));
        QSignalSpy resizeBegan(tile, &TilePointerView::resizeBegan);
        QSignalSpy resized(tile, &TilePointerView::resizeEnded);
        f.drag(QPointF(2, 150), QPointF(-30, 0));
        QCOMPARE(resizeBegan.size(), 1);
        QCOMPARE(resized.size(), 1);
        QCOMPARE(resized.first().at(0).value<TileEdge>(), TileEdge::left);
        QCOMPARE(f.window.geometry(), QRect(50, 50, 600, 450));
        QVERIFY(f.frames().isEmpty());

        // The same x at y = 300 is below the tile, so the board resizes: x = 50 - 30 = 20 and
        // width = 600 + 30 = 630.
        f.drag(QPointF(2, 300), QPointF(-30, 0));
        QCOMPARE(f.window.geometry(), QRect(20, 50, 630, 450));
        QCOMPARE(resized.size(), 1);
    }

    void aLostGrabEndsTheResizeAndReportsTheFrame()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        const QPointF start = QPointF(f.window.position()) + QPointF(595, 445);
        f.send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        f.send(QEvent::MouseMove, start + QPointF(40, 30), Qt::LeftButton);
        QVERIFY(f.view->isResizing());
        // Takes the grab away with no release event, which must still end the resize, or the view
        // would stay in its resizing state.
        f.view->ungrabMouse();
        QVERIFY(!f.view->isResizing());
        QCOMPARE(f.resizeEnds(), 1);
        // The size reached so far is kept, 600 + 40 by 450 + 30, and not rolled back as it is for
        // a click.
        QCOMPARE(f.frames().last(), QSize(640, 480));
    }
};

// Real windows and mouse events need a GUI application, so the guiless main will not do here.
QTEST_MAIN(TestBoardRootView)
#include "test_board_root_view.moc"
