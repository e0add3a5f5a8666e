#include "board/storage/BoardStorage.h"

#include "board/BoardLogging.h"
#include "board/geometry/BoardPlacement.h"
#include "board/model/AppColorSlots.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/ParallelJobs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tesserine {

namespace {

const QString &documentName()
{
    static const QString name = QStringLiteral("board.json");
    return name;
}

Tile tileFromRecord(TileRecord &&record, TileContent &&content)
{
    Tile tile;
    tile.id = record.id;
    tile.createdAt = record.createdAt;
    tile.centerX = record.centerX;
    tile.centerY = record.centerY;
    tile.zRank = record.zRank;
    tile.sourceAppName = std::move(record.sourceAppName);
    tile.sourceBundleIdentifier = std::move(record.sourceBundleIdentifier);
    tile.colorSlot = record.colorSlot;
    tile.customColor = record.customColor;
    tile.pinned = record.pinned.value_or(false);
    tile.width = record.width;
    tile.height = record.height;
    tile.content = std::move(content);
    return tile;
}

QList<Tile> tilesFromRecords(QList<TileRecord> &&records, const QString &directory)
{
    QList<Tile> tiles;
    tiles.reserve(records.size());
    for (TileRecord &record : records) {
        std::optional<TileContent> content = contentFromRecord(record, directory);
        if (content)
            tiles.append(tileFromRecord(std::move(record), std::move(*content)));
        else
            qCWarning(lcStorage) << "dropped tile" << canonicalIdString(record.id) << "of kind" << record.kind.left(16)
                                 << ": its content or data file cannot be read";
    }
    return tiles;
}

// Renames from to to unless to exists.
bool renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without RENAME_NOREPLACE: link fails when the name is taken.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

// What makes two contents the same copy, computed once per tile: the load clean-up then
// normalises each text at most once and compares only contents of equal kind and length, instead
// of normalising and comparing every pair (texts can be megabytes long).
struct DuplicateKey {
    TileContent::Kind kind = TileContent::Kind::Plain;
    QString normalized; // set for plain text that is not ASCII
    QStringView text;   // the trimmed plain text, or normalized
    const QByteArray *bytes = nullptr;
    const QStringList *paths = nullptr;

    qsizetype length() const
    {
        switch (kind) {
        case TileContent::Kind::Plain:
            return text.size();
        case TileContent::Kind::Rich:
        case TileContent::Kind::Image:
            return bytes->size();
        case TileContent::Kind::Files:
            return paths->size();
        }
        return 0;
    }

    bool operator==(const DuplicateKey &other) const
    {
        if (kind != other.kind)
            return false;
        switch (kind) {
        case TileContent::Kind::Plain:
            return text == other.text;
        case TileContent::Kind::Rich:
        case TileContent::Kind::Image:
            return *bytes == *other.bytes;
        case TileContent::Kind::Files:
            return *paths == *other.paths;
        }
        return false;
    }
};

// Plain texts at least this long get their keys on worker threads.
constexpr qsizetype parallelKeyUnits = 256 * 1024;

// The key views into content, which must outlive it.
DuplicateKey duplicateKey(const TileContent &content)
{
    DuplicateKey key;
    key.kind = content.kind();
    switch (content.kind()) {
    case TileContent::Kind::Plain: {
        // The normal form sameContent compares: ASCII is already in it, anything else may
        // decompose (even to ASCII), so it is normalised.
        const QStringView trimmed = QStringView(content.asPlain()->text).trimmed();
        if (QtPrivate::isAscii(trimmed)) {
            key.text = trimmed;
        } else {
            key.normalized = decomposedText(trimmed);
            key.text = key.normalized;
        }
        break;
    }
    case TileContent::Kind::Rich:
        key.bytes = &content.asRich()->data;
        break;
    case TileContent::Kind::Image:
        key.bytes = &content.asImage()->data;
        break;
    case TileContent::Kind::Files:
        key.paths = &content.asFiles()->paths;
        break;
    }
    return key;
}

} // namespace

QString defaultBoardDirectory()
{
    QString dataHome = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/Tesserine"));
}

