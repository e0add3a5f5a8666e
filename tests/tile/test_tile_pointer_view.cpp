// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/ProcessState.h"
#include "platform/fake/FakeScheduler.h"
#include "tile/SwatchPickerRecord.h"
#include "tile/TilePointerView.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

using namespace tesserine;

namespace {

// Gives log entries their edge name, as in "resizeEnded:left(-50,0)". valueToKey() looks the
// number up in the enum's meta-object, so the expected strings depend on how the enumerators are
// spelled.
QString edgeName(TileEdge edge)
{
    return QString::fromLatin1(QMetaEnum::fromType<TileEdge>().valueToKey(int(edge)));
}

// Counts the wheel events that reach it, as the text scroll view below the overlay would.
class WheelCatcher : public QQuickItem {
public:
    using QQuickItem::QQuickItem;
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        // Accepting stops delivery here, so one event raises the count by one, and a count that
        // stays put means the overlay kept the event.
        ++wheels;
        event->accept();
    }
};

// A 200 x 100 card at (50, 50) of a shown window: content below, the overlay filling the card,
// and every callback written down in order.
struct Fixture {
    QQuickWindow window;
    // The window's item tree owns these three; the fixture only borrows the pointers and never
    // deletes them.
    QQuickItem *card = nullptr;
    WheelCatcher *content = nullptr;
    TilePointerView *view = nullptr;
    QStringList log;

    explicit Fixture(QSizeF cardSize = QSizeF(200, 100))
    {
        window.resize(400, 300);
        card = new QQuickItem(window.contentItem());
        card->setPosition(QPointF(50, 50));
        card->setSize(cardSize);
        content = new WheelCatcher(card);
        content->setSize(cardSize);
        // Created after the content, the view is the later sibling and so lies on top: it is
        // offered events first, and the content gets what the view lets through.
        view = new TilePointerView(card);
        view->setSize(cardSize);
        // The lambda keeps this pointer, so the fixture has to stay where it was built while the
        // view can still emit.
        const auto note = [this](const QString &entry) { log.append(entry); };
        // arg(double) drops needless decimals, so 30.0 is written as "30". That is why the
        // expected strings hold plain whole numbers.
        const auto pair = [](double a, double b) { return QStringLiteral("(%1,%2)").arg(a).arg(b); };
        QObject::connect(view, &TilePointerView::mouseDown, [note] { note(QStringLiteral("mouseDown")); });
        QObject::connect(view, &TilePointerView::dragBegan, [note] { note(QStringLiteral("dragBegan")); });
        QObject::connect(view, &TilePointerView::click,
                         [note, pair](double x, double y) { note(QStringLiteral("click") + pair(x, y)); });
        QObject::connect(view, &TilePointerView::optionClick, [note] { note(QStringLiteral("optionClick")); });
        QObject::connect(view, &TilePointerView::dragChanged,
                         [note, pair](double dx, double dy) { note(QStringLiteral("dragChanged") + pair(dx, dy)); });
        QObject::connect(view, &TilePointerView::dragEnded,
                         [note, pair](double dx, double dy) { note(QStringLiteral("dragEnded") + pair(dx, dy)); });
        QObject::connect(view, &TilePointerView::resizeBegan, [note] { note(QStringLiteral("resizeBegan")); });
        QObject::connect(view, &TilePointerView::resizeChanged, [note, pair](TileEdge edge, double dx, double dy) {
            note(QStringLiteral("resizeChanged:") + edgeName(edge) + pair(dx, dy));
        });
        QObject::connect(view, &TilePointerView::resizeEnded, [note, pair](TileEdge edge, double dx, double dy) {
            note(QStringLiteral("resizeEnded:") + edgeName(edge) + pair(dx, dy));
        });
        window.show();
        // Activation arrives later through the event loop, which is why each test calls ready()
        // before it sends anything.
        window.requestActivate();
    }

    bool ready() { return QTest::qWaitForWindowActive(&window); }

    // Card coordinates to window coordinates.
    QPointF at(QPointF inCard) const { return inCard + card->position(); }

