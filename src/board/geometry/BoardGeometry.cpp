// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/geometry/BoardGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tesserine {

namespace {

// Handed out by reference so setScreenSizeSource can swap it in place; while it is empty, Qt's
// primary screen is asked.
ScreenSizeSource &screenSizeSource()
{
    static ScreenSizeSource source;
    return source;
}

// Grid counts from a floating-point quotient: at least 1, and never an out-of-range cast.
int countFrom(double quotient)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 1.
    if (!(quotient >= 1))
        return 1;
    // The cap comes before the cast, since converting a double that int cannot hold is undefined;
    // infinity ends up as 1000000.
    return static_cast<int>(std::min(std::floor(quotient), 1.0e6));
}

// Rounds up where countFrom rounds down: a tile reaching into part of a cell takes it whole, so
// 1.2 becomes 2. The limit is applied before the cast.
int spanFrom(double quotient, int limit)
{
    if (!(quotient >= 1))
        return 1;
    return static_cast<int>(std::min(std::ceil(quotient), double(limit)));
}

// Clamps into [a, b] or [b, a], whichever is the ordered range.
double clampIntoRange(double value, double a, double b)
{
    // std::clamp is undefined when the lower bound exceeds the upper one, which happens on boards
    // smaller than the distances kept from their edges.
    if (a > b)
        std::swap(a, b);
    return std::clamp(value, a, b);
}

QRectF centeredRect(QPointF center, double width, double height)
{
    return QRectF(center.x() - width / 2, center.y() - height / 2, width, height);
}

double area(const QRectF &r)
{
    return r.width() * r.height();
}

} // namespace

QSizeF cellSize(TileSize preset)
{
    switch (preset) {
    case TileSize::small:
        return QSizeF(153, 106);
    case TileSize::medium:
        return QSizeF(204, 141);
    case TileSize::large:
        return QSizeF(272, 188);
    }
    // Reached only by a value outside the enumerators, which is treated as medium.
    return QSizeF(204, 141);
}

double archiveWidth(TileSize preset)
{
    return cellSize(preset).width();
}

QSizeF clampedTileSize(double width, double height)
{
    return QSizeF(std::clamp(width, minTileWidth, maxTileWidth), std::clamp(height, minTileHeight, maxTileHeight));
}

// Stored sizes are clamped on every read, so a missing or out-of-range size still gives a usable
// frame.
QSizeF tileFrameSize(const Tile &tile)
{
    return clampedTileSize(tile.width.value_or(defaultTileWidth), tile.height.value_or(defaultTileHeight));
}

// The centre is stored as a fraction of the board while the size is absolute: 0.5 on a board 1280
// wide is x 640, and resizing the board moves the tile without scaling it.
QRectF tileRect(const Tile &tile, QSizeF board)
{
    const QSizeF size = tileFrameSize(tile);
    return centeredRect(QPointF(tile.centerX * board.width(), tile.centerY * board.height()), size.width(),
                        size.height());
}

// Returns the previous source, so a caller can put it back afterwards.
ScreenSizeSource setScreenSizeSource(ScreenSizeSource source)
{
    return std::exchange(screenSizeSource(), std::move(source));
}

std::optional<QSizeF> primaryScreenAvailableSize()
{
    // An installed source has the last word: if it gives none, Qt is not asked.
    if (const ScreenSizeSource &source = screenSizeSource())
        return source();
    // Screens exist only under a QGuiApplication; with a plain QCoreApplication, or no application
    // at all, there is none to ask.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::nullopt;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return QSizeF(screen->availableGeometry().size());
}

QSizeF effectiveBoardSize(QSizeF reportedBoardSize, const std::optional<QSizeF> &screenSize)
{
    if (reportedBoardSize.width() > 1 && reportedBoardSize.height() > 1)
        return reportedBoardSize;
    // A screen that reports no area is as good as none: every position is a fraction of this.
    if (screenSize && screenSize->width() > 1 && screenSize->height() > 1)
        return *screenSize;
    return QSizeF(1280, 800);
}

int BoardGrid::columnCount() const
{
    // The last column needs no gap after it, so one gap is added to the usable width before
    // dividing by the pitch.
    return countFrom((board.width() - 2 * margin + gap) / columnPitch());
}

int BoardGrid::rowCount() const
{
    return countFrom((board.height() - originY - margin + gap) / rowPitch());
}

QRectF BoardGrid::slotRect(int column, int row) const
{
    // A slot spans a full pitch both ways, so neighbouring slots meet edge to edge and an obstacle
    // lying between two cells still marks one.
    return QRectF(margin + column * columnPitch(), originY + row * rowPitch(), columnPitch(), rowPitch());
}

