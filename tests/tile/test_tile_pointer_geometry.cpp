// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/TileEdge.h"

#include <QTest>

using namespace tesserine;

// Checks the pointer geometry of a tile as pure arithmetic: which edge lies under a point, which
// resize cursor belongs there, and what size and centre shift a drag gives. Card size and point go
// in together, and points count from the card's top-left corner with y growing downwards. Each
// check is a pair of slots, where the _data slot fills a table and its partner runs once per row,
// fetching columns by name. No state passes between rows, so their order does not matter.
Q_DECLARE_METATYPE(std::optional<tesserine::TileEdge>)
Q_DECLARE_METATYPE(std::optional<tesserine::ResizeCursorPosition>)
Q_DECLARE_METATYPE(tesserine::ResizedTile)

namespace {

// Rows wrap this in std::optional<TileEdge>, because a streamed value must have exactly its
// column's type and a bare nullopt has another.
constexpr auto none = std::nullopt;

} // namespace

// QTest finds the private slots through the meta-object, so the class needs Q_OBJECT and, being
// defined in a .cpp file, the .moc include at the end.
class TestTilePointerGeometry : public QObject {
    Q_OBJECT

private slots:
    void edgeUnderAPoint_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<std::optional<TileEdge>>("edge");
        const QSizeF card(200, 100);
        QTest::newRow("interior") << card << QPointF(100, 50) << std::optional<TileEdge>(none);
        // The band's limit is inclusive: x = 10 still counts as left, while 10.5 in the next row
        // does not.
        QTest::newRow("just inside the left band") << card << QPointF(10, 50) << std::optional(TileEdge::left);
        QTest::newRow("just past the left band") << card << QPointF(10.5, 50) << std::optional<TileEdge>(none);
        // The far side is inclusive too: 200 - 10 = 190 is the first x of the right band.
        QTest::newRow("right band") << card << QPointF(190, 50) << std::optional(TileEdge::right);
        QTest::newRow("top band, at the visual top") << card << QPointF(100, 4) << std::optional(TileEdge::top);
        QTest::newRow("bottom band") << card << QPointF(100, 96) << std::optional(TileEdge::bottom);
        QTest::newRow("top-left corner") << card << QPointF(3, 3) << std::optional(TileEdge::topLeft);
        // A corner needs both coordinates in a band: 197 is at least 190 and 8 is at most 10.
        QTest::newRow("top-right corner") << card << QPointF(197, 8) << std::optional(TileEdge::topRight);
        // Both coordinates sit exactly on their limits, x = 10 and y = 100 - 10 = 90.
        QTest::newRow("bottom-left corner") << card << QPointF(10, 90) << std::optional(TileEdge::bottomLeft);
        QTest::newRow("bottom-right corner") << card << QPointF(199, 99) << std::optional(TileEdge::bottomRight);
        // The bands stay 10 points on the largest card.
        QTest::newRow("large card, 11 points in")
            << QSizeF(640, 480) << QPointF(11, 240) << std::optional<TileEdge>(none);
        QTest::newRow("large card, right band")
            << QSizeF(640, 480) << QPointF(631, 240) << std::optional(TileEdge::right);
        // On a card lower than two bands every point is in the top or bottom band; away from the
        // sides the top wins, at the sides the corners do.
        QTest::newRow("low card, middle") << QSizeF(200, 15) << QPointF(100, 7) << std::optional(TileEdge::top);
        QTest::newRow("low card, left") << QSizeF(200, 15) << QPointF(5, 7) << std::optional(TileEdge::topLeft);
        // With a height of 30 the bands no longer overlap: y = 25 is past the top band's 10 and
        // within the bottom band, which starts at 20.
        QTest::newRow("low card, bottom only")
            << QSizeF(200, 30) << QPointF(100, 25) << std::optional(TileEdge::bottom);
        // The centre is in all four bands at once, as 10 is both the near limit and 20 - 10; top
        // and left are preferred.
        QTest::newRow("tiny card, centre") << QSizeF(20, 20) << QPointF(10, 10) << std::optional(TileEdge::topLeft);
        QTest::newRow("tiny card, lower right")
            << QSizeF(20, 20) << QPointF(15, 15) << std::optional(TileEdge::bottomRight);
    }
    void edgeUnderAPoint()
    {
        QFETCH(QSizeF, size);
        QFETCH(QPointF, point);
        QFETCH(std::optional<TileEdge>, edge);
        QCOMPARE(tileEdgeAt(size, point), edge);
    }

    void resizeCursors_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<std::optional<ResizeCursorPosition>>("position");
        // Cursor shapes travel as int, so the rows cast each Qt::CursorShape to match the column
        // type.
        QTest::addColumn<int>("shape");
        const QSizeF card(200, 100);
        using P = ResizeCursorPosition;
        QTest::newRow("left") << card << QPointF(5, 50) << std::optional(P::left) << int(Qt::SizeHorCursor);
        QTest::newRow("right") << card << QPointF(195, 50) << std::optional(P::right) << int(Qt::SizeHorCursor);
        QTest::newRow("top") << card << QPointF(100, 5) << std::optional(P::top) << int(Qt::SizeVerCursor);
        QTest::newRow("bottom") << card << QPointF(100, 95) << std::optional(P::bottom) << int(Qt::SizeVerCursor);
        QTest::newRow("top-left") << card << QPointF(5, 5) << std::optional(P::topLeft) << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom-right") << card << QPointF(195, 95) << std::optional(P::bottomRight)
                                      << int(Qt::SizeFDiagCursor);
        QTest::newRow("top-right") << card << QPointF(195, 5) << std::optional(P::topRight) << int(Qt::SizeBDiagCursor);
        QTest::newRow("bottom-left") << card << QPointF(5, 95) << std::optional(P::bottomLeft)
                                     << int(Qt::SizeBDiagCursor);
        // Without a position the shape is not compared, so the arrow here only fills the column.
        QTest::newRow("interior") << card << QPointF(100, 50) << std::optional<P>() << int(Qt::ArrowCursor);
        // Both sides must be longer than 20 points for a cursor to appear; 21 x 21 is just over
        // that limit.
        QTest::newRow("21 x 21 has cursors")
            << QSizeF(21, 21) << QPointF(2, 2) << std::optional(P::topLeft) << int(Qt::SizeFDiagCursor);
        // The point is within 10 points of the left side, so it is the width alone that rules the
        // cursor out. Edge detection has no such limit: a 20 x 20 card still reports its edges.
        QTest::newRow("20 points wide has none")
            << QSizeF(20, 100) << QPointF(2, 50) << std::optional<P>() << int(Qt::ArrowCursor);
        QTest::newRow("20 points tall has none")
            << QSizeF(200, 20) << QPointF(100, 2) << std::optional<P>() << int(Qt::ArrowCursor);
    }
    void resizeCursors()
    {
        QFETCH(QSizeF, size);
        QFETCH(QPointF, point);
        QFETCH(std::optional<ResizeCursorPosition>, position);
        QFETCH(int, shape);
        QCOMPARE(resizeCursorPositionAt(size, point), position);
        // The optional may be empty, so it is dereferenced only after this check.
        if (position)
            QCOMPARE(int(resizeCursorShape(*position)), shape);
    }

    // Positions are compared as plain numbers. Top is 1, left 2, bottom 4 and right 8, and a
    // corner is the sum of its two sides, such as topRight = 1 + 8 = 9. Changing an enumerator's
    // value fails here.
    void everyEdgeHasItsCursorAndShift_data()
    {
        QTest::addColumn<TileEdge>("edge");
        QTest::addColumn<int>("position");
        // The share of the height change by which the centre moves down. It is negative for the
        // three top edges, where the bottom stays put; left and right use 0.5, which keeps the top
        // in place when an image's height follows its width.
        QTest::addColumn<double>("factor");
        QTest::newRow("left") << TileEdge::left << 2 << 0.5;
        QTest::newRow("right") << TileEdge::right << 8 << 0.5;
        QTest::newRow("top") << TileEdge::top << 1 << -0.5;
        QTest::newRow("bottom") << TileEdge::bottom << 4 << 0.5;
        QTest::newRow("topLeft") << TileEdge::topLeft << 3 << -0.5;
        QTest::newRow("topRight") << TileEdge::topRight << 9 << -0.5;
        QTest::newRow("bottomLeft") << TileEdge::bottomLeft << 6 << 0.5;
        QTest::newRow("bottomRight") << TileEdge::bottomRight << 12 << 0.5;
    }
    void everyEdgeHasItsCursorAndShift()
    {
        QFETCH(TileEdge, edge);
        QFETCH(int, position);
        QFETCH(double, factor);
        QCOMPARE(int(resizeCursorPosition(edge)), position);
        QCOMPARE(verticalShiftFactor(edge), factor);
    }

    // Expected values are width, height, shiftX and shiftY, the shifts being those of the tile's
    // centre. The side opposite the dragged one stays fixed, so the centre moves by half the
    // change in size.
    void resizeGeometry_data()
    {
        QTest::addColumn<bool>("isImage");
        QTest::addColumn<TileEdge>("edge");
        QTest::addColumn<QSizeF>("start");
        QTest::addColumn<QPointF>("translation");
        QTest::addColumn<ResizedTile>("expected");
        using E = TileEdge;
        // Plain tiles: each side on its own, clamped to 136 ... 640 by 56 ... 480.
        QTest::newRow("left band of 200 x 100 dragged 50 left")
            << false << E::left << QSizeF(200, 100) << QPointF(-50, 0) << ResizedTile{250, 100, -25, 0};
        // The shift follows the clamped width, not the pointer: (640 - 200) / 2 = 220, where the
        // raw 600 would give 300.
        QTest::newRow("right edge by +600 stops at 640")
            << false << E::right << QSizeF(200, 100) << QPointF(600, 0) << ResizedTile{640, 100, 220, 0};
        QTest::newRow("right edge shrunk below 136")
            << false << E::right << QSizeF(200, 100) << QPointF(-150, 0) << ResizedTile{136, 100, -32, 0};
        // The horizontal 30 is ignored for a top edge. Moving up by 40 adds 40 to the height, and
        // the shift is -0.5 * 40 = -20.
        QTest::newRow("top edge up: height grows, centre rises")
            << false << E::top << QSizeF(200, 100) << QPointF(30, -40) << ResizedTile{200, 140, 0, -20};
        QTest::newRow("bottom edge past 480")
            << false << E::bottom << QSizeF(200, 100) << QPointF(0, 500) << ResizedTile{200, 480, 0, 190};
        QTest::newRow("top-left corner moves both sides")
            << false << E::topLeft << QSizeF(200, 100) << QPointF(20, 10) << ResizedTile{180, 90, 10, 5};
        QTest::newRow("bottom-right corner shrunk to the minimum")
            << false << E::bottomRight << QSizeF(200, 100) << QPointF(-500, -500) << ResizedTile{136, 56, -32, -22};
        // Images keep their aspect ratio.
        QTest::newRow("image bottom edge of 200 x 100 by +300")
            << true << E::bottom << QSizeF(200, 100) << QPointF(0, 300) << ResizedTile{640, 320, 0, 110};
        // A height of 600 would need a width of 2400. Capping the width at 640 gives 640 / 4 =
        // 160, and the shift is -0.5 * 60 = -30.
        QTest::newRow("image top edge of 400 x 100 by -500: the width limit wins")
            << true << E::top << QSizeF(400, 100) << QPointF(0, -500) << ResizedTile{640, 160, 0, -30};
        QTest::newRow("image right edge keeps the top in place")
            << true << E::right << QSizeF(200, 100) << QPointF(100, 0) << ResizedTile{300, 150, 50, 25};
        // The width grows by 100, so the height follows to 150 and the centre moves 50 left and
        // 0.5 * 50 = 25 down.
        QTest::newRow("image left edge keeps the top and the right side")
            << true << E::left << QSizeF(200, 100) << QPointF(-100, 0) << ResizedTile{300, 150, -50, 25};
        QTest::newRow("image too tall for its width: height stops at 480")
            << true << E::bottom << QSizeF(200, 400) << QPointF(0, 200) << ResizedTile{240, 480, 0, 40};
        // A height of 20 is raised to 56, and the width follows at 6 to 1, giving 336.
        QTest::newRow("wide image shrunk: height stops at 56")
            << true << E::bottom << QSizeF(600, 100) << QPointF(0, -80) << ResizedTile{336, 56, 0, -22};
        // The vertical 999 has no effect: the width of 300 sets the height of 150, and the top
        // edge's factor makes the shift -25.
        QTest::newRow("image corner follows its horizontal side")
            << true << E::topLeft << QSizeF(200, 100) << QPointF(-100, 999) << ResizedTile{300, 150, -50, -25};
        // An image without a usable size resizes like any tile.
        QTest::newRow("image 1 point high resizes freely")
            << true << E::bottomRight << QSizeF(200, 1) << QPointF(10, 100) << ResizedTile{210, 101, 5, 50};
    }
    void resizeGeometry()
    {
        QFETCH(bool, isImage);
        QFETCH(TileEdge, edge);
        QFETCH(QSizeF, start);
        QFETCH(QPointF, translation);
        QFETCH(ResizedTile, expected);
        // The qualification is required: inside the class the plain name finds this test slot,
        // which hides the free function.
        const ResizedTile result = tesserine::resizeGeometry(isImage, edge, start, translation.x(), translation.y());
        QCOMPARE(result.width, expected.width);
        QCOMPARE(result.height, expected.height);
        QCOMPARE(result.shiftX, expected.shiftX);
        QCOMPARE(result.shiftY, expected.shiftY);
    }
};

// No application object is created, which is enough here because the slots only call functions on
// plain values.
QTEST_APPLESS_MAIN(TestTilePointerGeometry)

#include "test_tile_pointer_geometry.moc"
