// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/BoardOperations.h"

#include "board/BoardLogging.h"
#include "board/geometry/BoardPlacement.h"
#include "board/geometry/ContentSizing.h"
#include "board/model/AppColorSlots.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardPreferences.h"
#include "board/storage/BoardSaveQueue.h"
#include "board/storage/BoardStorage.h"
#include "platform/Clock.h"
#include "platform/MainScheduler.h"
#include "platform/richtext/RichText.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace tesserine {

namespace {

// Changes the tiles and archive held by a BoardModel and keeps their data files in step. A typical
// operation finds the tile by id, alters a copy of the list, hands the copy back through the
// model's setter and then saves. New content goes through the duplicate check, makeTile, the tile
// limit and one save; changed content, whether from an edit or a conversion, goes through
// replaceContent. Both paths write the data file before a tile in the model refers to it. Tiles
// beyond the limit flow from enforceTileLimit into archiveTiles, which deletes what the archive
// cannot hold.
constexpr QChar objectReplacementCharacter(0xFFFC);

Date now(const BoardModel &model)
{
    if (const Clock *clock = model.environment().clock)
        return clock->now();
    return SystemClock().now();
}

qint64 currentTileLimit(const BoardModel &model)
{
    // Without preferences the fallback of the stored setting applies, so the callers always get a
    // limit.
    const BoardPreferences *preferences = model.environment().preferences;
    return preferences ? preferences->tileLimit() : DefaultsKeys::tileLimit.fallback;
}

// The data file a content needs: its extension, or none for plain text and files.
std::optional<QString> blobExtension(const TileContent &content)
{
    if (const RichContent *rich = content.asRich())
        return richFormatRawValue(rich->format);
    if (content.isImage())
        return QStringLiteral("png");
    return std::nullopt;
}

// Writes the content's data file, if it has one. False when that write failed. An image already
// left to its data file needs that file to be tile id's.
bool writeContentBlob(BoardModel &model, const QUuid &id, const TileContent &content)
{
    const std::optional<QString> extension = blobExtension(content);
    // Plain text and file lists count as written, so callers need no case for them.
    if (!extension)
        return true;
    // A removal of the tile's earlier file of this name, still waiting for its document, must
    // not take the new one.
    if (BoardSaveQueue *queue = model.environment().saveQueue)
        queue->keepDataFile(id, *extension);
    if (const RichContent *rich = content.asRich())
        return writeBlob(model, rich->data, id, *extension);
    // The dereference holds because blobExtension gives an extension to rich text and images
    // alone, and rich text has returned above.
    const ImageContent &image = *content.asImage();
    if (!image.holdsBytes())
        return imageFileIsReadable(boardDirectory(model), id, image);
    return writeBlob(model, image.data, id, *extension);
}

// What the model keeps of written content: an image's bytes stay in its data file.
TileContent storedContent(const TileContent &content)
{
    if (const ImageContent *image = content.asImage())
        return image->onDisk();
    // Rich text is kept whole, so its bytes stay in memory as well as in the data file.
    return content;
}

// The duplicate rule against a tile of the model, whose image bytes are read from its data file
// only when the sizes match.
bool repeatsTile(const BoardModel &model, const Tile &tile, const TileContent &content)
{
    const ImageContent *image = tile.content.asImage();
    if (!image || image->holdsBytes())
        return sameContent(tile.content, content);
    return sameContent(tile.content, content, [&] { return imageBytes(boardDirectory(model), tile.id, *image); });
}

// The change works on a copy, and the model sees it only through setTiles. The index must be valid
// for the current list; callers look it up and stop on a negative one first.
void updateTile(BoardModel &model, int index, const std::function<void(Tile &)> &change)
{
    QList<Tile> tiles = model.tiles();
    change(tiles[index]);
    model.setTiles(std::move(tiles));
}

// Drops the edit without reading the editor. A caller that wants the typed text must fetch it
// before this call.
void clearEditing(BoardModel &model)
{
    model.setEditingTileID(std::nullopt);
    model.setEditor(nullptr);
}

// The editor's plain text when it and its text view are still there.
std::optional<QString> editorPlainText(const BoardModel &model, const QUuid &id)
{
    // With no edit running the optional is empty and differs from every id, so this one test
    // covers that case too.
    if (model.editingTileID() != id)
        return std::nullopt;
    const TileEditor *editor = model.editor();
    return editor ? editor->currentPlainText() : std::nullopt;
}

// The source name of the first tile (board, then archive) of the application; only that tile
// is consulted.
QString firstTileAppName(const BoardModel &model, const QString &key)
{
    for (const QList<Tile> *list : {&model.tiles(), &model.archive()}) {
        for (const Tile &tile : *list) {
            // A first match without a name ends the search with an empty string, and
            // sourceAppDisplayName then goes on to ask the workspace.
            if (appKey(tile) == key)
                return tile.sourceAppName.value_or(QString());
        }
    }
    return {};
}

// Whether content could be the same as the tile by the duplicate rule, judged without reading
// any file.
bool mayRepeat(const Tile &tile, const TileContent &content)
{
    const ImageContent *image = content.asImage();
    const ImageContent *existing = tile.content.asImage();
    // Equal sizes only make a repeat possible: two different 800 by 600 images of 120000 bytes
    // both pass. That costs just the early write, since addTile later compares the bytes
    // themselves.
    if (image && existing)
        return image->byteCount == existing->byteCount && image->pixelSize == existing->pixelSize;
    return sameContent(tile.content, content);
}

} // namespace