CellSpan BoardGrid::cellSpan(double width, double height) const
{
    // Columns are capped at the board's count so that an overly wide tile can still be placed.
    // Rows are not, so a tall tile may span more rows than the board has.
    return CellSpan{spanFrom((width + gap) / columnPitch(), columnCount()),
                    spanFrom((height + gap) / rowPitch(), 1000000)};
}

// Obstacles that merely touch a slot's edge leave it free, and whatever lies outside the grid is
// not recorded.
CellSet BoardGrid::occupiedCells(const QList<QRectF> &obstacles) const
{
    CellSet occupied;
    const int rows = rowCount();
    const int columns = columnCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QRectF slot = slotRect(c, r);
            const bool covered = std::any_of(obstacles.begin(), obstacles.end(),
                                             [&](const QRectF &o) { return rectsIntersect(o, slot); });
            if (covered)
                occupied.insert(Cell{c, r});
        }
    }
    return occupied;
}

// Scans row by row from the top left and claims the cells it picks in occupancy, so repeated calls
// with the same set spread tiles over different cells.
QPointF BoardGrid::firstFreeCenter(CellSet &occupancy, double width, double height) const
{
    const CellSpan span = cellSpan(width, height);
    // The last start at which the span still fits: 5 columns and a span of 2 give column 3. A span
    // larger than the grid starts at 0.
    const int lastColumn = std::max(0, columnCount() - span.columns);
    const int lastRow = std::max(0, rowCount() - span.rows);

    auto isFree = [&](int column, int row) {
        for (int j = 0; j < span.rows; ++j) {
            for (int i = 0; i < span.columns; ++i) {
                if (occupancy.contains(Cell{column + i, row + j}))
                    return false;
            }
        }
        return true;
    };

    for (int row = 0; row <= lastRow; ++row) {
        for (int column = 0; column <= lastColumn; ++column) {
            if (!isFree(column, row))
                continue;
            for (int j = 0; j < span.rows; ++j) {
                for (int i = 0; i < span.columns; ++i)
                    occupancy.insert(Cell{column + i, row + j});
            }
            // The tile sits at the top left of its cells, not centred in them.
            return QPointF(margin + column * columnPitch() + width / 2, originY + row * rowPitch() + height / 2);
        }
    }
    // Nothing is free: the tile goes to the first column of the last fitting row, over whatever is
    // there. No cells are claimed, so the next call with the same size gives the same point.
    return QPointF(margin + width / 2, originY + lastRow * rowPitch() + height / 2);
}

BoardGrid makeBoardGrid(QSizeF board, TileSize preset)
{
    BoardGrid grid;
    grid.cell = cellSize(preset);
    grid.board = board;
    return grid;
}

// Sideways, a tile may leave the board until 48 of its width remains: at width 204 the centre may
// go down to -54, which puts the right edge at 48. Vertically its top edge stays between 46 and 48
// short of the bottom, so the top never slips off above.
QPointF clampTileCenter(QPointF center, double width, double height, QSizeF board)
{
    const double hw = width / 2;
    const double hh = height / 2;
    return QPointF(clampIntoRange(center.x(), 48 - hw, board.width() - 48 + hw),
                   clampIntoRange(center.y(), 46 + hh, board.height() - 48 + hh));
}

QPointF clampArchiveCenter(QPointF center, QSizeF board, TileSize preset)
{
    // For medium tiles on a 1280 by 800 board, x stays within 118 to 1162 and y within 226 to 604.
    const double halfWidth = archiveWidth(preset) / 2;
    return QPointF(clampIntoRange(center.x(), halfWidth + 16, board.width() - halfWidth - 16),
                   clampIntoRange(center.y(), 226, board.height() - 196));
}

// On a 1280 by 800 board with medium tiles this is (1162, 604), the far end of both ranges that
// clampArchiveCenter keeps.
QPointF defaultArchiveCenter(QSizeF board, TileSize preset)
{
    const QPointF corner(board.width() - archiveWidth(preset) / 2 - 16, board.height() - 180 - 16);
    return clampArchiveCenter(corner, board, preset);
}

std::optional<QRectF> archiveRect(bool archiveIsEmpty, std::optional<double> centerX, std::optional<double> centerY,
                                  QSizeF board, TileSize preset)
{
    // One missing coordinate is enough to count as having no place.
    if (archiveIsEmpty || !centerX || !centerY)
        return std::nullopt;
    return centeredRect(QPointF(*centerX * board.width(), *centerY * board.height()), archiveWidth(preset),
                        archiveHeight);
}