QString boardDirectory(const BoardModel &model)
{
    return model.environment().boardDirectory;
}

QString boardDocumentPath(const QString &directory)
{
    return directory + QLatin1Char('/') + documentName();
}

QString blobPath(const QString &directory, const QUuid &id, const QString &extension)
{
    return directory + QStringLiteral("/blobs/") + canonicalIdString(id) + QLatin1Char('.') + extension;
}

TileRecord makeRecord(const Tile &tile)
{
    TileRecord record;
    record.id = tile.id;
    record.createdAt = tile.createdAt;
    record.centerX = tile.centerX;
    record.centerY = tile.centerY;
    record.zRank = tile.zRank;
    record.sourceAppName = tile.sourceAppName;
    record.sourceBundleIdentifier = tile.sourceBundleIdentifier;
    record.colorSlot = tile.colorSlot;
    record.customColor = tile.customColor;
    record.pinned = tile.pinned;
    record.width = tile.width;
    record.height = tile.height;
    if (const PlainContent *plain = tile.content.asPlain()) {
        record.kind = QStringLiteral("plain");
        record.text = plain->text;
    } else if (const RichContent *rich = tile.content.asRich()) {
        record.kind = richFormatRawValue(rich->format);
        record.text = rich->plain;
    } else if (tile.content.isImage()) {
        record.kind = QStringLiteral("image");
    } else if (const FilesContent *files = tile.content.asFiles()) {
        record.kind = QStringLiteral("files");
        record.filePaths = files->paths;
        if (!files->bookmarks.isEmpty())
            record.fileBookmarks = files->bookmarks;
    }
    return record;
}

std::optional<TileContent> contentFromRecord(const TileRecord &record, const QString &directory)
{
    if (record.kind == QLatin1String("plain")) {
        if (!record.text)
            return std::nullopt;
        return TileContent::plain(*record.text);
    }
    if (record.kind == QLatin1String("rtf") || record.kind == QLatin1String("rtfd")) {
        if (directory.isEmpty())
            return std::nullopt;
        std::optional<QByteArray> data = readRegularFile(blobPath(directory, record.id, record.kind));
        if (!data)
            return std::nullopt;
        const RichFormat format = record.kind == QLatin1String("rtfd") ? RichFormat::Rtfd : RichFormat::Rtf;
        return TileContent::rich(std::move(*data), record.text.value_or(QString()), format);
    }
    if (record.kind == QLatin1String("image")) {
        if (directory.isEmpty())
            return std::nullopt;
        std::optional<QByteArray> data = readRegularFile(blobPath(directory, record.id, QStringLiteral("png")));
        if (!data)
            return std::nullopt;
        return TileContent::image(std::move(*data));
    }
    if (record.kind == QLatin1String("files")) {
        if (!record.filePaths || record.filePaths->isEmpty())
            return std::nullopt;
        return TileContent::files(*record.filePaths, record.fileBookmarks.value_or(QList<QByteArray>()));
    }
    return std::nullopt;
}

std::optional<TileContent> contentFromRecord(const BoardModel &model, const TileRecord &record)
{
    return contentFromRecord(record, boardDirectory(model));
}

bool saveBoard(BoardModel &model)
{
    if (!model.canSave())
        return false;
    const QString directory = boardDirectory(model);
    if (directory.isEmpty())
        return false;

    BoardFile file;
    file.colorOrder = model.colorOrder();
    file.excludedAppKeys = model.excludedAppKeys();
    file.tiles.reserve(model.tiles().size());
    for (const Tile &tile : model.tiles())
        file.tiles.append(makeRecord(tile));
    file.archive.emplace();
    file.archive->reserve(model.archive().size());
    for (const Tile &tile : model.archive())
        file.archive->append(makeRecord(tile));
    file.archiveCenterX = model.archiveCenterX();
    file.archiveCenterY = model.archiveCenterY();
    file.archiveZRank = model.archiveZRank();

    if (!makePrivateDirectory(directory)) {
        qCWarning(lcStorage) << "cannot create the board folder" << directory << "; the board stays in memory only";
        return false;
    }
    // Written as it is encoded: the document of a board with texts of megabytes is never built
    // in one fresh buffer.
    const QString path = boardDocumentPath(directory);
    AtomicFileWriter writer(path);
    if (!writeBoardFile(file, [&](QByteArrayView bytes) { return writer.write(bytes); }) || !writer.commit()) {
        qCWarning(lcStorage) << "cannot save the board document" << path << "; the board stays in memory only";
        return false;
    }
    return true;
}

