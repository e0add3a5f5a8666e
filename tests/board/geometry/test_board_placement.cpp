// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/geometry/BoardPlacement.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardPreferences.h"
#include "board/storage/BoardStorage.h"
#include "support/FakeBoard.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace tesserine;

namespace {

// Checks where tiles and the archive stack land on a board when they are placed, arranged,
// dragged, resized, restored or carried over to a new board size. A test builds a Board, fills its
// model directly, calls one of the free placement functions and reads the result back in board
// points. The model stores centres as fractions of the board size, so Board converts in both
// directions and needs a size before it can make tiles. Where saving matters, a test also looks
// for the document file straight after the call, so the write must be finished by then.
const QSizeF standardBoard(1440, 900);
// Defaults key for the marker that records the default corner as used. It must equal the key
// placeArchiveAtDefaultCorner() writes, since a test compares the recorded writes with it.
const QString archiveCornerKey = QStringLiteral("TesserineArchiveCorner");

// A model on a board of known size with its own defaults, preferences and board folder.
struct Board : test::FakeServices {
    std::unique_ptr<BoardModel> model;

    // The base class is initialised first, so the preset and the tile limit are already in the
    // defaults when the model is built on environment().
    explicit Board(TileSize preset = TileSize::medium, QSizeF size = standardBoard, qint64 tileLimit = 18)
        : FakeServices(
              {{DefaultsKeys::tileSize.name, tileSizeRawValue(preset)}, {DefaultsKeys::tileLimit.name, tileLimit}})
    {
        model = std::make_unique<BoardModel>(environment());
        model->setBoardSize(size);
        // Drops whatever set-up wrote, so that writes() later lists only what the function under
        // test wrote.
        defaults.clearWrites();
    }

    QString documentPath() const { return boardDocumentPath(dir.path()); }
    // Tells only that the document exists, not how often or when it was written. Filling the model
    // through add() or archiveAt() does not create it, which the tests expecting no save depend
    // on.
    bool saved() const { return QFile::exists(documentPath()); }
    void forgetSaves() { QFile::remove(documentPath()); }

    // Appends at the end of the list, where the oldest tile belongs: of several tiles added, the
    // first counts as the newest. The returned copy keeps the tile as it was added, for its id or
    // for a later comparison.
    Tile add(QPointF center, std::optional<QSizeF> size = std::nullopt, bool pinned = false)
    {
        Tile tile = makeTileAt(center, size, pinned);
        QList<Tile> tiles = model->tiles();
        tiles.append(tile);
        model->setTiles(tiles);
        return tile;
    }

    Tile makeTileAt(QPointF center, std::optional<QSizeF> size = std::nullopt, bool pinned = false) const
    {
        Tile tile;
        tile.id = QUuid::createUuid();
        const QSizeF board = model->boardSize();
        // Fractions of the size the model has now: x = 500 on a board 1440 wide is stored as about
        // 0.347. If the board size changes afterwards, the same tile reads back at another point
        // until boardDidResize() converts it.
        tile.centerX = center.x() / board.width();
        tile.centerY = center.y() / board.height();
        // Without a size, width and height stay unset, which is a case of its own for the
        // placement code and not the same as storing 204 x 141.
        if (size) {
            tile.width = size->width();
            tile.height = size->height();
        }
        tile.pinned = pinned;
        tile.content = TileContent::plain(tile.id.toString());
        return tile;
    }

    // An archive of one tile whose stack is centred on center.
    void archiveAt(QPointF center)
    {
        // The stack needs a tile to count as an obstacle. That tile's own position plays no part,
        // as the stack is placed by the archive centre alone.
        model->setArchive({makeTileAt(QPointF(0, 0))});
        const QSizeF board = model->boardSize();
        model->setArchiveCenter(center.x() / board.width(), center.y() / board.height());
    }

    QPointF centerOf(const QUuid &id) const
    {
        const int index = model->tileIndex(id);
        // NaN fails every comparison in near(), so a tile that has disappeared can never pass as
        // being in the right place.
        if (index < 0)
            return QPointF(qQNaN(), qQNaN());
        const Tile &tile = model->tiles()[index];
        // Uses the effective size, as the placement code's callers see it, so the point is right
        // after a test has changed the board size too.
        const QSizeF board = effectiveBoardSize(*model);
        return QPointF(tile.centerX * board.width(), tile.centerY * board.height());
    }