PreparedDataFile::~PreparedDataFile()
{
    // Runs when the last shared reference goes. makeTile sets taken once a tile owns the file,
    // which is what keeps the file from being removed here.
    if (written && !taken)
        removeDataFiles(directory, id, {extension});
}

std::shared_ptr<PreparedDataFile> prepareDataFile(const QString &directory, const TileContent &content,
                                                  const QList<Tile> &tiles, const QList<Tile> &archive)
{
    const std::optional<QString> extension = blobExtension(content);
    const ImageContent *image = content.asImage();
    // An image that no longer holds its bytes has nothing to write ahead. A null result makes
    // makeTile call writeContentBlob instead.
    if (directory.isEmpty() || !extension || (image && !image->holdsBytes()))
        return nullptr;
    for (const QList<Tile> *list : {&tiles, &archive}) {
        if (std::any_of(list->begin(), list->end(), [&](const Tile &tile) { return mayRepeat(tile, content); }))
            return nullptr;
    }
    auto prepared = std::make_shared<PreparedDataFile>();
    prepared->directory = directory;
    // The id is chosen before any tile exists because the file is stored under it; makeTile later
    // gives the same id to the tile.
    prepared->id = QUuid::createUuid();
    prepared->extension = *extension;
    const QByteArray &bytes = image ? image->data : content.asRich()->data;
    // A failed write still returns the record. Its written flag makes makeTile drop the tile, and
    // lackedSpace carries the reason to the model, which is not touched here.
    prepared->written = writeBlobFile(directory, bytes, prepared->id, *extension, &prepared->lackedSpace);
    return prepared;
}

void attachBoardOperations(BoardModel &model)
{
    // The hooks are set before the preferences are looked at, so loading has them even in an
    // environment without preferences.
    BoardLoadSteps &steps = boardLoadSteps();
    steps.rebuildAppColorSlots = rebuildAppColorSlots;
    steps.applyTileLimitChange = applyTileLimitChange;
    steps.placeArchiveAtDefaultCorner = placeArchiveAtDefaultCorner;

    // Drops the connection of an earlier call, so attaching twice does not run the re-check twice
    // for one change.
    QObject::disconnect(model.limitConnection);
    BoardPreferences *preferences = model.environment().preferences;
    if (!preferences)
        return;
    // The signal carries only later values, never the one current now. The re-check runs on a
    // later turn and only while the model is still alive.
    QPointer<BoardModel> weak(&model);
    model.limitConnection = QObject::connect(preferences, &BoardPreferences::tileLimitChanged, &model, [weak](qint64) {
        if (!weak)
            return;
        // The value in the signal is ignored, as the re-check reads the limit when it runs. If the
        // limit goes from 48 to 12 and on to 24 before the next turn, both re-checks see 24 and
        // nothing is archived for 12.
        const auto recheck = [weak] {
            if (weak)
                applyTileLimitChange(*weak);
        };
        if (MainScheduler *scheduler = weak->environment().scheduler)
            scheduler->nextTurn(recheck);
        else
            QMetaObject::invokeMethod(weak.data(), recheck, Qt::QueuedConnection);
    });
}

