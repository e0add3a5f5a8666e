// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/Tile.h"
#include "board/storage/BoardDocument.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

namespace tesserine {

class BoardModel;

// Data-file extensions, in the order deleteBlobs goes through them.
inline const QStringList &blobExtensions()
{
    static const QStringList extensions{QStringLiteral("png"), QStringLiteral("rtf"), QStringLiteral("rtfd")};
    return extensions;
}

// $XDG_DATA_HOME/Tesserine, or ~/.local/share/Tesserine when XDG_DATA_HOME is unset or not
// absolute. Not created by this call.
QString defaultBoardDirectory();

// The model's board folder (from its environment), not created by this call.
QString boardDirectory(const BoardModel &model);
QString boardDocumentPath(const QString &directory);
// blobs/<ID>.<ext> under directory.
QString blobPath(const QString &directory, const QUuid &id, const QString &extension);

// Writes the whole board document, unless saving is not allowed: on the model's save queue when
// it has one (the result then says only that it was queued), else now. Every failure is silent
// and leaves the in-memory board as it was; the result only tells tests whether a document was
// written.
bool saveBoard(BoardModel &model);

// Writes blobs/<ID>.<extension> durably; false if the folder or the file could not be written,
// and then the model's lastWriteLackedSpace says whether space ran out. Everything below the
// board folder is reached from it without following links.
bool writeBlob(BoardModel &model, const QByteArray &bytes, const QUuid &id, const QString &extension);
// The same on any thread, for the folder given; *lackedSpace says whether space ran out.
bool writeBlobFile(const QString &directory, const QByteArray &bytes, const QUuid &id, const QString &extension,
                   bool *lackedSpace);

// Removes the tile's data files, except the one with the kept extension. Errors are ignored.
// With a save queue that happens once a document that no longer names them is durable.
void deleteBlobs(BoardModel &model, const QUuid &id, const std::optional<QString> &kept = std::nullopt);
// Removes blobs/<ID>.<extension> under directory for each of the known extensions given, now.
void removeDataFiles(const QString &directory, const QUuid &id, const QStringList &extensions);

TileRecord makeRecord(const Tile &tile);
// The content a record stands for, reading its data file from directory; none when the record
// cannot be turned back into content (unknown kind, missing text or paths, unreadable file).
std::optional<TileContent> contentFromRecord(const TileRecord &record, const QString &directory);
std::optional<TileContent> contentFromRecord(const BoardModel &model, const TileRecord &record);

// The PNG bytes of tile id's image: the ones it holds, or else its data file's, read now (never
// through a link). None, logged, when the file is missing, unreadable or of another size than the
// image's. Safe on any thread.
std::optional<QByteArray> imageBytes(const QString &directory, const QUuid &id, const ImageContent &image);
// Whether imageBytes would find the file, checked without reading it.
bool imageFileIsReadable(const QString &directory, const QUuid &id, const ImageContent &image);

// Reads the board document into the empty model at launch. A document that cannot be read or
// decoded, has another version than 1 or is a link is set aside and the board stays empty; a
// blobs/ that is a link or not a folder is set aside and made anew, and a data file that is a
// link counts as missing. The folder and blobs/ are made 0700, the files read 0600.
void loadBoard(BoardModel &model);

// Drops every tile whose content is the same as a tile before it (board tiles first, then the
// archive), deletes the dropped tiles' data files and saves. True if something was dropped.
bool removeDuplicateTiles(BoardModel &model);

// Stable sort by createdAt, newest first.
void sortArchive(QList<Tile> &archive);

// Moves the document (made 0600 first; a link is moved itself) to
// board.corrupt-<unix seconds>.json beside it, or board.corrupt-<seconds>-<n>.json when that name
// is taken, and allows saving again. When it cannot be moved, saving stays off for this run, so
// the damaged document is never replaced.
void setAsideDamagedBoard(BoardModel &model, const QString &documentPath);

// The steps of loading that belong to the colour-slot, tile-limit and geometry code, run in this
// order once the document has been read. They are the real operations unless a test replaces
// them; an unset step is skipped.
struct BoardLoadSteps {
    std::function<void(BoardModel &)> rebuildAppColorSlots;
    std::function<void(BoardModel &)> applyTileLimitChange;
    std::function<void(BoardModel &)> placeArchiveAtDefaultCorner;
};
BoardLoadSteps defaultBoardLoadSteps();
BoardLoadSteps &boardLoadSteps();

} // namespace tesserine
