// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board_window/BoardEdge.h"

#include <QTest>

using namespace tesserine;

// Pins down the geometry of resizing the board window by its edges, without any window: which edge
// a point hits, which frame a drag produces and which cursor is shown. The first two tests are
// table driven: Qt Test runs the _data method, then the test of the same name once per row, with
// QFETCH reading the columns by name. The tables fix strips 12 deep, a smallest frame of 420 x 320
// and the precedence where strips overlap. The metatype declarations let optional and enum values
// travel as table columns.
Q_DECLARE_METATYPE(std::optional<tesserine::BoardEdge>)
Q_DECLARE_METATYPE(tesserine::BoardEdge)

class TestBoardEdge : public QObject {
    Q_OBJECT

private slots:
    void edgeAtFindsStripsAndCorners_data()
    {
        QTest::addColumn<QSizeF>("bounds");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<std::optional<BoardEdge>>("expected");
        const QSizeF board(800, 600);
        // A typed empty value is needed here: Qt Test checks each streamed value against the
        // column's type, and a bare std::nullopt is not a std::optional<BoardEdge>.
        const std::optional<BoardEdge> none;
        QTest::newRow("top-left corner") << board << QPointF(0, 0) << std::optional(BoardEdge::topLeft);
        QTest::newRow("top-right corner") << board << QPointF(799, 5) << std::optional(BoardEdge::topRight);
        QTest::newRow("bottom-left corner") << board << QPointF(3, 595) << std::optional(BoardEdge::bottomLeft);
        // The far corner itself counts as a hit, so the outer boundary belongs to the strips.
        QTest::newRow("bottom-right corner") << board << QPointF(800, 600) << std::optional(BoardEdge::bottomRight);
        QTest::newRow("top strip") << board << QPointF(400, 12) << std::optional(BoardEdge::top);
        QTest::newRow("bottom strip") << board << QPointF(400, 588) << std::optional(BoardEdge::bottom);
        // The inner boundary is included: x = 12 is still left and 12.5 is not. Likewise at the
        // bottom, 600 - 12 = 588 is in and 587.5 is out.
        QTest::newRow("left strip, inner boundary") << board << QPointF(12, 300) << std::optional(BoardEdge::left);
        QTest::newRow("right strip") << board << QPointF(790, 300) << std::optional(BoardEdge::right);
        QTest::newRow("just inside the left strip") << board << QPointF(12.5, 300) << none;
        QTest::newRow("just above the bottom strip") << board << QPointF(400, 587.5) << none;
        QTest::newRow("middle") << board << QPointF(400, 300) << none;
        // On views smaller than two strips the overlaps are decided by precedence.
        QTest::newRow("tiny: top corner wins")
            << QSizeF(20, 20) << QPointF(10, 10) << std::optional(BoardEdge::topLeft);
        // With a height of 20, y = 10 is within 12 of both top and bottom, so precedence alone
        // decides the answer.
        QTest::newRow("low: bottom wins over top")
            << QSizeF(100, 20) << QPointF(50, 10) << std::optional(BoardEdge::bottom);
        QTest::newRow("low: top corner over bottom")
            << QSizeF(100, 20) << QPointF(95, 5) << std::optional(BoardEdge::topRight);
        // y = 15 has left the top strip (15 > 12) and is 5 from the bottom, so the top corner no
        // longer applies.
        QTest::newRow("low: bottom corner below the top strip")
            << QSizeF(100, 20) << QPointF(95, 15) << std::optional(BoardEdge::bottomRight);
        QTest::newRow("narrow: left wins over right")
            << QSizeF(20, 100) << QPointF(10, 50) << std::optional(BoardEdge::left);
        // x = 10 lies in both side strips and y = 95 is 5 from the bottom; left beats right inside
        // the corner too.
        QTest::newRow("narrow: bottom over sides")
            << QSizeF(20, 100) << QPointF(10, 95) << std::optional(BoardEdge::bottomLeft);
    }
    void edgeAtFindsStripsAndCorners()
    {
        QFETCH(QSizeF, bounds);
        QFETCH(QPointF, point);
        QFETCH(std::optional<BoardEdge>, expected);
        QCOMPARE(edgeAt(bounds, point), expected);
    }