bool rectsIntersect(const QRectF &a, const QRectF &b)
{
    // The comparisons are strict, so rectangles sharing only an edge or a corner do not intersect.
    return std::min(a.right(), b.right()) > std::max(a.left(), b.left()) &&
           std::min(a.bottom(), b.bottom()) > std::max(a.top(), b.top());
}

double intersectionArea(const QRectF &a, const QRectF &b)
{
    const double w = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    const double h = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    // Both signs are checked because two negative extents, from rectangles apart on both axes,
    // would multiply to a positive area.
    return (w > 0 && h > 0) ? w * h : 0;
}

// Measured against the smaller rectangle, so a small tile under a big one counts as covered: 5000
// shared by areas of 10000 and 40000 is a half, not an eighth. Overlap exactly at the limit is
// allowed.
bool coversTooMuch(const QRectF &moving, const QRectF &obstacle)
{
    const double inter = intersectionArea(moving, obstacle);
    const double smaller = std::min(area(moving), area(obstacle));
    return inter > 0 && smaller > 1 && inter > overlapLimit * smaller;
}

std::optional<OverlapObstacle> worstOverlap(const QRectF &moving, const QList<QRectF> &candidates)
{
    std::optional<OverlapObstacle> worst;
    for (int i = 0; i < candidates.size(); ++i) {
        const QRectF &candidate = candidates[i];
        if (!coversTooMuch(moving, candidate))
            continue;
        const double smaller = std::min(area(moving), area(candidate));
        const double ratio = intersectionArea(moving, candidate) / smaller;
        // Strictly greater, so the earliest candidate wins a tie.
        if (!worst || ratio > worst->ratio)
            worst = OverlapObstacle{candidate, smaller, ratio, i};
    }
    return worst;
}

// Each pass takes the worst overlap and makes the shortest of four straight moves that brings it
// within the limit; since that may land on another obstacle, it repeats. The result can still
// overlap when no move helps or the passes run out.
QPointF settleCenter(QPointF center, double width, double height, QSizeF board, const QList<QRectF> &obstacles)
{
    constexpr int passes = 12;
    constexpr int halvings = 28;
    static constexpr QPointF directions[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

    QPointF pos = clampTileCenter(center, width, height, board);
    for (int pass = 0; pass < passes; ++pass) {
        const QRectF moving = centeredRect(pos, width, height);
        const std::optional<OverlapObstacle> obstacle = worstOverlap(moving, obstacles);
        if (!obstacle)
            return pos;
        const QRectF &o = obstacle->rect;
        const double threshold = overlapLimit * obstacle->smallerArea;
        auto overlapAt = [&](QPointF d) { return intersectionArea(o, moving.translated(d)); };

        std::optional<QPointF> best;
        double bestDistance = 0;
        for (const QPointF &direction : directions) {
            QPointF displacement(0, 0);
            if (overlapAt(displacement) > threshold) {
                // Moving by both extents together clears the obstacle in that direction, which
                // gives the search its upper end.
                const double reach = direction.x() != 0 ? width + o.width() : height + o.height();
                if (overlapAt(direction * reach) > threshold)
                    continue;
                double lo = 0;
                double hi = reach;
                // Throughout, lo overlaps too much and hi does not. Halving 28 times narrows a
                // reach of 500 to about 0.000002.
                for (int i = 0; i < halvings; ++i) {
                    const double mid = (lo + hi) / 2;
                    if (overlapAt(direction * mid) > threshold)
                        lo = mid;
                    else
                        hi = mid;
                }
                // Uses hi, the end known to satisfy the limit; lo would still overlap too much.
                displacement = direction * hi;
            }
            const QPointF candidate = clampTileCenter(pos + displacement, width, height, board);
            const QPointF step = candidate - pos;
            const double distance = std::hypot(step.x(), step.y());
            // The board's edge undid the move, or nearly so; accepting it would spend passes
            // without progress.
            if (distance < 0.5)
                continue;
            // Clamping can push the tile straight back onto the obstacle.
            if (coversTooMuch(centeredRect(candidate, width, height), o))
                continue;
            // At equal distance the earlier direction stays: right, left, down, then up.
            if (!best || distance < bestDistance) {
                best = candidate;
                bestDistance = distance;
            }
        }
        if (!best)
            return pos;
        pos = *best;
    }
    return pos;
}

} // namespace tesserine