bool addTile(BoardModel &model, const TileContent &content, const std::optional<RunningApplication> &source,
             const std::optional<Tile> &attribution, const std::shared_ptr<PreparedDataFile> &prepared)
{
    // The board is searched before the archive, so a copy present in both only refreshes the board
    // tile. When a repeat is found a prepared file stays untaken and goes with its last reference.
    for (const Tile &tile : model.tiles()) {
        if (repeatsTile(model, tile, content)) {
            // The return must follow at once: refreshTile replaces the list this loop is walking
            // over.
            refreshTile(model, tile.id);
            return true;
        }
    }
    for (const Tile &tile : model.archive()) {
        if (repeatsTile(model, tile, content)) {
            restoreFromArchive(model, tile.id);
            return true;
        }
    }

    std::optional<Tile> tile = makeTile(model, content, source, prepared);
    if (!tile)
        return false;
    // Both source fields are replaced together, even by empty ones, so a name never stays beside
    // another application's identifier.
    if (attribution) {
        tile->sourceAppName = attribution->sourceAppName;
        tile->sourceBundleIdentifier = attribution->sourceBundleIdentifier;
    }
    // The key is taken after the attribution, so it belongs to the final source, and before the
    // tile is moved into the list.
    registerApp(model, appKey(*tile), source);

    QList<Tile> tiles = model.tiles();
    tiles.prepend(std::move(*tile));
    model.setTiles(std::move(tiles));
    // The new tile is first and tiles leave from the end. With a limit of 18 and 18 unpinned
    // tiles, the new one makes 19 and the last unpinned one is archived. The save that follows
    // covers both changes.
    enforceTileLimit(model);
    saveBoard(model);
    return true;
}

std::optional<Tile> makeTile(BoardModel &model, const TileContent &content,
                             const std::optional<RunningApplication> &source,
                             const std::shared_ptr<PreparedDataFile> &prepared)
{
    const QSizeF board = effectiveBoardSize(model);
    const QSizeF size = contentTileSize(model, content);
    // A prepared file already lies under its own id, so a fresh id here would leave the tile
    // without its data.
    const QUuid id = prepared ? prepared->id : QUuid::createUuid();
    const QPointF center = placementCenter(model, id, size.width(), size.height());

    Tile tile;
    tile.id = id;
    tile.createdAt = now(model);
    // The centre is stored as a fraction of the board: x 300 on a board 1200 wide becomes 0.25.
    // The width and height below stay absolute.
    tile.centerX = center.x() / board.width();
    tile.centerY = center.y() / board.height();
    tile.zRank = model.takeZRank();
    if (source) {
        tile.sourceAppName = source->localizedName;
        tile.sourceBundleIdentifier = source->bundleIdentifier;
    }
    tile.pinned = false;
    tile.width = size.width();
    tile.height = size.height();
    if (prepared) {
        // The file may have been written on another thread, so its result reaches the model only
        // here.
        model.lastWriteLackedSpace = prepared->lackedSpace;
        if (!prepared->written) {
            qCWarning(lcModel) << "new tile dropped: its data file could not be written";
            return std::nullopt;
        }
        // From here the file belongs to the tile, and the record's destructor leaves it alone.
        prepared->taken = true;
    } else if (!writeContentBlob(model, id, content)) {
        qCWarning(lcModel) << "new tile dropped: its data file could not be written";
        return std::nullopt;
    }
    // An image's bytes may leave memory only now that its data file is known to be written.
    tile.content = storedContent(content);
    return tile;
}

// Only the creation time, rank and list position change; place, size, colours and pin stay. Being
// first in the list also makes the tile the last to leave under the limit.
void refreshTile(BoardModel &model, const QUuid &id)
{
    const int index = model.tileIndex(id);
    if (index < 0)
        return;
    model.setShowsApps(false);
    QList<Tile> tiles = model.tiles();
    Tile tile = tiles.takeAt(index);
    tile.createdAt = now(model);
    tile.zRank = model.takeZRank();
    tiles.prepend(std::move(tile));
    model.setTiles(std::move(tiles));
    saveBoard(model);
}

