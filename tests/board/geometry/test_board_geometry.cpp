// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/geometry/BoardGeometry.h"

#include <QTest>

using namespace tesserine;

namespace {

// QRectF is placed by its top-left corner while the geometry functions work with centres, so half
// the size is taken off: centre (500, 400) with 204 x 141 starts at (398, 329.5).
QRectF centered(QPointF center, QSizeF size)
{
    return QRectF(center.x() - size.width() / 2, center.y() - size.height() / 2, size.width(), size.height());
}

// Checks each axis by itself, so the accepted area is a square and not a circle.
bool near(QPointF a, QPointF b, double tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// Lets a data row spell its cells as {column, row} pairs, counted from 0 at the top left.
CellSet cells(std::initializer_list<Cell> list)
{
    return CellSet(list.begin(), list.end());
}

} // namespace

// addColumn() and QFETCH pass values through Qt's meta-type system, which has to know these types.
// The macro specialises a template of the global namespace, so it stands outside the unnamed one.
Q_DECLARE_METATYPE(TileSize)
Q_DECLARE_METATYPE(CellSet)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QSizeF>)

class TestBoardGeometry : public QObject {
    Q_OBJECT

private slots:
    // Medium slots repeat every 222 points across and 159 down, a cell of 204 x 141 plus a gap of
    // 18. The last column needs no gap after it, hence the + 18. Rows work the same way with 102
    // points off the top and 20 off the bottom: (900 - 102 - 20 + 18) / 159 is 5.006, so 900
    // points only just hold five.
    void gridCounts_data()
    {
        QTest::addColumn<TileSize>("preset");
        QTest::addColumn<QSizeF>("board");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("medium 1440x900") << TileSize::medium << QSizeF(1440, 900) << 6 << 5;
        QTest::newRow("small 1440x900") << TileSize::small << QSizeF(1440, 900) << 8 << 6;
        QTest::newRow("large 1440x900") << TileSize::large << QSizeF(1440, 900) << 4 << 3;
        // (1440 - 40 + 18) / 222 is 6.39; one point less than 6 full pitches drops to 5.
        QTest::newRow("exact fit") << TileSize::medium << QSizeF(40 - 18 + 6 * 222, 102 + 20 - 18 + 5 * 159) << 6 << 5;
        QTest::newRow("just short") << TileSize::medium << QSizeF(40 - 18 + 6 * 222 - 1, 102 + 20 - 18 + 5 * 159 - 1)
                                    << 5 << 4;
        // Less than one full pitch, or even a negative remainder, still gives one column and one
        // row, so callers never get a grid without cells.
        QTest::newRow("tiny board") << TileSize::medium << QSizeF(50, 40) << 1 << 1;
        QTest::newRow("empty board") << TileSize::large << QSizeF(0, 0) << 1 << 1;
    }
    void gridCounts()
    {
        QFETCH(TileSize, preset);
        QFETCH(QSizeF, board);
        QFETCH(int, columns);
        QFETCH(int, rows);
        const BoardGrid grid = makeBoardGrid(board, preset);
        QCOMPARE(grid.columnCount(), columns);
        QCOMPARE(grid.rowCount(), rows);
    }

