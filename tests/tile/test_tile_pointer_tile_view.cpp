// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// What the tile view does with each pointer callback: raise, drag with a live offset, resize with
// a live size, copy, filter by application, and commit through moveTile and resizeTile. First on
// the view's state alone, then through the board view's QML with mouse events.
#include "board/geometry/BoardGeometry.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/storage/BoardStorage.h"
#include "board_window/BoardViewController.h"
#include "platform/ProcessState.h"
#include "tile/ThumbnailCache.h"
#include "tile/TilePointerView.h"
#include "tile/TileViewState.h"

#include "support/FakeBoard.h"
#include "support/Images.h"
#include "support/QuickItems.h"

#include <QFile>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

// The board window's QML types, registered the way its plugin does in the application; they
// bring the tile views' module with them.
void qml_register_types_Tesserine_BoardWindow();

using namespace tesserine;
using tesserine::test::itemsNamed;

namespace {

Tile makeTile(TileContent content, QPointF center, const QString &app = QStringLiteral("Editor"))
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.content = std::move(content);
    tile.zRank = 1;
    tile.centerX = center.x() / 1440;
    tile.centerY = center.y() / 900;
    tile.sourceAppName = app;
    return tile;
}

QPointF centerOf(const BoardModel &model, const QUuid &id)
{
    const Tile &tile = model.tiles().at(model.tileIndex(id));
    return QPointF(tile.centerX * 1440, tile.centerY * 900);
}

bool boardSaved(const test::FakeServices &services)
{
    return QFile::exists(boardDocumentPath(services.dir.path()));
}

// One view state for a plain 200 x 100 tile on a 1440 x 900 board with room around it.
struct StateFixture : test::FakeBoard {
    Tile tile = [] {
        Tile t = makeTile(TileContent::plain(QStringLiteral("copied text")), QPointF(500, 400));
        t.width = 200;
        t.height = 100;
        return t;
    }();
    TileViewState state;

    explicit StateFixture(std::optional<Tile> replacement = std::nullopt)
    {
        if (replacement)
            tile = *replacement;
        model->setTiles({tile});
        state.setModel(model.get());
        state.setTileId(tile.id);
    }
};

// The board view's QML in a shown 1440 x 900 window over a fake board, with mouse events sent
// to the window as the platform delivers them. The cards go without their shadow: a cached
// picture's texture outlives the window in Qt 6.4.
struct BoardViewFixture {
    test::FakeBoard board;
    std::unique_ptr<BoardViewController> controller;
    QQmlEngine engine;
    std::unique_ptr<QObject> view;
    // Goes first, taking the scene graph with it, and then the view's items.
    QQuickWindow window;

    explicit BoardViewFixture(const QList<Tile> &tiles)
    {
        board.model->setTiles(tiles);
        controller = std::make_unique<BoardViewController>(*board.model);
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.addImageProvider(ThumbnailImageProvider::providerId, new ThumbnailImageProvider(*board.model));
        window.resize(1440, 900);
    }

    // Shows the board and waits until the tiles' arrival has settled.
    bool show()
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tesserine/BoardWindow/BoardView.qml")));
        view.reset(component.createWithInitialProperties(
            {{QStringLiteral("controller"), QVariant::fromValue(controller.get())}}));
        auto *item = qobject_cast<QQuickItem *>(view.get());
        if (!item) {
            qWarning("%s", qPrintable(component.errorString()));
            return false;
        }
        item->setParentItem(window.contentItem());
        window.show();
        window.requestActivate();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        for (QQuickItem *slot : itemsNamed(window.contentItem(), QStringLiteral("tileSlot"))) {
            if (!QTest::qWaitFor([slot] { return slot->scale() == 1.0; }))
                return false;
        }
        return true;
    }
    // The overlay of the card whose centre is at that point of the board.
    QQuickItem *overlayAt(QPointF center) const
    {
        for (QQuickItem *item : itemsNamed(window.contentItem(), QStringLiteral("tilePointer"))) {
            if (item->mapToScene(QPointF(item->width() / 2, item->height() / 2)) == center)
                return item;
        }
        return nullptr;
    }
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, at, window.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }
    Tile stored(const QUuid &id) const { return board.model->tiles().at(board.model->tileIndex(id)); }
};

} // namespace