bool writeBlob(BoardModel &model, const QByteArray &bytes, const QUuid &id, const QString &extension)
{
    const QString directory = boardDirectory(model);
    // Only the known extensions, so that nothing but a canonical id and one of them forms a path.
    if (directory.isEmpty() || !blobExtensions().contains(extension))
        return false;
    if (!makePrivateDirectory(directory + QStringLiteral("/blobs"))) {
        qCWarning(lcStorage) << "cannot create the data-file folder in" << directory;
        return false;
    }
    const QString path = blobPath(directory, id, extension);
    if (!writeFileAtomically(path, bytes)) {
        qCWarning(lcStorage) << "cannot write the data file" << path << "of" << bytes.size() << "bytes";
        return false;
    }
    return true;
}

void deleteBlobs(BoardModel &model, const QUuid &id, const std::optional<QString> &kept)
{
    const QString directory = boardDirectory(model);
    if (directory.isEmpty())
        return;
    for (const QString &extension : blobExtensions()) {
        if (kept && *kept == extension)
            continue;
        const QString path = blobPath(directory, id, extension);
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
            const int error = errno;
            qCWarning(lcStorage) << "cannot remove the data file" << path << ":" << std::strerror(error);
        }
    }
}

void sortArchive(QList<Tile> &archive)
{
    std::stable_sort(archive.begin(), archive.end(),
                     [](const Tile &a, const Tile &b) { return a.createdAt > b.createdAt; });
}

bool removeDuplicateTiles(BoardModel &model)
{
    // Keys view into the model's current lists, which stay untouched until the end.
    const QList<Tile> &boardTiles = model.tiles();
    const QList<Tile> &archivedTiles = model.archive();
    // Keys hold views into themselves, which moving them keeps valid (the views point into
    // heap buffers).
    std::vector<DuplicateKey> keys(size_t(boardTiles.size() + archivedTiles.size()));
    auto tileAt = [&](size_t index) -> const Tile & {
        const qsizetype i = qsizetype(index);
        return i < boardTiles.size() ? boardTiles[i] : archivedTiles[i - boardTiles.size()];
    };
    // Texts of megabytes are trimmed, checked and maybe normalised on worker threads.
    std::vector<size_t> large;
    for (size_t i = 0; i < keys.size(); ++i) {
        const PlainContent *plain = tileAt(i).content.asPlain();
        if (plain && plain->text.size() >= parallelKeyUnits)
            large.push_back(i);
        else
            keys[i] = duplicateKey(tileAt(i).content);
    }
    ParallelJobs(large.size(), [&](size_t j) { keys[large[j]] = duplicateKey(tileAt(large[j]).content); }).waitForAll();

    QHash<QPair<int, qsizetype>, QList<qsizetype>> keptByKindAndLength;
    QSet<QUuid> keptIds;
    QList<Tile> kept[2];
    QList<Tile> removed;
    for (size_t i = 0; i < keys.size(); ++i) {
        const Tile &tile = tileAt(i);
        const DuplicateKey &key = keys[i];
        QList<qsizetype> &candidates = keptByKindAndLength[qMakePair(int(key.kind), key.length())];
        const bool duplicate = std::any_of(candidates.cbegin(), candidates.cend(),
                                           [&](qsizetype index) { return keys[size_t(index)] == key; });
        if (duplicate) {
            removed.append(tile);
        } else {
            candidates.append(qsizetype(i));
            keptIds.insert(tile.id);
            kept[qsizetype(i) < boardTiles.size() ? 0 : 1].append(tile);
        }
    }
    if (removed.isEmpty())
        return false;
    qCDebug(lcStorage) << "dropped" << removed.size() << "tiles that repeat an earlier tile's content";
    keys.clear();
    model.setTiles(std::move(kept[0]));
    model.setArchive(std::move(kept[1]));
    for (const Tile &tile : removed) {
        // A document may repeat an id; the files then still belong to the tile that stays.
        if (!keptIds.contains(tile.id))
            deleteBlobs(model, tile.id);
    }
    saveBoard(model);
    return true;
}