    void resizedFrameKeepsTheOppositeEdge_data()
    {
        QTest::addColumn<BoardEdge>("edge");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QRectF>("expected");
        // Start frame (100, 100, 800 x 600) in screen coordinates, y downward.
        QTest::newRow("bottom-right grows") << BoardEdge::bottomRight << QPointF(100, 50) << QRectF(100, 100, 900, 650);
        // 800 - 1000 would be negative, so the width stops at 420. The dy of 40 has no effect on a
        // side edge.
        QTest::newRow("right shrinks to the minimum")
            << BoardEdge::right << QPointF(-1000, 40) << QRectF(100, 100, 420, 600);
        // The right edge must stay at 100 + 800 = 900, so x stops at 900 - 420 = 480 instead of
        // following the pointer to 600.
        QTest::newRow("left beyond the minimum") << BoardEdge::left << QPointF(500, 0) << QRectF(480, 100, 420, 600);
        QTest::newRow("left grows leftward") << BoardEdge::left << QPointF(-50, 30) << QRectF(50, 100, 850, 600);
        QTest::newRow("top grows upward") << BoardEdge::top << QPointF(20, -50) << QRectF(100, 50, 800, 650);
        // The same rule vertically: the bottom edge stays at 700, which stops y at 700 - 320 =
        // 380.
        QTest::newRow("top beyond the minimum") << BoardEdge::top << QPointF(0, 400) << QRectF(100, 380, 800, 320);
        QTest::newRow("bottom beyond the minimum")
            << BoardEdge::bottom << QPointF(0, -400) << QRectF(100, 100, 800, 320);
        QTest::newRow("bottom ignores dx") << BoardEdge::bottom << QPointF(50, 20) << QRectF(100, 100, 800, 620);
        QTest::newRow("top-left") << BoardEdge::topLeft << QPointF(-10, -20) << QRectF(90, 80, 810, 620);
        QTest::newRow("top-right") << BoardEdge::topRight << QPointF(10, 10) << QRectF(100, 110, 810, 590);
        QTest::newRow("bottom-left") << BoardEdge::bottomLeft << QPointF(10, 10) << QRectF(110, 100, 790, 610);
    }
    void resizedFrameKeepsTheOppositeEdge()
    {
        QFETCH(BoardEdge, edge);
        QFETCH(QPointF, delta);
        QFETCH(QRectF, expected);
        QCOMPARE(resizedFrame(edge, QRectF(100, 100, 800, 600), delta.x(), delta.y()), expected);
    }

    void cursorsOnlyOnViewsLargeEnoughForDistinctHandles()
    {
        QCOMPARE(cursorShapeAt(QSizeF(800, 600), QPointF(0, 0)), std::optional(Qt::SizeFDiagCursor));
        QCOMPARE(cursorShapeAt(QSizeF(800, 600), QPointF(799, 1)), std::optional(Qt::SizeBDiagCursor));
        QCOMPARE(cursorShapeAt(QSizeF(800, 600), QPointF(400, 599)), std::optional(Qt::SizeVerCursor));
        QCOMPARE(cursorShapeAt(QSizeF(800, 600), QPointF(5, 300)), std::optional(Qt::SizeHorCursor));
        QCOMPARE(cursorShapeAt(QSizeF(800, 600), QPointF(400, 300)), std::nullopt);
        // A width of 24 is exactly two strips with nothing between them, which is already too
        // small for a cursor, although edgeAt still finds edges on such views.
        QCOMPARE(cursorShapeAt(QSizeF(24, 600), QPointF(0, 300)), std::nullopt);
        QCOMPARE(cursorShapeAt(QSizeF(800, 20), QPointF(400, 0)), std::nullopt);
    }
};

// Plain values are compared here, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestBoardEdge)
#include "test_board_edge.moc"