class TestTilePointerTileView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qml_register_types_Tesserine_BoardWindow(); }
    void init()
    {
        activationClickPending = false;
        ThumbnailCache::shared().clear();
    }

    void aPressRaisesTheTileAndClosesTheApplicationsBox()
    {
        StateFixture f;
        Tile above = makeTile(TileContent::plain(QStringLiteral("above")), QPointF(900, 400));
        above.zRank = 5;
        f.model->setTiles({f.tile, above});
        f.model->setNextZRank(6);
        f.model->setShowsApps(true);
        f.state.pointerPressed();
        QCOMPARE(f.model->tiles().at(f.model->tileIndex(f.tile.id)).zRank, 6);
        QVERIFY(!f.model->showsApps());
    }

    void aDragShowsALiveOffsetAndCommitsTheMove()
    {
        StateFixture f;
        f.state.copyOnClick();
        QVERIFY(f.state.magnified());
        QFile::remove(boardDocumentPath(f.dir.path()));
        f.state.pointerDragBegan();
        QVERIFY(f.model->isDragging());
        QVERIFY(!f.state.magnified());
        f.state.pointerDragChanged(30, -20);
        QCOMPARE(f.state.dragOffset(), QSizeF(30, -20));
        // Nothing moves on the board until the drag ends.
        QCOMPARE(centerOf(*f.model, f.tile.id), QPointF(500, 400));
        QVERIFY(!boardSaved(f));
        f.state.pointerDragEnded(120, 50);
        QCOMPARE(f.state.dragOffset(), QSizeF(0, 0));
        QCOMPARE(centerOf(*f.model, f.tile.id), QPointF(620, 450));
        QVERIFY(!f.model->isDragging());
        QVERIFY(boardSaved(f));
    }

    // The drop is settled like any move: onto a tile of the same size it is pushed a quarter of
    // its height down.
    void aDropOntoAnotherTileSettlesOffIt()
    {
        StateFixture f;
        Tile other = makeTile(TileContent::plain(QStringLiteral("other")), QPointF(800, 400));
        other.width = 200;
        other.height = 100;
        f.model->setTiles({f.tile, other});
        f.state.pointerDragBegan();
        f.state.pointerDragEnded(300, 0);
        const QPointF settled = centerOf(*f.model, f.tile.id);
        QCOMPARE(settled.x(), 800.0);
        QVERIFY(std::abs(settled.y() - 425) < 0.01);
    }

    void aResizeShowsALiveSizeAndCommitsIt_data()
    {
        QTest::addColumn<bool>("image");
        QTest::addColumn<TileEdge>("edge");
        QTest::addColumn<QPointF>("translation");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("center");
        // A 200 x 100 tile centred at (500, 400).
        QTest::newRow("left band 50 to the left")
            << false << TileEdge::left << QPointF(-50, 0) << QSizeF(250, 100) << QPointF(475, 400);
        QTest::newRow("right edge by +600")
            << false << TileEdge::right << QPointF(600, 0) << QSizeF(640, 100) << QPointF(720, 400);
        QTest::newRow("image bottom edge by +300")
            << true << TileEdge::bottom << QPointF(0, 300) << QSizeF(640, 320) << QPointF(500, 510);
    }
    void aResizeShowsALiveSizeAndCommitsIt()
    {
        QFETCH(bool, image);
        QFETCH(TileEdge, edge);
        QFETCH(QPointF, translation);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, center);
        Tile tile = makeTile(image ? TileContent::image(test::filledPng(QSize(40, 20), Qt::darkCyan))
                                   : TileContent::plain(QStringLiteral("text")),
                             QPointF(500, 400));
        tile.width = 200;
        tile.height = 100;
        StateFixture f(tile);
        f.state.pointerResizeBegan();
        QVERIFY(f.model->isDragging());
        QCOMPARE(f.state.resizeStart(), QSizeF(200, 100));
        f.state.pointerResizeChanged(edge, translation.x() / 2, translation.y() / 2);
        f.state.pointerResizeChanged(edge, translation.x(), translation.y());
        QCOMPARE(f.state.displayedSize(), size);
        QCOMPARE(f.state.resizeShift(), QSizeF(center.x() - 500, center.y() - 400));
        // The stored tile keeps its size until the resize ends.
        QCOMPARE(tileFrameSize(f.model->tiles().first()), QSizeF(200, 100));
        f.state.pointerResizeEnded(edge, translation.x(), translation.y());
        QVERIFY(!f.state.previewSize());
        QCOMPARE(f.state.resizeShift(), QSizeF(0, 0));
        QCOMPARE(tileFrameSize(f.model->tiles().first()), size);
        QCOMPARE(f.state.displayedSize(), size);
        QCOMPARE(centerOf(*f.model, f.tile.id), center);
        QVERIFY(!f.model->isDragging());
    }

    void aClickCopiesAndAnOptionClickFiltersByApplication()
    {
        StateFixture f;
        f.model->setEditingTileID(f.tile.id);
        f.state.pointerOptionClicked();
        QCOMPARE(f.model->filterAppKey(), std::optional<QString>(appKey(f.tile)));
        QVERIFY(!f.model->editingTileID());
        QVERIFY(!f.state.burst());
        QVERIFY(!f.pasteboard.stringForType(QStringLiteral("public.utf8-plain-text")));
        f.state.pointerClicked();
        QCOMPARE(f.pasteboard.stringForType(QStringLiteral("public.utf8-plain-text")).value_or(QString()),
                 QStringLiteral("copied text"));
        QVERIFY(f.state.burst());
    }

    // While a drag or resize is live, leaving the card ends hovering at once; before it, the
    // drag's start drops a pending delayed exit.
    void hoverDuringADragOrResize_data()
    {
        QTest::addColumn<bool>("resize");
        QTest::newRow("drag") << false;
        QTest::newRow("resize") << true;
    }
    void hoverDuringADragOrResize()
    {
        QFETCH(bool, resize);
        StateFixture f;
        f.state.hoverChanged(true);
        f.state.hoverChanged(false);
        if (resize) {
            f.state.pointerResizeBegan();
            f.state.pointerResizeChanged(TileEdge::right, 20, 0);
        } else {
            f.state.pointerDragBegan();
            f.state.pointerDragChanged(20, 0);
        }
        f.scheduler.advance(0.5);
        QVERIFY(f.state.hovering());
        f.state.hoverChanged(false);
        QVERIFY(!f.state.hovering());
        f.state.hoverChanged(true);
        QVERIFY(f.state.hovering());
    }

    // The same through the board view: mouse events on the card reach the overlay, the card
    // follows the pointer live and the model changes when the button goes up.
    void throughTheBoardView()
    {
        Tile text = makeTile(TileContent::plain(QStringLiteral("drag me")), QPointF(400, 300));
        text.width = 200;
        text.height = 100;
        const Tile other =
            makeTile(TileContent::plain(QStringLiteral("elsewhere")), QPointF(1000, 600), QStringLiteral("Other"));
        BoardViewFixture f({text, other});
        QVERIFY(f.show());
        QQuickItem *card = f.overlayAt(QPointF(400, 300));
        QVERIFY(card);

        // Hovering the card shows its border.
        f.send(QEvent::MouseMove, QPointF(380, 310), Qt::NoButton);
        f.send(QEvent::MouseMove, QPointF(400, 300), Qt::NoButton);
        TileViewState *state = nullptr;
        for (QQuickItem *item = card; item && !state; item = item->parentItem())
            state = item->findChild<TileViewState *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(state);
        QTRY_VERIFY(state->hovering());

        // A drag: the card follows at once, the board takes the move at the end.
        f.send(QEvent::MouseButtonPress, QPointF(400, 300));
        f.send(QEvent::MouseMove, QPointF(450, 330));
        f.send(QEvent::MouseMove, QPointF(500, 360));
        QCOMPARE(card->mapToScene(QPointF(100, 50)), QPointF(500, 360));
        QCOMPARE(centerOf(*f.board.model, text.id), QPointF(400, 300));
        f.send(QEvent::MouseButtonRelease, QPointF(500, 360));
        QCOMPARE(centerOf(*f.board.model, text.id), QPointF(500, 360));
        QCOMPARE(card->mapToScene(QPointF(100, 50)), QPointF(500, 360));

        // A resize by the right band: the card is at its live width at once, the left edge stays.
        f.send(QEvent::MouseButtonPress, QPointF(596, 360));
        f.send(QEvent::MouseMove, QPointF(640, 360));
        f.send(QEvent::MouseMove, QPointF(696, 360));
        QCOMPARE(card->width(), 300.0);
        QCOMPARE(card->mapToScene(QPointF(0, 0)), QPointF(400, 310));
        QCOMPARE(tileFrameSize(f.board.model->tiles().at(f.board.model->tileIndex(text.id))), QSizeF(200, 100));
        f.send(QEvent::MouseButtonRelease, QPointF(696, 360));
        QCOMPARE(tileFrameSize(f.board.model->tiles().at(f.board.model->tileIndex(text.id))), QSizeF(300, 100));
        QCOMPARE(card->mapToScene(QPointF(0, 0)), QPointF(400, 310));

        // A middle click shows only the tile's application; the other tile's view goes.
        f.send(QEvent::MouseButtonPress, QPointF(550, 360), Qt::MiddleButton);
        f.send(QEvent::MouseButtonRelease, QPointF(550, 360), Qt::MiddleButton);
        QCOMPARE(f.board.model->filterAppKey(), std::optional<QString>(appKey(text)));
        QVERIFY(!f.board.pasteboard.stringForType(QStringLiteral("public.utf8-plain-text")));
        f.board.model->setFilterAppKey(std::nullopt);

        // While the tile is edited its overlay is gone: presses go to the text.
        f.board.model->setEditingTileID(text.id);
        QTRY_VERIFY(itemsNamed(f.window.contentItem(), QStringLiteral("tilePointer")).size() == 1);
    }

    // An image tile resized by its bottom edge: the picture is stretched while the edge moves,
    // and while it decodes at the new size the last picture stays on the card.
    void anImageKeepsItsPictureThroughAResize()
    {
        Tile image = makeTile(TileContent::image(test::filledPng(QSize(400, 200), Qt::darkCyan)), QPointF(400, 300));
        image.width = 200;
        image.height = 100;
        BoardViewFixture f({image});
        QVERIFY(f.show());
        const QList<QQuickItem *> pictures = itemsNamed(f.window.contentItem(), QStringLiteral("picture"));
        QCOMPARE(pictures.size(), 1);
        QQuickItem *picture = pictures.first();
        QTRY_COMPARE(picture->property("status").toInt(), 1); // Image.Ready
        const QSizeF decoded = picture->property("sourceSize").toSizeF();
        const QList<QQuickItem *> previousPictures =
            itemsNamed(f.window.contentItem(), QStringLiteral("previousPicture"));
        QCOMPARE(previousPictures.size(), 1);
        QQuickItem *previous = previousPictures.first();
        QTRY_COMPARE(previous->property("status").toInt(), 1);

        f.send(QEvent::MouseButtonPress, QPointF(400, 346));
        for (int dy = 10; dy <= 100; dy += 10)
            f.send(QEvent::MouseMove, QPointF(400, 346 + dy));
        QCOMPARE(picture->height(), 200.0 - 24);
        QCOMPARE(picture->property("sourceSize").toSizeF(), decoded);
        QCOMPARE(picture->property("status").toInt(), 1);
        f.send(QEvent::MouseButtonRelease, QPointF(400, 446));
        QCOMPARE(tileFrameSize(f.stored(image.id)), QSizeF(400, 200));
        // The new size decodes; the card still shows the last picture meanwhile.
        QVERIFY(picture->property("sourceSize").toSizeF() != decoded);
        if (picture->property("status").toInt() != 1) {
            QVERIFY(previous->isVisible());
            QCOMPARE(previous->property("status").toInt(), 1);
        }
        QTRY_COMPARE(picture->property("status").toInt(), 1);
        QVERIFY(!previous->isVisible());
    }

    // The text's scroll bar lies just inside the right resize band: while it shows, a press on
    // it scrolls; the band beside it still resizes.
    void theTextScrollBarTakesItsOwnPress()
    {
        QString lines;
        for (int i = 0; i < 60; ++i)
            lines += QStringLiteral("line %1\n").arg(i);
        Tile text = makeTile(TileContent::plain(lines), QPointF(400, 300));
        text.width = 200;
        text.height = 200;
        BoardViewFixture f({text});
        QVERIFY(f.show());
        QList<QQuickItem *> bars;
        for (QQuickItem *item : itemsNamed(f.window.contentItem(), QString())) {
            if (item->inherits("QQuickScrollBar") && item->property("orientation").toInt() == Qt::Vertical)
                bars.append(item);
        }
        QCOMPARE(bars.size(), 1);
        QQuickItem *bar = bars.first();
        const QRectF onScene = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        QVERIFY2(onScene.right() <= 500 - 10 && onScene.left() >= 400, qPrintable(QString::number(onScene.left())));
        // The wheel scrolls the text and shows the bar.
        const QPointF inside(400, 300);
        QWheelEvent wheel(inside, f.window.mapToGlobal(inside), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&f.window, &wheel);
        QTRY_VERIFY(bar->property("position").toDouble() > 0);
        const double position = bar->property("position").toDouble();
        f.send(QEvent::MouseButtonPress, QPointF(onScene.center().x(), 360));
        QVERIFY(bar->property("pressed").toBool());
        f.send(QEvent::MouseButtonRelease, QPointF(onScene.center().x(), 360));
        QVERIFY(bar->property("position").toDouble() > position);
        QCOMPARE(tileFrameSize(f.stored(text.id)), QSizeF(200, 200));
    }
};

QTEST_MAIN(TestTilePointerTileView)

#include "test_tile_pointer_tile_view.moc"