void setAsideDamagedBoard(BoardModel &model, const QString &documentPath)
{
    const Clock *clock = model.environment().clock;
    const Date now = clock ? clock->now() : SystemClock().now();
    const auto seconds = static_cast<long long>(std::floor(now.unixSeconds()));
    const QString folder = QFileInfo(documentPath).path();
    const QString target = folder + QStringLiteral("/board.corrupt-%1.json").arg(seconds);
    if (renameWithoutReplacing(QFile::encodeName(documentPath), QFile::encodeName(target))) {
        qCWarning(lcStorage) << "set aside the unreadable board document as" << target;
    } else {
        const int error = errno;
        qCWarning(lcStorage) << "cannot set aside the unreadable board document" << documentPath << ":"
                             << std::strerror(error) << "; the next save replaces it";
    }
    model.setCanSave(true);
}

BoardLoadSteps defaultBoardLoadSteps()
{
    return {rebuildAppColorSlots, applyTileLimitChange, placeArchiveAtDefaultCorner};
}

BoardLoadSteps &boardLoadSteps()
{
    static BoardLoadSteps steps = defaultBoardLoadSteps();
    return steps;
}

void loadBoard(BoardModel &model)
{
    const QString directory = boardDirectory(model);
    if (directory.isEmpty())
        return;
    // The board is loaded once, before anything can save: temporaries left by a writer that was
    // killed mid-save are garbage now.
    removeStaleTemporaries(directory);
    removeStaleTemporaries(directory + QStringLiteral("/blobs"));

    const QString path = boardDocumentPath(directory);
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT)
        return;

    const std::optional<QByteArray> bytes = readRegularFile(path);
    if (!bytes) {
        qCWarning(lcStorage) << "cannot read the board document" << path;
        setAsideDamagedBoard(model, path);
        return;
    }
    std::optional<BoardFile> file = decodeBoardFile(*bytes);
    if (!file || file->version != 1) {
        if (file)
            qCWarning(lcStorage) << "the board document" << path << "has the unknown version" << file->version;
        else
            qCWarning(lcStorage) << "the board document" << path << "cannot be decoded";
        setAsideDamagedBoard(model, path);
        return;
    }

    model.setColorOrder(std::move(file->colorOrder));
    model.setExcludedAppKeys(file->excludedAppKeys.value_or(QStringList()));
    model.setArchiveCenter(file->archiveCenterX, file->archiveCenterY);
    model.setArchiveZRank(file->archiveZRank.value_or(0));

    model.setTiles(tilesFromRecords(std::move(file->tiles), directory));
    QList<Tile> archive = tilesFromRecords(file->archive ? std::move(*file->archive) : QList<TileRecord>(), directory);
    sortArchive(archive);
    model.setArchive(std::move(archive));

    removeDuplicateTiles(model);

    const BoardLoadSteps &steps = boardLoadSteps();
    if (steps.rebuildAppColorSlots)
        steps.rebuildAppColorSlots(model);

    qint64 highest = model.tiles().isEmpty() ? 0 : model.tiles().first().zRank;
    for (const Tile &tile : model.tiles())
        highest = std::max(highest, tile.zRank);
    highest = std::max(highest, model.archiveZRank());
    // Saturate rather than overflow on a document with absurd ranks.
    model.setNextZRank(highest == std::numeric_limits<qint64>::max() ? highest : highest + 1);

    if (steps.applyTileLimitChange)
        steps.applyTileLimitChange(model);
    if (steps.placeArchiveAtDefaultCorner)
        steps.placeArchiveAtDefaultCorner(model);
    qCDebug(lcStorage) << "loaded" << model.tiles().size() << "tiles and" << model.archive().size()
                       << "archived tiles from" << path;
}

} // namespace tesserine
