// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/Tile.h"

#include <QHashFunctions>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <functional>
#include <optional>

// Board geometry over plain values: no model, no screen, no preferences. Board coordinates are
// points with the origin at the board's top-left corner and y growing downward.
namespace tesserine {

// --- sizes ---------------------------------------------------------------------------------

inline constexpr double defaultTileWidth = 204;
inline constexpr double defaultTileHeight = 141;
inline constexpr double minTileWidth = 136;
inline constexpr double maxTileWidth = 640;
inline constexpr double minTileHeight = 56;
inline constexpr double maxTileHeight = 480;
inline constexpr double archiveHeight = 360;

// Cell size of a tile-size preset (also the size arrange and new tiles take).
QSizeF cellSize(TileSize preset);
// The archive stack is one cell wide.
double archiveWidth(TileSize preset);

// The size every geometry rule uses for a tile: stored sides or the medium cell, clamped.
QSizeF tileFrameSize(const Tile &tile);
QSizeF clampedTileSize(double width, double height);
// The tile's frame centred on its absolute centre on a board of that size.
QRectF tileRect(const Tile &tile, QSizeF board);

// --- board size ----------------------------------------------------------------------------

// Size of the primary screen's available area, or none without a screen.
using ScreenSizeSource = std::function<std::optional<QSizeF>()>;
// Replaces the process-wide screen source (tests); an empty function restores the default,
// which asks Qt for the primary screen. Returns the previous source.
ScreenSizeSource setScreenSizeSource(ScreenSizeSource source);
std::optional<QSizeF> primaryScreenAvailableSize();

// The board view's reported size if both sides exceed 1, else the screen's, else 1280 x 800.
QSizeF effectiveBoardSize(QSizeF reportedBoardSize, const std::optional<QSizeF> &screenSize);

// --- grid ----------------------------------------------------------------------------------

struct Cell {
    int column = 0;
    int row = 0;
    bool operator==(const Cell &) const = default;
};

inline size_t qHash(const Cell &cell, size_t seed = 0) noexcept
{
    return qHashMulti(seed, cell.column, cell.row);
}

using CellSet = QSet<Cell>;

struct CellSpan {
    int columns = 1;
    int rows = 1;
    bool operator==(const CellSpan &) const = default;
};

struct BoardGrid {
    QSizeF cell;
    double gap = 18;
    double margin = 20;
    double originY = 102;
    QSizeF board;

    double columnPitch() const { return cell.width() + gap; }
    double rowPitch() const { return cell.height() + gap; }
    // Both at least 1, however small the board.
    int columnCount() const;
    int rowCount() const;
    // The slot of (column, row), including the gap to its right and below.
    QRectF slotRect(int column, int row) const;

    // Columns are limited to columnCount; rows are not.
    CellSpan cellSpan(double width, double height) const;
    CellSet occupiedCells(const QList<QRectF> &obstacles) const;
    // Centre of the first free slot in reading order that fits the size, marking its cells in
    // occupancy; on a full board column 0 of the last row that can hold it, occupancy untouched.
    QPointF firstFreeCenter(CellSet &occupancy, double width, double height) const;
};

BoardGrid makeBoardGrid(QSizeF board, TileSize preset);

// --- keeping things on the board -----------------------------------------------------------

// Keeps at least 48 points of the tile on the board sideways and at the bottom, its top edge at
// y >= 46. Ranges that invert on tiny boards are swapped.
QPointF clampTileCenter(QPointF center, double width, double height, QSizeF board);
// Keeps the archive stack 16 points inside the board, its top edge below the top strip.
QPointF clampArchiveCenter(QPointF center, QSizeF board, TileSize preset);
// Where the archive goes the first time: the bottom-right corner.
QPointF defaultArchiveCenter(QSizeF board, TileSize preset);

// The archive stack's rectangle, present only with a non-empty archive and both fractions.
std::optional<QRectF> archiveRect(bool archiveIsEmpty, std::optional<double> centerX, std::optional<double> centerY,
                                  QSizeF board, TileSize preset);

// --- overlap and settling ------------------------------------------------------------------

// Rectangles intersect only with a positive-area overlap; touching edges do not count.
bool rectsIntersect(const QRectF &a, const QRectF &b);
double intersectionArea(const QRectF &a, const QRectF &b);

// Overlaps above this share of the smaller rectangle push a dropped tile off.
inline constexpr double overlapLimit = 0.75;

struct OverlapObstacle {
    QRectF rect;
    double smallerArea = 0;
    double ratio = 0;
    // Index in the candidate list handed to worstOverlap.
    int index = -1;
};

// Does moving cover obstacle by more than the limit (of the smaller of the two areas)?
bool coversTooMuch(const QRectF &moving, const QRectF &obstacle);
// The candidate covered most (ties: the earliest), among those covered too much.
std::optional<OverlapObstacle> worstOverlap(const QRectF &moving, const QList<QRectF> &candidates);
// Clamps the centre onto the board, then pushes it off the worst obstacle by the shortest
// accepted move, up to 12 times. Obstacles never move.
QPointF settleCenter(QPointF center, double width, double height, QSizeF board, const QList<QRectF> &obstacles);

} // namespace tesserine