void enforceTileLimit(BoardModel &model)
{
    const qint64 limit = currentTileLimit(model);
    // Pinned tiles neither count towards the limit nor get moved, so the board can hold more tiles
    // than the limit says.
    QList<QUuid> unpinned;
    for (const Tile &tile : model.tiles()) {
        if (!tile.pinned)
            unpinned.append(tile.id);
    }
    if (unpinned.size() <= limit)
        return;
    const qsizetype excess = unpinned.size() - limit;

    // An edit of a tile about to leave is committed first.
    if (const auto editing = model.editingTileID()) {
        // The right side equals the limit. With limit 18 and 20 unpinned tiles, those at positions
        // 18 and 19 leave. A pinned tile being edited gives -1 and its edit goes on.
        if (unpinned.indexOf(*editing) >= unpinned.size() - excess)
            endEditing(model);
    }

    // The list is read only after endEditing, which may have replaced it; an earlier copy would
    // bring the old content back.
    QList<Tile> tiles = model.tiles();
    QList<Tile> moved;
    // Walking from the end collects the tiles in the order archiveTiles expects, and taking one
    // out leaves the lower indexes valid.
    for (qsizetype i = tiles.size() - 1; i >= 0 && moved.size() < excess; --i) {
        if (!tiles[i].pinned)
            moved.append(tiles.takeAt(i));
    }
    model.setTiles(std::move(tiles));
    archiveTiles(model, moved);
}

void archiveTiles(BoardModel &model, const QList<Tile> &moved)
{
    if (moved.isEmpty())
        return;
    // An archived tile whose id is among the moved ones gives way to the moved version, so no id
    // gets into the archive twice by this step.
    QSet<QUuid> movedIds;
    for (const Tile &tile : moved)
        movedIds.insert(tile.id);

    QList<Tile> archive;
    archive.reserve(model.archive().size() + moved.size());
    for (const Tile &tile : model.archive()) {
        if (!movedIds.contains(tile.id))
            archive.append(tile);
    }
    archive.append(moved);
    sortArchive(archive);

    QList<Tile> dropped;
    // Sorting must come first, since the cut falls on the end of the list. With 59 archived and 3
    // moved tiles there are 62, and the last 2 are dropped.
    if (archive.size() > archiveCapacity) {
        dropped = archive.mid(archiveCapacity);
        archive.resize(archiveCapacity);
    }
    model.setArchive(std::move(archive));
    if (!dropped.isEmpty())
        qCDebug(lcModel) << "deleted the" << dropped.size() << "oldest archived tiles beyond the archive's capacity";
    for (const Tile &tile : dropped)
        deleteBlobs(model, tile.id);
    placeArchiveAtDefaultCorner(model);
}

// enforceTileLimit does not report whether it moved anything, so the counts tell. An archive
// already at 60 stays at 60, and then the smaller board count shows the move.
void applyTileLimitChange(BoardModel &model)
{
    const qsizetype tileCount = model.tiles().size();
    const qsizetype archiveCount = model.archive().size();
    enforceTileLimit(model);
    if (model.tiles().size() != tileCount || model.archive().size() != archiveCount)
        saveBoard(model);
}

void removeTile(BoardModel &model, const QUuid &id)
{
    const int index = model.tileIndex(id);
    if (index < 0)
        return;
    if (model.editingTileID() == id)
        clearEditing(model); // the edit is discarded with its tile
    QList<Tile> tiles = model.tiles();
    tiles.removeAt(index);
    model.setTiles(std::move(tiles));
    deleteBlobs(model, id);
    saveBoard(model);
}

void removeArchivedTile(BoardModel &model, const QUuid &id)
{
    const int index = model.archiveIndex(id);
    if (index < 0)
        return;
    // No edit needs ending here, because an edit is committed through replaceContent, which finds
    // board tiles only.
    QList<Tile> archive = model.archive();
    archive.removeAt(index);
    model.setArchive(std::move(archive));
    deleteBlobs(model, id);
    saveBoard(model);
}

void removeAllTiles(BoardModel &model)
{
    endEditing(model);
    model.setIsDragging(false);
    // Taken after endEditing and before the lists are emptied, because the ids are still needed to
    // delete the data files.
    const QList<Tile> all = model.tiles() + model.archive();
    model.setTiles({});
    model.setArchive({});
    model.setFilterAppKey(std::nullopt);
    for (const Tile &tile : all)
        deleteBlobs(model, tile.id);
    saveBoard(model);
}

void togglePin(BoardModel &model, const QUuid &id)
{
    const int index = model.tileIndex(id);
    if (index < 0)
        return;
    bool pinned = false;
    updateTile(model, index, [&](Tile &tile) {
        tile.pinned = !tile.pinned;
        pinned = tile.pinned;
    });
    // Unpinning adds a tile to those that count, so the limit may be passed. With limit 6, six
    // unpinned tiles and a pinned one last in the list, unpinning that one makes 7 and archives it
    // at once. Pinning can only lower the count.
    if (!pinned)
        enforceTileLimit(model);
    saveBoard(model);
}