    // Events go to the window, not to the view, so Qt Quick does its own hit testing, grabbing and
    // hover handling. buttons is the state after the event: a press includes its own button, a
    // release no longer does. sendEvent() is synchronous, so the log can be checked on return.
    void send(QEvent::Type type, QPointF inCard, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF local = at(inCard);
        QMouseEvent event(type, local, local, window.mapToGlobal(local), button, buttons, modifiers);
        QCoreApplication::sendEvent(&window, &event);
    }
    void press(QPointF inCard, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        send(QEvent::MouseButtonPress, inCard, button, button, modifiers);
    }
    void move(QPointF inCard, Qt::MouseButton held = Qt::LeftButton)
    {
        // A move is caused by no button; held says what is down meanwhile. With Qt::NoButton it is
        // a hover.
        send(QEvent::MouseMove, inCard, Qt::NoButton, held);
    }
    void release(QPointF inCard, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        send(QEvent::MouseButtonRelease, inCard, button, Qt::NoButton, modifiers);
    }
    // A press, moves through the given translations (each from the press) and a release at the
    // last one.
    void gesture(QPointF from, const QList<QPointF> &steps, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = {})
    {
        press(from, button, modifiers);
        for (const QPointF &step : steps)
            move(from + step, button);
        release(from + (steps.isEmpty() ? QPointF() : steps.last()), button, modifiers);
    }
    void wheel(QPointF inCard)
    {
        const QPointF local = at(inCard);
        // One notch of an ordinary wheel: an angle delta of -120 with no pixel delta and no scroll
        // phase.
        QWheelEvent event(local, window.mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &event);
    }
};

} // namespace

