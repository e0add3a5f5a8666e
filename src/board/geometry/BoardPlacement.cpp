// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/geometry/BoardPlacement.h"

#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/BoardPreferences.h"
#include "board/storage/BoardStorage.h"
#include "platform/UserDefaults.h"

namespace tesserine {

namespace {

// Tile and archive centres are stored as fractions of the board, while the geometry rules work in
// board points, so each operation here converts, computes and converts back. An operation reads
// the effective board size and preset from the model, collects the rectangles that stand in the
// way, and asks the grid or the settling rules for a centre. Operations that change tiles edit a
// copy of the list, hand it back with setTiles and then save. The model therefore still holds the
// old tiles while a new position is being worked out, and the obstacle lists are built from them.
QPointF absoluteCenter(const Tile &tile, QSizeF board)
{
    return QPointF(tile.centerX * board.width(), tile.centerY * board.height());
}

// Inverse of absoluteCenter for the same board: x = 300 on a board 1200 wide is stored as 0.25.
// Both sides of the board must be non-zero, and a fraction written for one size must not be read
// back with another.
void storeCenter(Tile &tile, QPointF center, QSizeF board)
{
    tile.centerX = center.x() / board.width();
    tile.centerY = center.y() / board.height();
}

// What a settling tile is pushed off: every other board tile in list order, then the archive.
QList<QRectF> settleObstacles(const QList<Tile> &tiles, const QUuid &id, QSizeF board,
                              const std::optional<QRectF> &archive)
{
    // The order matters: worstOverlap resolves ties in favour of the earliest entry, so a tile
    // wins over the archive. The tile with this id is left out, since its own old place must not
    // push it away.
    QList<QRectF> obstacles;
    obstacles.reserve(tiles.size() + 1);
    for (const Tile &tile : tiles) {
        if (tile.id != id)
            obstacles.append(tileRect(tile, board));
    }
    if (archive)
        obstacles.append(*archive);
    return obstacles;
}

// Takes the board size from the caller so that the archive and the tiles of one computation are
// measured on the same board. An empty archive takes up no room, even if it has a stored position.
std::optional<QRectF> archiveRectOn(const BoardModel &model, QSizeF board)
{
    return tesserine::archiveRect(model.archive().isEmpty(), model.archiveCenterX(), model.archiveCenterY(), board,
                                  boardTileSize(model));
}

} // namespace

TileSize boardTileSize(const BoardModel &model)
{
    const BoardPreferences *preferences = model.environment().preferences;
    return preferences ? preferences->tileSize() : TileSize::medium;
}

QSizeF effectiveBoardSize(const BoardModel &model)
{
    const QSizeF reported = model.boardSize();
    // A usable reported size is returned at once, so the screen is only asked for while the view
    // has not reported both sides above 1.
    if (reported.width() > 1 && reported.height() > 1)
        return reported;
    return effectiveBoardSize(reported, primaryScreenAvailableSize());
}

std::optional<QRectF> archiveRect(const BoardModel &model)
{
    return archiveRectOn(model, effectiveBoardSize(model));
}

QPointF placementCenter(const BoardModel &model, const QUuid &id, double width, double height)
{
    const QSizeF board = effectiveBoardSize(model);
    const BoardGrid grid = makeBoardGrid(board, boardTileSize(model));

    // A pinned tile can enter this list twice, which changes nothing because the occupied cells
    // form a set. A pinned tile with this very id does block its own cells.
    QList<QRectF> obstacles;
    if (const std::optional<QRectF> archive = archiveRectOn(model, board))
        obstacles.append(*archive);
    for (const Tile &tile : model.tiles()) {
        if (tile.pinned)
            obstacles.append(tileRect(tile, board));
    }
    for (const Tile &tile : model.tiles()) {
        if (tile.id != id)
            obstacles.append(tileRect(tile, board));
    }

    // This set is used for one search and then dropped, unlike the one in arrangeTiles, which
    // carries its marks from tile to tile.
    CellSet occupancy = grid.occupiedCells(obstacles);
    const QPointF center = grid.firstFreeCenter(occupancy, width, height);
    // On a full board the grid answers with a slot that may already be taken, and a tall tile may
    // span more rows than there are, so the result is still clamped to the board.
    return clampTileCenter(center, width, height, board);
}

void arrangeTiles(BoardModel &model)
{
    const QSizeF board = effectiveBoardSize(model);
    const TileSize preset = boardTileSize(model);
    const QSizeF cell = cellSize(preset);
    const BoardGrid grid = makeBoardGrid(board, preset);

    QList<QRectF> obstacles;
    if (const std::optional<QRectF> archive = archiveRectOn(model, board))
        obstacles.append(*archive);
    for (const Tile &tile : model.tiles()) {
        if (tile.pinned)
            obstacles.append(tileRect(tile, board));
    }
    // Only the archive and pinned tiles count as taken at the start. Each search in the loop below
    // marks the cells it hands out, which moves the next tile on to another slot. Once the board
    // is full nothing more is marked, and as the tiles are all the same size, the remaining ones
    // land on the same spot.
    CellSet occupancy = grid.occupiedCells(obstacles);

    QList<Tile> tiles = model.tiles();
    // Oldest first, so the oldest tile lands top-left.
    for (qsizetype i = tiles.size() - 1; i >= 0; --i) {
        Tile &tile = tiles[i];
        if (tile.pinned)
            continue;
        // The size is reset before placing, because the search and the clamp both assume a tile of
        // exactly one cell.
        tile.width = cell.width();
        tile.height = cell.height();
        const QPointF center = grid.firstFreeCenter(occupancy, cell.width(), cell.height());
        storeCenter(tile, clampTileCenter(center, cell.width(), cell.height(), board), board);
    }
    model.setTiles(std::move(tiles));
    saveBoard(model);
}

void restoreFromArchive(BoardModel &model, const QUuid &id)
{
    const int index = model.archiveIndex(id);
    // An unknown id changes nothing and saves nothing.
    if (index < 0)
        return;
    QList<Tile> archive = model.archive();
    Tile tile = archive.takeAt(index);
    // The archive is updated before the tile is placed. If this was its last tile, the archive no
    // longer counts as an obstacle and the tile may take its place.
    model.setArchive(std::move(archive));

    const QSizeF board = effectiveBoardSize(model);
    const QSizeF size = tileFrameSize(tile);
    storeCenter(tile, placementCenter(model, id, size.width(), size.height()), board);
    tile.zRank = model.takeZRank();

    QList<Tile> tiles = model.tiles();
    tiles.prepend(std::move(tile));
    model.setTiles(std::move(tiles));

    // Runs after the restored tile has joined the list, so that it is counted, and before the
    // save, so that the saved board already respects the limit.
    enforceTileLimit(model);
    saveBoard(model);
}

void moveTile(BoardModel &model, const QUuid &id, double dx, double dy)
{
    // Cleared before the lookup, so the drag also ends when its tile is no longer on the board.
    model.setIsDragging(false);
    const int index = model.tileIndex(id);
    if (index < 0)
        return;
    const QSizeF board = effectiveBoardSize(model);
    QList<Tile> tiles = model.tiles();
    Tile &tile = tiles[index];
    const QSizeF size = tileFrameSize(tile);
    // The offset is in board points and counts from the stored centre. On a board 1200 wide, 0.25
    // is 300, and a drag by 60 gives 360, stored as 0.3 if nothing pushes the tile further.
    const QPointF dropped = absoluteCenter(tile, board) + QPointF(dx, dy);
    storeCenter(tile, settleTile(model, id, dropped, size.width(), size.height()), board);
    model.setTiles(std::move(tiles));
    saveBoard(model);
}

void resizeTile(BoardModel &model, const QUuid &id, double width, double height, double dx, double dy)
{
    model.setIsDragging(false);
    const int index = model.tileIndex(id);
    if (index < 0)
        return;
    const QSizeF board = effectiveBoardSize(model);
    // The size is limited first, so that the centre is clamped for the size the tile really gets.
    const QSizeF size = clampedTileSize(width, height);
    QList<Tile> tiles = model.tiles();
    Tile &tile = tiles[index];
    const QPointF shifted = absoluteCenter(tile, board) + QPointF(dx, dy);
    tile.width = size.width();
    tile.height = size.height();
    storeCenter(tile, clampTileCenter(shifted, size.width(), size.height(), board), board);
    model.setTiles(std::move(tiles));
    saveBoard(model);
}

std::optional<OverlapObstacle> worstOverlap(const BoardModel &model, const QUuid &id, QPointF center, double width,
                                            double height)
{
    const QSizeF board = effectiveBoardSize(model);
    const QRectF moving(center.x() - width / 2, center.y() - height / 2, width, height);
    // The index in the result refers to this obstacle list, not to the model's tiles. With tiles
    // A, B and C and the id of B, C has index 1 and the archive index 2.
    return worstOverlap(moving, settleObstacles(model.tiles(), id, board, archiveRectOn(model, board)));
}

QPointF settleTile(const BoardModel &model, const QUuid &id, QPointF center, double width, double height)
{
    const QSizeF board = effectiveBoardSize(model);
    return settleCenter(center, width, height, board,
                        settleObstacles(model.tiles(), id, board, archiveRectOn(model, board)));
}

void boardDidResize(BoardModel &model, double oldWidth, double oldHeight)
{
    // Fractions of a size that was never valid carry no position to keep.
    if (!(oldWidth > 1 && oldHeight > 1))
        return;
    const QSizeF oldBoard(oldWidth, oldHeight);
    // The model must already hold the new board size here; the old one is known only from the
    // arguments.
    const QSizeF board = effectiveBoardSize(model);

    // The archive first, so that tiles settle against the place it keeps, not a scaled one.
    if (model.archiveCenterX() && model.archiveCenterY()) {
        // Old fraction times old size gives the place in points, which is then divided by the new
        // size. A centre at 0.5 of 1000 is 500, and on a board 2000 wide it becomes 0.25.
        const QPointF kept(*model.archiveCenterX() * oldWidth, *model.archiveCenterY() * oldHeight);
        const QPointF center = clampArchiveCenter(model, kept, board);
        model.setArchiveCenter(center.x() / board.width(), center.y() / board.height());
    }

    QList<Tile> tiles = model.tiles();
    // The first pass converts every tile to fractions of the new board. It has to finish before
    // any settling, as the obstacle rectangles are computed from the fractions of all tiles on
    // that board.
    for (Tile &tile : tiles) {
        const QSizeF size = tileFrameSize(tile);
        storeCenter(tile, clampTileCenter(absoluteCenter(tile, oldBoard), size.width(), size.height(), board), board);
    }
    const std::optional<QRectF> archive = archiveRectOn(model, board);
    // The second pass writes into the same list it takes obstacles from, so a later tile settles
    // against the final places of the earlier ones. The result depends on list order.
    for (Tile &tile : tiles) {
        const QSizeF size = tileFrameSize(tile);
        const QPointF settled = settleCenter(absoluteCenter(tile, board), size.width(), size.height(), board,
                                             settleObstacles(tiles, tile.id, board, archive));
        storeCenter(tile, settled, board);
    }
    model.setTiles(std::move(tiles));
    saveBoard(model);
}

std::optional<QPointF> archiveCenter(const BoardModel &model)
{
    if (!model.archiveCenterX() || !model.archiveCenterY())
        return std::nullopt;
    const QSizeF board = effectiveBoardSize(model);
    return QPointF(*model.archiveCenterX() * board.width(), *model.archiveCenterY() * board.height());
}

void setArchiveCenter(BoardModel &model, QPointF center)
{
    const QSizeF board = effectiveBoardSize(model);
    const QPointF clamped = clampArchiveCenter(model, center, board);
    model.setArchiveCenter(clamped.x() / board.width(), clamped.y() / board.height());
}

QPointF clampArchiveCenter(const BoardModel &model, QPointF center, QSizeF board)
{
    return clampArchiveCenter(center, board, boardTileSize(model));
}

void placeArchiveAtDefaultCorner(BoardModel &model)
{
    // Returns without setting the mark, so an archive that fills up later still gets its first
    // placement.
    if (model.archive().isEmpty())
        return;
    UserDefaults *defaults = model.environment().defaults;
    const QString bottomRight = QStringLiteral("bottomRight");
    const bool placedBefore = defaults && defaults->stored(DefaultsKeys::archiveCorner) == bottomRight;
    // The mark alone is not enough: if either coordinate is missing, the archive is placed again.
    // Without a defaults store there is no mark to find, so a non-empty archive is placed on each
    // call.
    if (placedBefore && model.archiveCenterX() && model.archiveCenterY())
        return;

    const QSizeF board = effectiveBoardSize(model);
    const QPointF center = defaultArchiveCenter(board, boardTileSize(model));
    model.setArchiveCenter(center.x() / board.width(), center.y() / board.height());
    // A rank of 0 counts as not yet given; an archive that already has one keeps its place in the
    // stacking order.
    if (model.archiveZRank() == 0)
        model.setArchiveZRank(model.takeZRank());
    if (defaults)
        defaults->write(DefaultsKeys::archiveCorner, bottomRight);
    saveBoard(model);
}

} // namespace tesserine
