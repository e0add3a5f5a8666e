// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/geometry/BoardGeometry.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUuid>
#include <optional>

// Board geometry as operations on the model: where new and restored tiles go, arrange, the end
// of a drag or resize, board size changes and the archive stack's position. All run on the main
// thread; those that change stored state end by saving the board.
namespace tesserine {

class BoardModel;

// The tile-size preset the board currently uses (medium without preferences).
TileSize boardTileSize(const BoardModel &model);
// The model's board size, else the primary screen's available area, else 1280 x 800.
QSizeF effectiveBoardSize(const BoardModel &model);
std::optional<QRectF> archiveRect(const BoardModel &model);

// Centre, in board points, of the first free grid slot for a tile of that size, avoiding the
// archive, pinned tiles and every tile but id.
QPointF placementCenter(const BoardModel &model, const QUuid &id, double width, double height);
// Resets every unpinned tile to the preset size and lays them out oldest first; saves.
void arrangeTiles(BoardModel &model);
// Brings an archived tile back to a free slot on the board, applies the tile limit and saves.
void restoreFromArchive(BoardModel &model, const QUuid &id);

// End of a drag by (dx, dy): the tile settles off whatever it would cover too much; saves.
void moveTile(BoardModel &model, const QUuid &id, double dx, double dy);
// End of a resize: the new size (clamped) and the centre shifted by (dx, dy), kept on the board;
// saves. There is no settling after a resize.
void resizeTile(BoardModel &model, const QUuid &id, double width, double height, double dx, double dy);

// The board tile or archive stack that a tile of that size at centre would cover most, if any
// is covered by more than three quarters of the smaller area.
std::optional<OverlapObstacle> worstOverlap(const BoardModel &model, const QUuid &id, QPointF center, double width,
                                            double height);
QPointF settleTile(const BoardModel &model, const QUuid &id, QPointF center, double width, double height);

// After boardSize took a new value: tiles and the archive keep their absolute positions, pulled
// back onto a smaller board, and tiles settle off one another; saves. Does nothing unless the
// old size had both sides above 1.
void boardDidResize(BoardModel &model, double oldWidth, double oldHeight);

// The archive stack's centre in board points, none until it has a position.
std::optional<QPointF> archiveCenter(const BoardModel &model);
// Stores a clamped archive position; the caller saves.
void setArchiveCenter(BoardModel &model, QPointF center);
QPointF clampArchiveCenter(const BoardModel &model, QPointF center, QSizeF board);
// Puts a non-empty archive at the bottom-right corner once per installation (the defaults key
// remembers it); saves when it does.
void placeArchiveAtDefaultCorner(BoardModel &model);

} // namespace tesserine