void raiseTile(BoardModel &model, const QUuid &id)
{
    const int index = model.tileIndex(id);
    if (index < 0)
        return;
    model.setShowsApps(false);
    const qint64 z = model.tiles()[index].zRank;
    // An equal rank counts as covering, as it does not settle which is on top. An empty archive
    // covers nothing. A tile already on top uses up no rank and causes no save.
    bool covered = !model.archive().isEmpty() && model.archiveZRank() >= z;
    for (int i = 0; i < model.tiles().size() && !covered; ++i)
        covered = i != index && model.tiles()[i].zRank >= z;
    if (!covered)
        return;
    const qint64 rank = model.takeZRank();
    updateTile(model, index, [rank](Tile &tile) { tile.zRank = rank; });
    saveBoard(model);
}

void raiseArchive(BoardModel &model)
{
    model.setShowsApps(false);
    if (model.archive().isEmpty())
        return;
    bool covered = false;
    for (const Tile &tile : model.tiles())
        covered = covered || tile.zRank >= model.archiveZRank();
    // As in raiseTile, an equal rank is enough, and an archive already on top keeps its rank.
    if (!covered)
        return;
    model.setArchiveZRank(model.takeZRank());
    saveBoard(model);
}

void setColorSlot(BoardModel &model, const QUuid &id, qint64 slot)
{
    const int index = model.tileIndex(id);
    if (index < 0)
        return;
    updateTile(model, index, [slot](Tile &tile) {
        // A slot equal to paletteSize wraps round to 0.
        tile.colorSlot = slot % paletteSize;
        tile.customColor.reset();
    });
    saveBoard(model);
}

void setCustomColor(BoardModel &model, const QUuid &id, double red, double green, double blue)
{
    const int index = model.tileIndex(id);
    if (index < 0)
        return;
    // A non-finite component could not be encoded, and would stop every later save.
    if (!std::isfinite(red) || !std::isfinite(green) || !std::isfinite(blue))
        return;
    const TileColor color{red, green, blue};
    // With no custom colour set the comparison is false, so a first colour is stored. The palette
    // slot is left as it was.
    if (model.tiles()[index].customColor == color)
        return;
    updateTile(model, index, [color](Tile &tile) { tile.customColor = color; });
}

void endEditing(BoardModel &model)
{
    const std::optional<QUuid> editing = model.editingTileID();
    if (!editing)
        return;
    if (const TileEditor *editor = model.editor()) {
        // The editor must be read before clearEditing lets go of it. When it gives no content the
        // tile is neither rewritten nor saved.
        if (const std::optional<TileContent> content = editor->editedContent())
            replaceContent(model, *editing, *content);
    }
    clearEditing(model);
}

bool replaceContent(BoardModel &model, const QUuid &id, const TileContent &content)
{
    const int index = model.tileIndex(id);
    if (index < 0)
        return false;
    // Writing comes before the model changes, so a failure here leaves the tile with its old
    // content and nothing to undo.
    if (!writeContentBlob(model, id, content)) {
        qCWarning(lcModel) << "content of tile" << id << "kept as it was: the new data file could not be written";
        return false;
    }
    updateTile(model, index, [&](Tile &tile) { tile.content = storedContent(content); });
    // The old data file goes only once the document no longer names it: after a failed save the
    // document on disk still needs it. Left behind, it goes with the tile's next replacement or
    // removal.
    if (saveBoard(model) || !model.canSave())
        deleteBlobs(model, id, blobExtension(content));
    // The result is true even after a failed save, since the model already holds the new content.
    return true;
}

std::optional<QByteArray> plainTextAsRtf(const QString &text)
{
    QTextDocument document;
    document.setPlainText(text);
    // The size goes into the character format so that the writer records it; RTF sizes are
    // points, and the reader maps them back the same way for every rich tile.
    QTextCharFormat format;
    format.setFontFamilies({QGuiApplication::font().family()});
    format.setFontPointSize(richTextPointSize);
    // The format has to be applied to a selection of the whole document to reach the text that is
    // already there.
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(format);
    const QByteArray rtf = writeRtf(document);
    if (rtf.isEmpty())
        return std::nullopt;
    return rtf;
}