    // A span counts the pitches a size takes, gap included and rounded up: 300 + 18 is 1.43
    // pitches, so 2 columns. Columns stop at the grid's 6, or a very wide tile could never be
    // placed. Rows do not stop: 2000 + 18 is 12.7 pitches and gives 13, though the board has 5.
    void cellSpanLimitsColumnsOnly_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("one cell") << QSizeF(204, 141) << 1 << 1;
        QTest::newRow("300 wide") << QSizeF(300, 141) << 2 << 1;
        QTest::newRow("one point past a pitch") << QSizeF(205, 142) << 2 << 2;
        QTest::newRow("zero size") << QSizeF(0, 0) << 1 << 1;
        QTest::newRow("wider than the board") << QSizeF(5000, 141) << 6 << 1;
        QTest::newRow("taller than the board") << QSizeF(204, 2000) << 1 << 13;
    }
    void cellSpanLimitsColumnsOnly()
    {
        QFETCH(QSizeF, size);
        QFETCH(int, columns);
        QFETCH(int, rows);
        const BoardGrid grid = makeBoardGrid(QSizeF(1440, 900), TileSize::medium);
        QCOMPARE(grid.cellSpan(size.width(), size.height()), (CellSpan{columns, rows}));
    }

    // A cell is taken only if the obstacle covers some area of its slot. Sharing an edge or having
    // no width does not count, otherwise a tile exactly one slot large would also block its
    // neighbours.
    void occupiedCellsNeedPositiveOverlap_data()
    {
        QTest::addColumn<QRectF>("obstacle");
        QTest::addColumn<CellSet>("expected");
        // Slot (0, 0) is x 20...242, y 102...261 (the gaps included).
        QTest::newRow("inside one slot") << QRectF(30, 110, 50, 50) << cells({{0, 0}});
        QTest::newRow("touching the next slot's edge") << QRectF(20, 102, 222, 159) << cells({{0, 0}});
        // 20 + 223 is 243 and 102 + 160 is 262, each one point past the slot's end at 242 and 261.
        // That takes the neighbours on both axes and the one diagonally between them.
        QTest::newRow("one point into the next")
            << QRectF(20, 102, 223, 160) << cells({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
        QTest::newRow("in the top strip") << QRectF(0, 0, 1440, 102) << CellSet();
        QTest::newRow("in the left margin") << QRectF(0, 102, 20, 700) << CellSet();
        QTest::newRow("zero width") << QRectF(100, 110, 0, 50) << CellSet();
    }
    void occupiedCellsNeedPositiveOverlap()
    {
        QFETCH(QRectF, obstacle);
        QFETCH(CellSet, expected);
        const BoardGrid grid = makeBoardGrid(QSizeF(1440, 900), TileSize::medium);
        QCOMPARE(grid.occupiedCells({obstacle}), expected);
    }

    // The search goes along a row before it moves down, and wants every cell of the tile's span
    // free. The centre is the slot origin plus half the tile's own size, so tiles of different
    // sizes line up at their top-left corners: column 1 starts at 242, and a width of 300 gives
    // 392.
    void firstFreeCenter_data()
    {
        QTest::addColumn<CellSet>("occupied");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("center");
        QTest::addColumn<CellSet>("marked");
        QTest::newRow("empty board") << CellSet() << QSizeF(204, 141) << QPointF(122, 172.5) << cells({{0, 0}});
        QTest::newRow("second tile") << cells({{0, 0}}) << QSizeF(204, 141) << QPointF(344, 172.5)
                                     << cells({{0, 0}, {1, 0}});
        QTest::newRow("short tile sits on the slot origin")
            << CellSet() << QSizeF(204, 56) << QPointF(122, 130) << cells({{0, 0}});
        QTest::newRow("300 wide spans two")
            << cells({{0, 0}}) << QSizeF(300, 141) << QPointF(392, 172.5) << cells({{0, 0}, {1, 0}, {2, 0}});
        // Columns 4 and 5 are the last pair a two-column tile can take.
        QTest::newRow("300 wide in the last pair")
            << cells({{0, 0}, {1, 0}, {2, 0}, {3, 0}}) << QSizeF(300, 141) << QPointF(1058, 172.5)
            << cells({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
        // Column 4 is free but column 5 is taken, so no pair is left in row 0. The tile goes to
        // row 1, with its centre at 20 + 150 and 261 + 70.5.
        QTest::newRow("300 wide skips a split row")
            << cells({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0}}) << QSizeF(300, 141) << QPointF(170, 331.5)
            << cells({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {0, 1}, {1, 1}});
        // 200 + 18 is more than one pitch of 159, so two rows are needed. Cell (0, 0) is free but
        // (0, 1) below it is not, and column 1 is the first that fits.
        QTest::newRow("two rows tall") << cells({{0, 1}}) << QSizeF(204, 200) << QPointF(344, 202)
                                       << cells({{0, 1}, {1, 0}, {1, 1}});
    }
    void firstFreeCenter()
    {
        QFETCH(CellSet, occupied);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, center);
        QFETCH(CellSet, marked);
        const BoardGrid grid = makeBoardGrid(QSizeF(1440, 900), TileSize::medium);
        QCOMPARE(grid.firstFreeCenter(occupied, size.width(), size.height()), center);
        // The set is both input and output: the chosen cells are added to it, so placing several
        // tiles with the same set does not give two of them the same place.
        QCOMPARE(occupied, marked);
    }

    // With no free cell a tile still gets a place, at the left end of the bottom row, where it
    // overlaps what is there. No cell is added, as the position is not free.
    void fullBoardFallsBackToLastRow()
    {
        const BoardGrid grid = makeBoardGrid(QSizeF(1440, 900), TileSize::medium);
        CellSet occupied;
        for (int r = 0; r < grid.rowCount(); ++r) {
            for (int c = 0; c < grid.columnCount(); ++c)
                occupied.insert(Cell{c, r});
        }
        const CellSet before = occupied;
        QCOMPARE(grid.firstFreeCenter(occupied, 204, 141), QPointF(122, 102 + 4 * 159 + 70.5));
        QCOMPARE(occupied, before);
        // A two-row tile falls back to the last row that can hold both of its rows.
        QCOMPARE(grid.firstFreeCenter(occupied, 204, 200), QPointF(122, 102 + 3 * 159 + 100));
    }

    // At least 48 points of a tile stay on the board at the left, right and bottom, so it can
    // still be grabbed. With a width of 204 the centre may go to 48 - 102 = -54, which puts the
    // right edge at 48. At the top the whole tile stays below 46.
    void clampTileCenter_data()
    {
        QTest::addColumn<QPointF>("center");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QSizeF>("board");
        QTest::addColumn<QPointF>("clamped");
        const QSizeF board(1440, 900);
        // A centre within the allowed range comes back unchanged.
        QTest::newRow("inside") << QPointF(500, 400) << QSizeF(204, 141) << board << QPointF(500, 400);
        QTest::newRow("off the left") << QPointF(-500, 400) << QSizeF(204, 141) << board << QPointF(48 - 102, 400);
        QTest::newRow("off the right") << QPointF(3000, 400) << QSizeF(204, 141) << board
                                       << QPointF(1440 - 48 + 102, 400);
        QTest::newRow("above the top strip") << QPointF(500, 0) << QSizeF(204, 141) << board << QPointF(500, 46 + 70.5);
        QTest::newRow("below the bottom")
            << QPointF(500, 2000) << QSizeF(204, 141) << board << QPointF(500, 900 - 48 + 70.5);
        // On a board lower than 94 points the y range inverts and is swapped.
        QTest::newRow("inverted y, high") << QPointF(40, 1000) << QSizeF(204, 20) << QSizeF(300, 80) << QPointF(40, 56);
        // With a height of 20 on 80 points the lower limit is 46 + 10 = 56 and the upper one 80 -
        // 48 + 10 = 42. Swapped, the range is 42 to 56, so the result stays defined instead of
        // depending on which limit is applied first.
        QTest::newRow("inverted y, low") << QPointF(40, -1000) << QSizeF(204, 20) << QSizeF(300, 80) << QPointF(40, 42);
        // A tile narrower than 96 points on a board narrower than 96 - width.
        QTest::newRow("inverted x") << QPointF(-1000, 300) << QSizeF(20, 141) << QSizeF(50, 900) << QPointF(12, 300);
    }
    void clampTileCenter()
    {
        QFETCH(QPointF, center);
        QFETCH(QSizeF, size);
        QFETCH(QSizeF, board);
        QFETCH(QPointF, clamped);
        // The qualifier is needed because the test slot of the same name hides the free function
        // inside this class.
        QCOMPARE(tesserine::clampTileCenter(center, size.width(), size.height(), board), clamped);
    }

    // Unlike a tile, the archive stays wholly on the board: 16 points from the sides and the
    // bottom and 46 from the top. It is 360 high in every row, while the width follows the preset,
    // so medium gives 16 + 102 = 118 and 46 + 180 = 226.
    void clampArchiveCenter_data()
    {
        QTest::addColumn<TileSize>("preset");
        QTest::addColumn<QPointF>("center");
        QTest::addColumn<QSizeF>("board");
        QTest::addColumn<QPointF>("clamped");
        QTest::newRow("medium top-left") << TileSize::medium << QPointF(0, 0) << QSizeF(1440, 900) << QPointF(118, 226);
        QTest::newRow("small top-left") << TileSize::small << QPointF(0, 0) << QSizeF(1440, 900) << QPointF(92.5, 226);
        QTest::newRow("large bottom-right")
            << TileSize::large << QPointF(5000, 5000) << QSizeF(1440, 900) << QPointF(1440 - 152, 704);
        // On 200 x 300 the limits cross: 118 against 82 across and 226 against 104 down. They are
        // swapped as for tiles, so a far high centre lands on 118, 226 and a far low one on 82,
        // 104.
        QTest::newRow("inverted, high") << TileSize::medium << QPointF(5000, 5000) << QSizeF(200, 300)
                                        << QPointF(118, 226);
        QTest::newRow("inverted, low") << TileSize::medium << QPointF(-5000, -5000) << QSizeF(200, 300)
                                       << QPointF(82, 104);
    }
    void clampArchiveCenter()
    {
        QFETCH(TileSize, preset);
        QFETCH(QPointF, center);
        QFETCH(QSizeF, board);
        QFETCH(QPointF, clamped);
        QCOMPARE(tesserine::clampArchiveCenter(center, board, preset), clamped);
    }

    // The default centre is the lowest and rightmost one that clamping allows: 1440 - 16 - 102 and
    // 900 - 16 - 180.
    void defaultArchiveCorner()
    {
        QCOMPARE(defaultArchiveCenter(QSizeF(1440, 900), TileSize::medium), QPointF(1322, 704));
        // The position is given as fractions of the board, so the same values suit another board
        // size. These two lead back to the default centre, and taking off half of 204 x 360 gives
        // the corner 1220, 524.
        const std::optional<QRectF> rect =
            archiveRect(false, 1322.0 / 1440, 704.0 / 900, QSizeF(1440, 900), TileSize::medium);
        QVERIFY(rect);
        QCOMPARE(*rect, QRectF(1220, 524, 204, 360));
        // There is no rectangle when the first argument is true, or when one of the two fractions
        // is absent, even if the other is there.
        QVERIFY(!archiveRect(true, 0.5, 0.5, QSizeF(1440, 900), TileSize::medium));
        QVERIFY(!archiveRect(false, 0.5, std::nullopt, QSizeF(1440, 900), TileSize::medium));
    }

    // A missing side falls back to the medium cell without affecting the other side. Stored sides
    // are limited to 136 to 640 across and 56 to 480 down, so a damaged or outdated value cannot
    // make a tile unusably small or huge.
    void tileFrameSize_data()
    {
        QTest::addColumn<std::optional<double>>("width");
        QTest::addColumn<std::optional<double>>("height");
        QTest::addColumn<QSizeF>("frame");
        const std::optional<double> none;
        QTest::newRow("nothing stored: medium cell") << none << none << QSizeF(204, 141);
        QTest::newRow("each side on its own") << std::optional<double>(300) << none << QSizeF(300, 141);
        QTest::newRow("too small") << std::optional<double>(10) << std::optional<double>(10) << QSizeF(136, 56);
        QTest::newRow("too large") << std::optional<double>(1000) << std::optional<double>(1000) << QSizeF(640, 480);
    }
    void tileFrameSize()
    {
        QFETCH(std::optional<double>, width);
        QFETCH(std::optional<double>, height);
        QFETCH(QSizeF, frame);
        Tile tile;
        tile.width = width;
        tile.height = height;
        QCOMPARE(tesserine::tileFrameSize(tile), frame);
    }

    // A reported size is used only if both sides are large enough. Otherwise the screen's size
    // replaces both, never just the bad side: 1440 x 1 becomes 1920 x 1050. Without a usable
    // screen the result is 1280 x 800.
    void effectiveBoardSize_data()
    {
        QTest::addColumn<QSizeF>("reported");
        QTest::addColumn<std::optional<QSizeF>>("screen");
        QTest::addColumn<QSizeF>("effective");
        const std::optional<QSizeF> screen = QSizeF(1920, 1050);
        QTest::newRow("reported") << QSizeF(1440, 900) << screen << QSizeF(1440, 900);
        QTest::newRow("not yet reported") << QSizeF(0, 0) << screen << QSizeF(1920, 1050);
        QTest::newRow("one side too small") << QSizeF(1440, 1) << screen << QSizeF(1920, 1050);
        QTest::newRow("no screen") << QSizeF(0, 0) << std::optional<QSizeF>() << QSizeF(1280, 800);
        QTest::newRow("screen without area")
            << QSizeF(0, 0) << std::optional<QSizeF>(QSizeF(0, 0)) << QSizeF(1280, 800);
    }
    void effectiveBoardSize()
    {
        QFETCH(QSizeF, reported);
        QFETCH(std::optional<QSizeF>, screen);
        QFETCH(QSizeF, effective);
        QCOMPARE(tesserine::effectiveBoardSize(reported, screen), effective);
    }

    // The share is the common area divided by the smaller rectangle's area. The moving tile has
    // 200 x 100 points, and a shift of 40 leaves 160 x 100, so 16 000 / 20 000 is 0.8.
    void worstOverlapPicksLargestShare()
    {
        const QRectF moving(100, 100, 200, 100);
        // 80 % and 90 % of the moving tile; the touching and the 50 % ones do not count.
        const QRectF eighty(140, 100, 200, 100);
        const QRectF ninety(120, 100, 200, 100);
        const QRectF half(200, 100, 200, 100);
        const QRectF touching(300, 100, 200, 100);
        auto worst = worstOverlap(moving, {half, eighty, touching, ninety});
        QVERIFY(worst);
        // The index refers to the list as passed in, with the candidates that do not count still
        // holding their places.
        QCOMPARE(worst->index, 3);
        QCOMPARE(worst->smallerArea, 20000.0);
        QCOMPARE(worst->ratio, 0.9);

        // Ties keep the earliest candidate.
        worst = worstOverlap(moving, {eighty, QRectF(60, 100, 200, 100)});
        QVERIFY(worst);
        QCOMPARE(worst->index, 0);

        // The share is of the smaller rectangle: a small tile inside a big one is fully covered.
        worst = worstOverlap(moving, {QRectF(0, 0, 1000, 1000)});
        QVERIFY(worst);
        QCOMPARE(worst->smallerArea, 20000.0);
        QCOMPARE(worst->ratio, 1.0);

        // Half covered is within what is accepted, so there is no worst overlap and the result is
        // empty, which means that the tile may stay.
        QVERIFY(!worstOverlap(moving, {half, touching}));
        // Degenerate rectangles never count.
        QVERIFY(!worstOverlap(QRectF(150, 150, 1, 1), {moving}));
    }

    // A dropped tile may cover up to three quarters of the smaller of two rectangles. Beyond that
    // it takes the shortest push that brings the share back to 75 %, with down tried before up and
    // right before left on a tie. Each push is clamped to the board, and a further pass deals with
    // what the tile covers at its new place.
    void settleCenter_data()
    {
        QTest::addColumn<QPointF>("drop");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QList<QRectF>>("obstacles");
        QTest::addColumn<QPointF>("settled");
        const QSizeF medium(204, 141);
        const QRectF under = centered(QPointF(500, 400), medium);
        // A quarter of the height down (35.25) is shorter than a quarter of the width sideways (51).
        QTest::newRow("exact drop pushes down")
            << QPointF(500, 400) << medium << QList<QRectF>{under} << QPointF(500, 435.25);
        // Taller than wide: right and left tie at a quarter of the width, right comes first.
        const QSizeF tall(136, 300);
        QTest::newRow("tall tile pushes right")
            << QPointF(500, 400) << tall << QList<QRectF>{centered(QPointF(500, 400), tall)} << QPointF(534, 400);
        // A shift of 0.3 widths leaves 70 % in common, below the limit, so the tile is not moved
        // at all.
        QTest::newRow("70 % overlap stays")
            << QPointF(500 + 0.3 * 204, 400) << medium << QList<QRectF>{under} << QPointF(500 + 0.3 * 204, 400);
        // At the lowest allowed centre, down is clamped back onto the obstacle; up wins.
        const QPointF bottom(500, 900 - 48 + 70.5);
        QTest::newRow("clamped down falls back to up")
            << bottom << medium << QList<QRectF>{centered(bottom, medium)} << QPointF(500, bottom.y() - 35.25);
        // With no obstacles the drop is still clamped: -400 becomes -54 and 2000 becomes 922.5.
        QTest::newRow("partly off the board is clamped first")
            << QPointF(-400, 2000) << medium << QList<QRectF>{} << QPointF(48 - 102, 900 - 48 + 70.5);
        // Every push leaves the board and is clamped back: the tile stays at its clamped drop.
        QTest::newRow("nothing helps") << QPointF(500, 400) << medium << QList<QRectF>{QRectF(-500, -500, 3000, 3000)}
                                       << QPointF(500, 400);
        // Down lands on a narrow tile (70.5 % covered at the drop), which the next pass leaves
        // by 12 points to the left.
        QTest::newRow("second pass") << QPointF(500, 400) << medium << QList<QRectF>{under, QRectF(560, 400, 40, 100)}
                                     << QPointF(488, 435.25);
    }
    void settleCenter()
    {
        QFETCH(QPointF, drop);
        QFETCH(QSizeF, size);
        QFETCH(QList<QRectF>, obstacles);
        QFETCH(QPointF, settled);
        const QPointF result = tesserine::settleCenter(drop, size.width(), size.height(), QSizeF(1440, 900), obstacles);
        // A tolerance is used because the pushes are computed from ratios of areas. The message
        // prints the point reached, which a bare false would not show.
        QVERIFY2(near(result, settled, 1e-3),
                 qPrintable(QStringLiteral("(%1, %2)").arg(result.x(), 0, 'f', 4).arg(result.y(), 0, 'f', 4)));
        // Wherever the tile went, what it still covers is within the accepted share.
        if (result != drop) {
            for (const QRectF &obstacle : obstacles)
                QVERIFY(!coversTooMuch(centered(result, size), obstacle));
        }
    }
};

// Defines main() for this test. The .moc include must follow the class, since it holds the
// meta-object code for a Q_OBJECT class defined in this source file.
QTEST_MAIN(TestBoardGeometry)
#include "test_board_geometry.moc"