// Most tests build a fresh Fixture, send input through its window and compare the whole log, so a
// callback too many fails as surely as a missing one. Geometry is local to each fixture, but the
// activation flag, the colour popover records and the override cursor are shared by the whole
// process, so a test has to leave them as it found them.
class TestTilePointerView : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and every data row. A failed check returns early, and without this a
    // flag left set would swallow the presses of the tests that follow.
    void init() { activationClickPending = false; }

    void gestures_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QList<QPointF>>("steps");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("expected");
        // Buttons and modifiers travel as int columns and are cast back in gestures().
        const int left = Qt::LeftButton;
        const int none = Qt::NoModifier;
        const QPointF inside(100, 50);
        // A click reports where the release happened, not the press: 100 + 3 gives 103.
        QTest::newRow("3 points is a click")
            << inside << QList<QPointF>{{3, 0}} << left << none << QStringList{"mouseDown", "click(103,50)"};
        QTest::newRow("exactly 4 points is still a click")
            << inside << QList<QPointF>{{0, 4}} << left << none << QStringList{"mouseDown", "click(100,54)"};
        QTest::newRow("5 points is a drag")
            << inside << QList<QPointF>{{5, 0}} << left << none
            << QStringList{"mouseDown", "dragBegan", "dragChanged(5,0)", "dragEnded(5,0)"};
        // The distance is the straight line: the root of 3² + 3² is about 4.24, past the limit of
        // 4 although neither axis is.
        QTest::newRow("3 and 3 is farther than 4")
            << inside << QList<QPointF>{{3, 3}} << left << none
            << QStringList{"mouseDown", "dragBegan", "dragChanged(3,3)", "dragEnded(3,3)"};
        // The first step is about 2.24 long and leaves no entry. The next one begins the drag and
        // reports the full 30, with the 4 points of slack not subtracted.
        QTest::newRow("a drag reports every step from the press, y downward")
            << inside << QList<QPointF>{{2, 1}, {0, 30}, {-20, 60}} << left << none
            << QStringList{"mouseDown", "dragBegan", "dragChanged(0,30)", "dragChanged(-20,60)", "dragEnded(-20,60)"};
        QTest::newRow("left band dragged 50 left resizes")
            << QPointF(4, 50) << QList<QPointF>{{-10, 0}, {-50, 0}} << left << none
            << QStringList{"mouseDown", "resizeBegan", "resizeChanged:left(-10,0)", "resizeChanged:left(-50,0)",
                           "resizeEnded:left(-50,0)"};
        // (196, 96) is 4 points from both the right and the bottom side, so it lies in two bands
        // at once and both axes count.
        QTest::newRow("bottom-right corner")
            << QPointF(196, 96) << QList<QPointF>{{30, 20}} << left << none
            << QStringList{"mouseDown", "resizeBegan", "resizeChanged:bottomRight(30,20)",
                           "resizeEnded:bottomRight(30,20)"};
        QTest::newRow("top band at the visual top")
            << QPointF(100, 2) << QList<QPointF>{{0, -40}} << left << none
            << QStringList{"mouseDown", "resizeBegan", "resizeChanged:top(0,-40)", "resizeEnded:top(0,-40)"};
        // An edge press becomes a resize only after the same 4 points of travel; here it moved
        // about 2.24, so neither resizeBegan nor resizeEnded may appear.
        QTest::newRow("an edge pressed without moving is a click")
            << QPointF(198, 50) << QList<QPointF>{{-2, 1}} << left << none << QStringList{"mouseDown", "click(196,51)"};
        QTest::newRow("Alt-click") << inside << QList<QPointF>{} << left << int(Qt::AltModifier)
                                   << QStringList{"mouseDown", "optionClick"};
        QTest::newRow("Alt-click on an edge") << QPointF(2, 50) << QList<QPointF>{} << left << int(Qt::AltModifier)
                                              << QStringList{"mouseDown", "optionClick"};
        // Travel within the limit is forgiven for this button too: (1, 1) is about 1.41 long.
        QTest::newRow("middle click is an Alt-click") << inside << QList<QPointF>{{1, 1}} << int(Qt::MiddleButton)
                                                      << none << QStringList{"mouseDown", "optionClick"};
        // The modifier only tells one click from another; past the limit the gesture is an
        // ordinary drag.
        QTest::newRow("Alt-drag is a drag")
            << inside << QList<QPointF>{{20, 0}} << left << int(Qt::AltModifier)
            << QStringList{"mouseDown", "dragBegan", "dragChanged(20,0)", "dragEnded(20,0)"};
        // Not even mouseDown is expected.
        QTest::newRow("the right button is not the tile's")
            << inside << QList<QPointF>{{20, 0}} << int(Qt::RightButton) << none << QStringList{};
    }
    void gestures()
    {
        QFETCH(QPointF, from);
        QFETCH(QList<QPointF>, steps);
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(QStringList, expected);
        Fixture f;
        QVERIFY(f.ready());
        f.gesture(from, steps, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.log, expected);
        // Whatever the gesture was, no edge may stay set once it is over.
        QVERIFY(!f.view->resizeEdge());
    }

    // The card moves with the drag (the tile view's live offset): the translation still counts
    // from where the press went down on the screen.
    void theTranslationFollowsThePointerWhileTheCardMoves()
    {
        Fixture f;
        QVERIFY(f.ready());
        const QPointF origin = f.card->position();
        // The fixture's own connection was made first, so each step is logged before the card
        // moves.
        QObject::connect(f.view, &TilePointerView::dragChanged,
                         [&](double dx, double dy) { f.card->setPosition(origin + QPointF(dx, dy)); });
        // Taken once, before the card moves. Fixture::send() would add the card's new position to
        // every later point, so this test sends window points of its own. Measured inside the
        // moving card, the second move would read (40, 10) again instead of (80, 20).
        const QPointF pressAt = f.at(QPointF(100, 50));
        const auto sendAt = [&](QEvent::Type type, QPointF windowPoint, Qt::MouseButtons buttons) {
            const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, windowPoint, windowPoint, f.window.mapToGlobal(windowPoint), button, buttons,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(&f.window, &event);
        };
        sendAt(QEvent::MouseButtonPress, pressAt, Qt::LeftButton);
        sendAt(QEvent::MouseMove, pressAt + QPointF(40, 10), Qt::LeftButton);
        sendAt(QEvent::MouseMove, pressAt + QPointF(80, 20), Qt::LeftButton);
        // No move goes before this point, so the end must take its translation from the release
        // itself, and no extra dragChanged is expected.
        sendAt(QEvent::MouseButtonRelease, pressAt + QPointF(120, 30), Qt::NoButton);
        QCOMPARE(f.log, (QStringList{"mouseDown", "dragBegan", "dragChanged(40,10)", "dragChanged(80,20)",
                                     "dragEnded(120,30)"}));
    }

    void theActivatingPressIsSwallowed()
    {
        Fixture f;
        QVERIFY(f.ready());
        activationClickPending = true;
        // Two whole gestures, one from the interior and one from an edge: the flag outlasts the
        // first, and neither a drag nor a resize may begin, nor mouseDown be logged.
        f.gesture(QPointF(100, 50), {{30, 0}});
        f.gesture(QPointF(4, 50), {{-30, 0}});
        QVERIFY(f.log.isEmpty());
        activationClickPending = false;
        f.gesture(QPointF(100, 50), {});
        QCOMPARE(f.log, (QStringList{"mouseDown", "click(100,50)"}));
    }

    // While a colour popover is open, and on the turn it closes, a press only closes it.
    void aPressWhileAColourPopoverIsOpenOnlyClosesIt()
    {
        Fixture f;
        QVERIFY(f.ready());
        // The test runs this queue by hand, which lets it stop between the closing of the popover
        // and the end of that turn.
        FakeScheduler queue;
        // The view is never told this id, so the popover of any tile holds the press back.
        const QUuid other = QUuid::createUuid();
        noteSwatchPicker(other, true, queue);
        f.gesture(QPointF(100, 50), {{30, 0}});
        QVERIFY(f.log.isEmpty());
        noteSwatchPicker(other, false, queue);
        // The record is gone at once, yet the next gesture is still swallowed:
        // swatchPickerJustClosed() covers the gap until the queued work has run.
        QVERIFY(openSwatchPickers().isEmpty());
        f.gesture(QPointF(100, 50), {});
        QVERIFY(f.log.isEmpty());
        queue.runPending();
        QVERIFY(!swatchPickerJustClosed());
        f.gesture(QPointF(100, 50), {});
        QCOMPARE(f.log, (QStringList{"mouseDown", "click(100,50)"}));
    }

    void aReleaseWithoutAnAcceptedPressDoesNothing()
    {
        Fixture f;
        QVERIFY(f.ready());
        f.release(QPointF(100, 50));
        QVERIFY(f.log.isEmpty());
        // A swallowed press clears its flag on release: the next click counts.
        activationClickPending = true;
        f.press(QPointF(100, 50));
        // Cleared between press and release: whether a gesture counts is settled at the press, so
        // the release must stay silent although the flag is down by then.
        activationClickPending = false;
        f.release(QPointF(100, 50));
        QVERIFY(f.log.isEmpty());
        f.gesture(QPointF(100, 50), {});
        QCOMPARE(f.log, (QStringList{"mouseDown", "click(100,50)"}));
    }

    void aSecondButtonDuringAPressIsNotAGestureOfItsOwn()
    {
        Fixture f;
        QVERIFY(f.ready());
        f.press(QPointF(100, 50));
        // The left button stays down throughout, as the button states show. If the middle press
        // restarted the gesture or its release ended it, the log would hold a second mouseDown or
        // an optionClick, and the move to 130 would not read as 30 from the first press.
        f.send(QEvent::MouseButtonPress, QPointF(100, 50), Qt::MiddleButton, Qt::LeftButton | Qt::MiddleButton);
        f.send(QEvent::MouseButtonRelease, QPointF(100, 50), Qt::MiddleButton, Qt::LeftButton);
        f.move(QPointF(130, 50));
        f.release(QPointF(130, 50));
        QCOMPARE(f.log, (QStringList{"mouseDown", "dragBegan", "dragChanged(30,0)", "dragEnded(30,0)"}));
    }

    // A grab taken away mid-drag ends the drag where it got to, so the board does not keep
    // believing a tile is being dragged.
    void aLostGrabEndsTheGesture()
    {
        Fixture f;
        QVERIFY(f.ready());
        f.press(QPointF(4, 50));
        f.move(QPointF(-36, 50));
        // The override cursor belongs to the application, so one that is not taken back would stay
        // over every window.
        QVERIFY(QGuiApplication::overrideCursor());
        // The view gets no release here, so the end has to be reported with the last known
        // translation: -36 - 4 = -40.
        f.view->ungrabMouse();
        QCOMPARE(f.log,
                 (QStringList{"mouseDown", "resizeBegan", "resizeChanged:left(-40,0)", "resizeEnded:left(-40,0)"}));
        QVERIFY(!QGuiApplication::overrideCursor());
        f.log.clear();
        // The button still counts as held in these events, but the gesture is over and must not
        // resume.
        f.move(QPointF(-60, 50));
        f.release(QPointF(-60, 50));
        QVERIFY(f.log.isEmpty());
    }

    void theWheelScrollsTheContentExceptDuringAndAfterADrag()
    {
        Fixture f;
        QVERIFY(f.ready());
        f.wheel(QPointF(100, 50));
        QCOMPARE(f.content->wheels, 1);
        // During a resize press.
        f.press(QPointF(4, 50));
        // The wheel turns over the interior while the press sits on the edge and has not moved:
        // the press alone is enough to hold the content still.
        f.wheel(QPointF(100, 50));
        QCOMPARE(f.content->wheels, 1);
        f.release(QPointF(4, 50));
        // After a drag, until the next press.
        f.gesture(QPointF(100, 50), {{20, 0}});
        f.wheel(QPointF(100, 50));
        // Sent twice to show that the block is not used up by the first event.
        f.wheel(QPointF(100, 50));
        QCOMPARE(f.content->wheels, 1);
        // This press lifts the block, and as a click it sets no new one.
        f.gesture(QPointF(100, 50), {});
        f.wheel(QPointF(100, 50));
        QCOMPARE(f.content->wheels, 2);
    }

    void cursorsFollowThePointer_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("shape");
        QTest::newRow("left band") << QSizeF(200, 100) << QPointF(3, 50) << int(Qt::SizeHorCursor);
        QTest::newRow("top band") << QSizeF(200, 100) << QPointF(100, 3) << int(Qt::SizeVerCursor);
        // 3 points from the left and 3 from the bottom; SizeBDiagCursor is the diagonal that runs
        // from bottom left to top right.
        QTest::newRow("bottom-left corner") << QSizeF(200, 100) << QPointF(3, 97) << int(Qt::SizeBDiagCursor);
        QTest::newRow("interior") << QSizeF(200, 100) << QPointF(100, 50) << int(Qt::ArrowCursor);
        // The same point on the large card would be a corner. A card this small keeps the arrow on
        // hover, though a press on its bands still resizes, as aResizeHoldsItsCursorUntilRelease()
        // shows.
        QTest::newRow("20 x 20 card") << QSizeF(20, 20) << QPointF(2, 2) << int(Qt::ArrowCursor);
    }
    void cursorsFollowThePointer()
    {
        QFETCH(QSizeF, size);
        QFETCH(QPointF, point);
        QFETCH(int, shape);
        Fixture f(size);
        QVERIFY(f.ready());
        // Hover comes with moves without buttons.
        f.move(point + QPointF(1, 0), Qt::NoButton);
        f.move(point, Qt::NoButton);
        QCOMPARE(int(f.view->cursor().shape()), shape);
    }

    // A small card still resizes by its bands; the resize cursor is held for the press and the
    // arrow comes back afterwards.
    void aResizeHoldsItsCursorUntilRelease()
    {
        Fixture f(QSizeF(20, 20));
        QVERIFY(f.ready());
        f.press(QPointF(18, 10));
        // The cursor is set by the press, before any movement.
        QVERIFY(QGuiApplication::overrideCursor());
        // Every point of a card this small lies in two bands: a corner.
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::SizeBDiagCursor);
        f.move(QPointF(48, 10));
        f.release(QPointF(48, 10));
        QCOMPARE(f.log.last(), QStringLiteral("resizeEnded:topRight(30,0)"));
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(f.view->cursor().shape(), Qt::ArrowCursor);
    }

    // A visible scroll bar of the content takes its own press; a faded one does not.
    void aPressOnAShownScrollBarGoesToIt()
    {
        Fixture f;
        QVERIFY(f.ready());
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The bar covers x 170 to 186 of the card, so the presses at x = 178 hit its middle.
        component.setData("import QtQuick\nimport QtQuick.Controls\n"
                          "ScrollBar { x: 170; width: 16; height: 100; size: 0.5; policy: ScrollBar.AlwaysOn }",
                          QUrl());
        auto *bar = qobject_cast<QQuickItem *>(component.create());
        QVERIFY2(bar, qPrintable(component.errorString()));
        // This sets the visual parent only; the test still owns the bar and deletes it below,
        // before the engine goes.
        bar->setParentItem(f.content);
        // The handle's opacity can be animated, so the test waits until it is really shown before
        // pressing.
        QTRY_VERIFY(bar->property("contentItem").value<QQuickItem *>()->opacity() > 0.5);
        f.press(QPointF(178, 20));
        QVERIFY(bar->property("pressed").toBool());
        f.release(QPointF(178, 20));
        QVERIFY(f.log.isEmpty());

        // A bar under the pointer stays active and would not fade, so the pointer leaves it first.
        f.move(QPointF(100, 50), Qt::NoButton);
        bar->setProperty("policy", 0); // as needed: faded out while idle
        QTRY_COMPARE(bar->property("contentItem").value<QQuickItem *>()->opacity(), 0.0);
        // The same point as before: only the opacity of the bar has changed, and now the press
        // belongs to the tile.
        f.gesture(QPointF(178, 20), {});
        QCOMPARE(f.log, (QStringList{"mouseDown", "click(178,20)"}));
        delete bar;
    }
};

// The test class lives in this source file, so its moc output has to be included after it.
QTEST_MAIN(TestTilePointerView)

#include "test_tile_pointer_view.moc"