bool makeRich(BoardModel &model, const QUuid &id)
{
    const int index = model.tileIndex(id);
    if (index < 0)
        return false;
    // Text in a running edit wins over the tile's stored text, so typing not yet committed is
    // converted too.
    std::optional<QString> text = editorPlainText(model, id);
    if (!text) {
        const PlainContent *plain = model.tiles()[index].content.asPlain();
        if (!plain)
            return false; // already rich, or not text
        text = plain->text;
    }
    const std::optional<QByteArray> rtf = plainTextAsRtf(*text);
    if (!rtf)
        return false;
    // The source text is stored beside the RTF, and removeFormatting can later take it from there.
    return replaceContent(model, id, TileContent::rich(*rtf, *text, RichFormat::Rtf));
}

void removeFormatting(BoardModel &model, const QUuid &id)
{
    const int index = model.tileIndex(id);
    if (index < 0)
        return;
    const TileContent &content = model.tiles()[index].content;
    // Images and file lists have no text to keep: turning them into empty text would only
    // destroy them.
    if (!content.isPlain() && !content.isRich())
        return;
    // This is a copy, as content refers into the model's list, which replaceContent replaces.
    QString text = content.isPlain() ? content.asPlain()->text : content.asRich()->plain;
    if (model.editingTileID() == id) {
        if (const std::optional<QString> edited = editorPlainText(model, id))
            text = *edited;
        // The edit ends before the content is replaced; otherwise a later endEditing could write
        // the editor's formatted content over the plain text.
        clearEditing(model);
    }
    // Text documents put this character where an embedded object stands, so an image between "a"
    // and "b" leaves "ab".
    text.remove(objectReplacementCharacter);
    replaceContent(model, id, TileContent::plain(text));
}

void addTextTile(BoardModel &model, const QString &text, const std::optional<Tile> &attribution)
{
    // Only the ends are trimmed: "  total 42" followed by a line break becomes "total 42".
    const QString trimmed = trimmedWhitespaceAndNewlines(text);
    if (trimmed.isEmpty())
        return;
    // Committing first lets the duplicate check in addTile see the edited text rather than what
    // the tile held before.
    endEditing(model);
    addTile(model, TileContent::plain(trimmed), std::nullopt, attribution);
}

void setAppExcluded(BoardModel &model, const QString &key, bool excluded)
{
    if (excluded == model.excludedAppKeys().contains(key))
        return;
    QStringList keys = model.excludedAppKeys();
    if (!excluded) {
        keys.removeAll(key);
        model.setExcludedAppKeys(std::move(keys));
        saveBoard(model);
        return;
    }

    keys.append(key);
    model.setExcludedAppKeys(std::move(keys));
    // A filter left on this key would match no tile once the application's tiles are gone.
    if (model.filterAppKey() == key)
        model.setFilterAppKey(std::nullopt);

    // The ids are gathered before the lists shrink, because they are needed again for the data
    // files at the end.
    QList<QUuid> affected;
    for (const Tile &tile : model.tiles() + model.archive()) {
        if (appKey(tile) == key)
            affected.append(tile.id);
    }
    if (const auto editing = model.editingTileID(); editing && affected.contains(*editing))
        endEditing(model); // committed, then deleted with the rest

    const auto keep = [&](const QList<Tile> &list) {
        QList<Tile> kept;
        for (const Tile &tile : list) {
            if (!affected.contains(tile.id))
                kept.append(tile);
        }
        return kept;
    };
    // Both lists are read again here, after endEditing may have replaced the tiles.
    model.setTiles(keep(model.tiles()));
    model.setArchive(keep(model.archive()));
    qCDebug(lcModel) << "excluded the application" << key << "and deleted its" << affected.size() << "tiles";
    for (const QUuid &id : affected)
        deleteBlobs(model, id);
    saveBoard(model);
}

QString sourceAppDisplayName(const BoardModel &model, const QString &key)
{
    if (key == QLatin1String("unknown"))
        return qtTrId("board.apps.unknown");
    const QLatin1String namePrefix("name:");
    // "name:Notes" gives "Notes". A bare "name:" has nothing to show after the prefix and goes on
    // to the lookups below.
    if (key.startsWith(namePrefix) && key.size() > namePrefix.size())
        return key.mid(namePrefix.size());

    const QString tileName = firstTileAppName(model, key);
    if (!tileName.isEmpty())
        return tileName;
    if (const Workspace *workspace = model.environment().workspace) {
        if (const auto application = workspace->applicationForBundleIdentifier(key)) {
            const QString name =
                application->displayName ? *application->displayName : application->name.value_or(QString());
            if (!name.isEmpty())
                return name;
        }
    }
    // The key itself is the last resort.
    return key;
}

} // namespace tesserine