    QPointF archivePoint() const { return archiveCenter(*model).value_or(QPointF(qQNaN(), qQNaN())); }
};

// Compares each axis on its own with a small tolerance, because points go through a division and a
// multiplication by the board size and may not come back bit for bit.
bool near(QPointF a, QPointF b, double tolerance = 1e-3)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

QByteArray describe(QPointF p)
{
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 4).arg(p.y(), 0, 'f', 4).toUtf8();
}

// A macro and not a function, so that a failing QVERIFY2 returns from the test itself and reports
// the test's line. The two locals make sure each argument is evaluated once.
#define COMPARE_POINT(actual, expected)                                                                                \
    do {                                                                                                               \
        const QPointF a_ = (actual);                                                                                   \
        const QPointF e_ = (expected);                                                                                 \
        QVERIFY2(near(a_, e_), describe(a_) + " != " + describe(e_));                                                  \
    } while (false)

// Slot centre of a medium cell on the standard board.
QPointF mediumSlot(int column, int row)
{
    // The grid starts at (20, 102) and steps by the 204 x 141 cell plus a gap of 18, giving 222
    // and 159. The other 102 and the 70.5 are half a cell. Slot (1, 0) is therefore centred on
    // (344, 172.5).
    return QPointF(20 + column * 222 + 102, 102 + row * 159 + 70.5);
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data. Every run
// builds a new Board, so nothing in the model carries over from row to row.
class TestBoardPlacement : public QObject {
    Q_OBJECT

private slots:
    void placementSkipsWhatCoversASlot_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QPointF>("center");
        // The scenario text selects the set-up in the test below. A text that matches no branch
        // there, like this one, leaves the board empty.
        QTest::newRow("empty board") << QStringLiteral("empty") << mediumSlot(0, 0);
        QTest::newRow("second tile") << QStringLiteral("one tile") << mediumSlot(1, 0);
        QTest::newRow("pinned tile") << QStringLiteral("pinned") << mediumSlot(1, 0);
        QTest::newRow("archive over column 0") << QStringLiteral("archive") << mediumSlot(1, 0);
        QTest::newRow("archive without tiles is no obstacle") << QStringLiteral("empty archive") << mediumSlot(0, 0);
        QTest::newRow("the tile itself") << QStringLiteral("own id") << mediumSlot(0, 0);
        QTest::newRow("full board overlaps the last row") << QStringLiteral("full") << mediumSlot(0, 4);
    }
    void placementSkipsWhatCoversASlot()
    {
        QFETCH(QString, scenario);
        QFETCH(QPointF, center);
        Board board;
        // An id that is not on the board, so all tiles present are obstacles. The "own id"
        // scenario replaces it with the id of the tile in the slot, which must then be ignored.
        QUuid id = QUuid::createUuid();
        if (scenario == QLatin1String("one tile")) {
            board.add(mediumSlot(0, 0));
        } else if (scenario == QLatin1String("pinned")) {
            board.add(mediumSlot(0, 0), QSizeF(204, 141), true);
        } else if (scenario == QLatin1String("archive")) {
            // The 204 x 360 stack covers x 20 to 224 and y 102 to 462, so it blocks column 0 in
            // the first three rows. The search goes along a row first and finds column 1 of row 0.
            board.archiveAt(QPointF(122, 282));
        } else if (scenario == QLatin1String("empty archive")) {
            board.archiveAt(QPointF(122, 282));
            board.model->setArchive({});
        } else if (scenario == QLatin1String("own id")) {
            id = board.add(mediumSlot(0, 0)).id;
        } else if (scenario == QLatin1String("full")) {
            // Six by five is all that fits: a seventh column would end at 1556 on a board 1440
            // wide, a sixth row at 1038 on one 900 high.
            for (int r = 0; r < 5; ++r) {
                for (int c = 0; c < 6; ++c)
                    board.add(mediumSlot(c, r));
            }
        }
        COMPARE_POINT(placementCenter(*board.model, id, 204, 141), center);
    }

    // A tile without a stored size counts as the medium cell, whatever the preset.
    void sizelessTileIsMediumOnSmallPreset()
    {
        Board board(TileSize::small);
        // Centred on the first small slot, the tile spans x -5.5 to 198.5 when taken as 204 wide.
        // That reaches 7.5 into the second small column, which starts at 191, so the third is the
        // first one free. Taken as 153 wide it would leave the second free.
        board.add(QPointF(20 + 76.5, 102 + 53));
        COMPARE_POINT(placementCenter(*board.model, QUuid::createUuid(), 153, 106),
                      QPointF(20 + 2 * 171 + 76.5, 102 + 53));
    }

    void arrangeKeepsPinnedAndFillsOldestFirst_data()
    {
        QTest::addColumn<TileSize>("preset");
        QTest::addColumn<QList<QPointF>>("expected");
        // Newest first, so the oldest (last) tile takes the first free slot.
        QTest::newRow("medium") << TileSize::medium
                                << QList<QPointF>{mediumSlot(4, 0), mediumSlot(3, 0), mediumSlot(1, 0)};
        // The medium-sized pinned tiles cover two small columns and two rows each.
        QTest::newRow("small") << TileSize::small
                               << QList<QPointF>{QPointF(20 + 6 * 171 + 76.5, 155), QPointF(20 + 5 * 171 + 76.5, 155),
                                                 QPointF(20 + 4 * 171 + 76.5, 155)};
    }
    void arrangeKeepsPinnedAndFillsOldestFirst()
    {
        QFETCH(TileSize, preset);
        QFETCH(QList<QPointF>, expected);
        Board board(preset);
        // The unpinned tiles start with different sizes and away from the slots, so the checks
        // below show that arranging replaces both size and position.
        const Tile newest = board.add(QPointF(900, 700), QSizeF(400, 300));
        const Tile pinnedA = board.add(mediumSlot(0, 0), QSizeF(204, 141), true);
        const Tile middle = board.add(QPointF(300, 600));
        const Tile pinnedB = board.add(mediumSlot(2, 0), std::nullopt, true);
        const Tile oldest = board.add(QPointF(1000, 300), QSizeF(136, 56));

        arrangeTiles(*board.model);

        const QSizeF cell = cellSize(preset);
        // Same order as the expected lists, newest to oldest.
        const QList<QUuid> unpinned{newest.id, middle.id, oldest.id};
        for (int i = 0; i < unpinned.size(); ++i) {
            const Tile &tile = board.model->tiles()[board.model->tileIndex(unpinned[i])];
            QCOMPARE(tile.width, std::optional<double>(cell.width()));
            QCOMPARE(tile.height, std::optional<double>(cell.height()));
            COMPARE_POINT(board.centerOf(unpinned[i]), expected[i]);
        }
        // Compares whole tiles, so pinned ones may not change in any field. The second has no
        // stored size and must not be given one.
        QCOMPARE(board.model->tiles()[board.model->tileIndex(pinnedA.id)], pinnedA);
        QCOMPARE(board.model->tiles()[board.model->tileIndex(pinnedB.id)], pinnedB);
        QVERIFY(board.saved());
    }

    void moveSettlesOffObstacles_data()
    {
        QTest::addColumn<QString>("under");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("drop");
        QTest::addColumn<QPointF>("settled");
        const QPointF spot(700, 450);
        // Settling takes the shortest way that leaves three quarters of the tile covered. For 204
        // x 141 that is 141 / 4 = 35.25 down against 204 / 4 = 51 sideways; for 136 x 300 below it
        // is 34 sideways against 75 down.
        QTest::newRow("exact drop on a tile: down")
            << QStringLiteral("tile") << QSizeF(204, 141) << spot << spot + QPointF(0, 35.25);
        QTest::newRow("tall tile: right")
            << QStringLiteral("tile") << QSizeF(136, 300) << spot << spot + QPointF(34, 0);
        // A shift of 0.3 of the width leaves 70 % covered, less than the 75 % at which settling
        // stops, so the drop point is kept.
        QTest::newRow("70 % overlap stays") << QStringLiteral("tile") << QSizeF(204, 141)
                                            << spot + QPointF(0.3 * 204, 0) << spot + QPointF(0.3 * 204, 0);
        QTest::newRow("pinned tiles are obstacles too")
            << QStringLiteral("pinned") << QSizeF(204, 141) << spot << spot + QPointF(0, 35.25);
        // Off the 204 x 360 stack sideways: a quarter of the tile's width.
        QTest::newRow("archive: right") << QStringLiteral("archive") << QSizeF(204, 141) << spot
                                        << spot + QPointF(51, 0);
        // At least 48 points of the tile stay on the board: its right edge is held at x = 48 and
        // its top edge at 900 - 48 = 852.
        QTest::newRow("partly off the board") << QStringLiteral("nothing") << QSizeF(204, 141) << QPointF(-300, 1200)
                                              << QPointF(48 - 102, 900 - 48 + 70.5);
    }
    void moveSettlesOffObstacles()
    {
        QFETCH(QString, under);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, drop);
        QFETCH(QPointF, settled);
        Board board;
        const QPointF spot(700, 450);
        if (under == QLatin1String("tile"))
            board.add(spot, size);
        else if (under == QLatin1String("pinned"))
            board.add(spot, size, true);
        else if (under == QLatin1String("archive"))
            board.archiveAt(spot);
        const Tile moving = board.add(QPointF(300, 300), size);
        // Set by hand, so that the check after the call proves moveTile() ended the drag.
        board.model->setIsDragging(true);

        // moveTile() takes a distance, not a target, hence the subtraction of the starting point
        // (300, 300).
        moveTile(*board.model, moving.id, drop.x() - 300, drop.y() - 300);

        QVERIFY(!board.model->isDragging());
        COMPARE_POINT(board.centerOf(moving.id), settled);
        QVERIFY(board.saved());
    }

    void resizeClampsWithoutSettling()
    {
        Board board;
        const Tile other = board.add(QPointF(700, 450));
        const Tile tile = board.add(QPointF(600, 450));
        board.model->setIsDragging(true);

        // Onto the other tile and partly below the board: clamped, never pushed off.
        resizeTile(*board.model, tile.id, 1000, 10, 100, 600);

        QVERIFY(!board.model->isDragging());
        const Tile &resized = board.model->tiles()[board.model->tileIndex(tile.id)];
        QCOMPARE(resized.width, std::optional<double>(640));
        QCOMPARE(resized.height, std::optional<double>(56));
        COMPARE_POINT(board.centerOf(tile.id), QPointF(700, 900 - 48 + 28));
        COMPARE_POINT(board.centerOf(other.id), QPointF(700, 450));
        QVERIFY(board.saved());
    }

    void gesturesOnAVanishedTileOnlyEndTheDrag()
    {
        Board board;
        const Tile tile = board.add(QPointF(300, 300));
        const QList<Tile> before = board.model->tiles();
        // Stands for a tile that went away during the gesture. The drag flag must still be
        // cleared, or the model would stay in the dragging state, but nothing may be changed or
        // saved.
        const QUuid gone = QUuid::createUuid();

        board.model->setIsDragging(true);
        moveTile(*board.model, gone, 50, 50);
        QVERIFY(!board.model->isDragging());

        board.model->setIsDragging(true);
        resizeTile(*board.model, gone, 300, 300, 50, 50);
        QVERIFY(!board.model->isDragging());

        restoreFromArchive(*board.model, gone);
        QCOMPARE(board.model->tiles(), before);
        QVERIFY(!board.saved());
    }

    void enlargingKeepsAbsolutePositions()
    {
        Board board;
        const Tile tile = board.add(QPointF(500, 400));
        board.archiveAt(QPointF(1322, 704));
        // The new size goes into the model first; boardDidResize() is then given the old one,
        // which it needs to turn the stored fractions back into points.
        board.model->setBoardSize(QSizeF(2000, 1200));

        boardDidResize(*board.model, 1440, 900);

        COMPARE_POINT(board.centerOf(tile.id), QPointF(500, 400));
        COMPARE_POINT(board.archivePoint(), QPointF(1322, 704));
        // The fraction itself must be rewritten to 0.25. Left at 500 / 1440, the tile would have
        // moved to about x = 694.
        QCOMPARE(board.model->tiles().first().centerX, 500.0 / 2000);
        QVERIFY(board.saved());
    }

    void shrinkingPullsBackThenSettles()
    {
        Board board;
        // Both land on (854, 622.5) on an 800 x 600 board; the first is then pushed up, as right
        // and down would leave the board.
        const Tile first = board.add(QPointF(1300, 800));
        // Limited to 800 - 48 + 102 = 854 and 600 - 48 + 70.5 = 622.5, like the first. Once the
        // first has moved up by 35.25, the two overlap by 75 % and this one can stay.
        const Tile second = board.add(QPointF(1350, 820));
        // Kept in place by the shrink, exactly where the archive stack is pulled back to.
        const Tile underArchive = board.add(QPointF(682, 404));
        // The stack is kept wholly on the board with a margin of 16, so its centre ends 118 from
        // the right and 196 from the bottom. It must be moved before tiles settle, or the tile at
        // (682, 404) would find nothing in its way.
        board.archiveAt(QPointF(1322, 704));
        board.model->setBoardSize(QSizeF(800, 600));

        boardDidResize(*board.model, 1440, 900);

        COMPARE_POINT(board.centerOf(first.id), QPointF(854, 622.5 - 35.25));
        COMPARE_POINT(board.centerOf(second.id), QPointF(854, 622.5));
        COMPARE_POINT(board.archivePoint(), QPointF(800 - 118, 600 - 196));
        // Settled off the stack where it now is: a quarter of the tile's width to the right.
        COMPARE_POINT(board.centerOf(underArchive.id), QPointF(682 + 51, 404));
    }

    // One slot only, and the vertical clamp range inverts (90 < 94): still a finite place.
    void tinyBoardKeepsTilesFinite()
    {
        Board board(TileSize::medium, QSizeF(120, 90));
        // The top edge may not go above 46, giving a centre of 116.5, yet keeping 48 points
        // visible would ask for 90 - 48 + 70.5 = 112.5 at most. The upper limit of the board wins
        // here.
        COMPARE_POINT(placementCenter(*board.model, QUuid::createUuid(), 204, 141), QPointF(122, 116.5));
        const Tile first = board.add(QPointF(122, 116.5));
        // The only slot is taken: the fallback lands on it again.
        COMPARE_POINT(placementCenter(*board.model, QUuid::createUuid(), 204, 141), QPointF(122, 116.5));
        const Tile second = board.add(QPointF(60, 60));
        // Drops the tile at (122, 116), almost exactly on the first one, so settling runs while
        // the vertical range is inverted.
        moveTile(*board.model, second.id, 62, 56);
        const QPointF settled = board.centerOf(second.id);
        QVERIFY(qIsFinite(settled.x()) && qIsFinite(settled.y()));
        // Either of the two contradictory limits, or a value between them, is accepted; only the
        // first tile's place is fixed exactly.
        QVERIFY(settled.y() >= 112.5 && settled.y() <= 116.5);
        COMPARE_POINT(board.centerOf(first.id), QPointF(122, 116.5));
    }

    void resizeFromAnUnknownSizeChangesNothing()
    {
        Board board;
        board.add(QPointF(500, 400));
        const QList<Tile> before = board.model->tiles();
        board.model->setBoardSize(QSizeF(800, 600));
        // An old size of zero gives no way to turn fractions into points, so the stored fractions
        // must stay as they are and nothing is saved.
        boardDidResize(*board.model, 0, 0);
        QCOMPARE(board.model->tiles(), before);
        QVERIFY(!board.saved());
    }

    void defaultArchiveCorner_data()
    {
        QTest::addColumn<QVariant>("marker");
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<bool>("placed");
        // Placement is skipped only if the marker is the text "bottomRight" and the archive has a
        // position. Each of the other rows breaks one of these conditions or both.
        QTest::newRow("first time") << QVariant() << false << true;
        QTest::newRow("already placed") << QVariant(QStringLiteral("bottomRight")) << true << false;
        QTest::newRow("other text") << QVariant(QStringLiteral("topLeft")) << true << true;
        QTest::newRow("not text") << QVariant(qint64(1)) << true << true;
        QTest::newRow("marker without position") << QVariant(QStringLiteral("bottomRight")) << false << true;
    }
    void defaultArchiveCorner()
    {
        QFETCH(QVariant, marker);
        QFETCH(bool, hasPosition);
        QFETCH(bool, placed);
        Board board;
        board.archiveAt(QPointF(400, 400));
        // Clears only the x half, so a position with one coordinate missing has to count as no
        // position.
        if (!hasPosition)
            board.model->setArchiveCenter(std::nullopt, 0.5);
        // Seeding is not recorded as a write, so the "already placed" row can still expect an
        // empty list of writes.
        if (marker.isValid())
            board.defaults.seed(archiveCornerKey, marker);
        board.model->setNextZRank(7);

        placeArchiveAtDefaultCorner(*board.model);

        if (placed) {
            // Half the stack plus a margin of 16 from the corner: 1440 - 102 - 16 = 1322 and 900 -
            // 180 - 16 = 704.
            COMPARE_POINT(board.archivePoint(), QPointF(1322, 704));
            // An archive without a rank takes the next one, 7, and moves the counter on to 8, so a
            // later tile does not get the same rank.
            QCOMPARE(board.model->archiveZRank(), 7);
            QCOMPARE(board.model->nextZRank(), 8);
            QCOMPARE(board.defaults.writes(), QStringList{archiveCornerKey});
            QCOMPARE(board.defaults.value(archiveCornerKey), QVariant(QStringLiteral("bottomRight")));
            QVERIFY(board.saved());
            const std::optional<QRectF> rect = archiveRect(*board.model);
            QVERIFY(rect);
            QCOMPARE(rect->size(), QSizeF(204, 360));
        } else {
            COMPARE_POINT(board.archivePoint(), QPointF(400, 400));
            QCOMPARE(board.model->archiveZRank(), 0);
            QVERIFY(board.defaults.writes().isEmpty());
            QVERIFY(!board.saved());
        }
    }

    void defaultCornerLeavesRankAndEmptyArchiveAlone()
    {
        Board board;
        // With no archived tiles the call does nothing and leaves the marker unwritten, so the
        // default corner is still available once the archive has a tile.
        placeArchiveAtDefaultCorner(*board.model);
        QVERIFY(!archiveCenter(*board.model));
        QVERIFY(board.defaults.writes().isEmpty());

        board.archiveAt(QPointF(400, 400));
        // A rank other than 0 counts as already given: the archive keeps it and the counter is not
        // used up.
        board.model->setArchiveZRank(3);
        placeArchiveAtDefaultCorner(*board.model);
        QCOMPARE(board.model->archiveZRank(), 3);
        QCOMPARE(board.model->nextZRank(), 1);
    }

    void setArchiveCenterClampsWithoutSaving()
    {
        Board board(TileSize::large);
        QVERIFY(!archiveCenter(*board.model));
        setArchiveCenter(*board.model, QPointF(5000, -5000));
        // The large stack is 272 wide, so x stops at half of that plus 16 from the right border.
        // The lower limit for y is the top edge at 46 plus half the height of 360.
        COMPARE_POINT(board.archivePoint(), QPointF(1440 - 136 - 16, 226));
        QVERIFY(!board.saved());
    }

    void restoreBringsTileBackAndAppliesLimit()
    {
        Board board(TileSize::medium, standardBoard, 6);
        // Fills row 0 and reaches the limit of six exactly, so restoring one more tile has to push
        // another out.
        for (int c = 0; c < 6; ++c)
            board.add(mediumSlot(c, 0));
        const QUuid oldest = board.model->tiles().last().id;
        // Stored size kept as it is; it spans two columns and two rows.
        Tile archived = board.makeTileAt(QPointF(0, 0), QSizeF(300, 200));
        archived.createdAt = Date{100.0};
        board.model->setArchive({archived});
        board.model->setNextZRank(40);

        restoreFromArchive(*board.model, archived.id);

        const Tile &restored = board.model->tiles().first();
        QCOMPARE(restored.id, archived.id);
        QCOMPARE(restored.zRank, 40);
        QCOMPARE(restored.width, std::optional<double>(300));
        QCOMPARE(restored.height, std::optional<double>(200));
        // Row 0 is taken, so the tile's upper left corner goes to the first slot of row 1 at (20,
        // 261). Its centre follows from its own 300 x 200 size, not from the cell.
        COMPARE_POINT(board.centerOf(archived.id), QPointF(20 + 150, 102 + 159 + 100));
        // Seven unpinned tiles against a limit of six: the oldest went to the archive.
        QCOMPARE(board.model->tileCount(), 6);
        // One tile left the archive and one came in, so the count alone proves little; the id
        // shows it is the oldest tile and not the one just restored.
        QCOMPARE(board.model->archiveCount(), 1);
        QCOMPARE(board.model->archive().first().id, oldest);
        QVERIFY(board.saved());
    }

    void boardSizeFallsBackToTheScreen()
    {
        Board board;
        board.model->setBoardSize(QSizeF(0, 0));
        // The source is shared beyond this Board, so the earlier one is kept and put back at the
        // end for the tests that follow.
        const ScreenSizeSource previous = setScreenSizeSource([] { return std::optional<QSizeF>(QSizeF(1000, 700)); });
        QCOMPARE(effectiveBoardSize(*board.model), QSizeF(1000, 700));
        setScreenSizeSource([] { return std::optional<QSizeF>(); });
        // The last resort when neither the model nor the screen has a size. A size set on the
        // model takes precedence again below.
        QCOMPARE(effectiveBoardSize(*board.model), QSizeF(1280, 800));
        board.model->setBoardSize(QSizeF(900, 500));
        QCOMPARE(effectiveBoardSize(*board.model), QSizeF(900, 500));
        setScreenSizeSource(previous);
    }
};

// Generates main() with an application object and runs the slots of the class. As the class with
// Q_OBJECT is defined in a .cpp file, its moc output has to be included after it.
QTEST_MAIN(TestBoardPlacement)
#include "test_board_placement.moc"
