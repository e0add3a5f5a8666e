// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/Tile.h"
#include "platform/Workspace.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <atomic>
#include <memory>
#include <optional>

// The operations on the board model: capture hand-over, the tile limit and the archive,
// removal, pinning, stacking, colours, editing and conversions, application exclusion. All run
// on the main thread; an id that matches no tile changes nothing and saves nothing. Those that
// change stored state end by saving the board document.
namespace tesserine {

class BoardModel;

// The largest number of archived tiles; older ones are deleted with their data files.
inline constexpr int archiveCapacity = 60;
// Size of the text when a plain tile is made rich.
inline constexpr int richTextPointSize = 15;

// A new tile's data file, written durably ahead of the tile, off the main thread, under the id
// the tile is to have. A file no tile took is removed when the last reference goes (no document
// ever named it).
struct PreparedDataFile {
    QString directory;
    QUuid id;
    QString extension;
    bool written = false;
    bool lackedSpace = false;
    std::atomic<bool> taken = false;
    ~PreparedDataFile();
};

// Writes content's data file in directory under a new id, on any thread. None when the content
// has no data file to write, or may repeat a tile of the lists given (the board's and the
// archive's, taken when the copy came): such a copy may need no file, and is written as before.
std::shared_ptr<PreparedDataFile> prepareDataFile(const QString &directory, const TileContent &content,
                                                  const QList<Tile> &tiles, const QList<Tile> &archive);

// Called once after the model is constructed: re-checks the tile limit (on a later turn of the
// main queue) whenever the preferences' limit changes, and hooks the colour-slot, limit and
// archive-corner steps into loading.
void attachBoardOperations(BoardModel &model);

// A copy from source (none when unknown). A copy equal to a board tile refreshes that tile; one
// equal to an archived tile brings it back. Otherwise a new tile, carrying the attribution
// tile's source if one is given, goes first on the board. False only when no tile could be made.
// A new tile takes the prepared data file when one is given (its id, and its failure).
bool addTile(BoardModel &model, const TileContent &content, const std::optional<RunningApplication> &source,
             const std::optional<Tile> &attribution = std::nullopt,
             const std::shared_ptr<PreparedDataFile> &prepared = nullptr);
// A new tile for content, sized and placed, with its data file written (or the prepared one
// taken); none if that write failed. Not inserted anywhere. Uses up a stacking rank either way.
std::optional<Tile> makeTile(BoardModel &model, const TileContent &content,
                             const std::optional<RunningApplication> &source,
                             const std::shared_ptr<PreparedDataFile> &prepared = nullptr);
// The tile moves to the front of the list and the top of the stack with a new creation time.
void refreshTile(BoardModel &model, const QUuid &id);

// Moves the oldest unpinned tiles beyond the limit to the archive. Does not save.
void enforceTileLimit(BoardModel &model);
// Puts moved (oldest first) into the archive, newest first, capped at archiveCapacity.
void archiveTiles(BoardModel &model, const QList<Tile> &moved);
// The limit re-check after the preference changed or the board was loaded; saves if it moved
// anything.
void applyTileLimitChange(BoardModel &model);

// Deletes a board tile and its data files; a running edit of it is discarded.
void removeTile(BoardModel &model, const QUuid &id);
void removeArchivedTile(BoardModel &model, const QUuid &id);
// Empties the board and the archive; colours, exclusions and the archive position stay.
void removeAllTiles(BoardModel &model);

void togglePin(BoardModel &model, const QUuid &id);
// Puts the tile (or the archive stack) above everything else, if it is not already.
void raiseTile(BoardModel &model, const QUuid &id);
void raiseArchive(BoardModel &model);

// A palette slot for the tile (reduced modulo the palette size); clears any custom colour.
void setColorSlot(BoardModel &model, const QUuid &id, qint64 slot);
// Does not save: the colour panel sends many values while dragging and its caller saves.
void setCustomColor(BoardModel &model, const QUuid &id, double red, double green, double blue);

// Commits the running edit, if any, into its tile and ends editing.
void endEditing(BoardModel &model);
// Replaces a board tile's content, writing its data file first. False (nothing changed) when
// the tile is not on the board or its data file could not be written.
bool replaceContent(BoardModel &model, const QUuid &id, const TileContent &content);
// Turns a plain tile (or the text being edited) into RTF in the default font. False when the
// tile holds no plain text or the RTF could not be made or stored.
bool makeRich(BoardModel &model, const QUuid &id);
// Turns a rich tile (or the text being edited) into plain text without attachment placeholders.
void removeFormatting(BoardModel &model, const QUuid &id);
// A tile for recognised text, attributed to the tile it was found in. Blank text does nothing.
void addTextTile(BoardModel &model, const QString &text, const std::optional<Tile> &attribution);

// Excluding deletes every tile of the application, on the board and in the archive, and makes
// capture ignore it; including it again brings nothing back.
void setAppExcluded(BoardModel &model, const QString &key, bool excluded);
// The name to show for an application key.
QString sourceAppDisplayName(const BoardModel &model, const QString &key);

// RTF of text in the default family at richTextPointSize, without document attributes; none
// when the writer produced nothing.
std::optional<QByteArray> plainTextAsRtf(const QString &text);

} // namespace tesserine
