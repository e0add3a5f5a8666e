// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/storage/BoardStorage.h"

#include "board/BoardLogging.h"
#include "board/geometry/BoardPlacement.h"
#include "board/model/AppColorSlots.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/storage/BoardSaveQueue.h"
#include "board/storage/ThumbnailStore.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/ParallelJobs.h"
#include "platform/XdgDirectories.h"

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

constexpr char documentFileName[] = "board.json";
constexpr char blobsFolderName[] = "blobs";
// How many numbered names a set-aside tries within one second before giving up.
constexpr int setAsideAttempts = 100;

QByteArray blobFileName(const QUuid &id, const QString &extension)
{
    return canonicalIdString(id).toLatin1() + '.' + extension.toLatin1();
}

bool lacksSpace(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

long long unixSecondsNow(const BoardModel &model)
{
    const Clock *clock = model.environment().clock;
    const Date now = clock ? clock->now() : SystemClock().now();
    return static_cast<long long>(std::floor(now.unixSeconds()));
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

std::optional<TileContent> contentFromRecordAt(const TileRecord &record, int blobsFd);

QList<Tile> tilesFromRecords(QList<TileRecord> &&records, int blobsFd)
{
    QList<Tile> tiles;
    tiles.reserve(records.size());
    for (TileRecord &record : records) {
        std::optional<TileContent> content = contentFromRecordAt(record, blobsFd);
        if (content)
            tiles.append(tileFromRecord(std::move(record), std::move(*content)));
        else
            qCWarning(lcStorage) << "dropped tile" << canonicalIdString(record.id) << "of kind" << record.kind.left(16)
                                 << ": its content or data file cannot be read";
    }
    return tiles;
}

// Renames from to to inside folder unless to exists (errno EEXIST then). A link is renamed
// itself, never what it points to.
bool renameWithoutReplacing(int folder, const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without RENAME_NOREPLACE: link fails when the name is taken.
    if (::linkat(folder, from.constData(), folder, to.constData(), 0) != 0)
        return false;
    ::unlinkat(folder, from.constData(), 0);
    return true;
}

// Moves name aside in folder as <stem>-<seconds><suffix>, or <stem>-<seconds>-<n><suffix> when
// that is taken, after making a file 0600 and a folder 0700 (a link keeps its target untouched).
// The name chosen, or none with errno saying why.
std::optional<QByteArray> setAside(int folder, const QByteArray &name, const QByteArray &stem, const QByteArray &suffix,
                                   long long seconds)
{
    struct stat info {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
        const bool isFolder = S_ISDIR(info.st_mode);
        const FileDescriptor fd(
            ::openat(folder, name.constData(),
                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0)));
        if (fd)
            restrictMode(fd.get(), isFolder ? 0700 : 0600);
    }
    const QByteArray base = stem + '-' + QByteArray::number(seconds);
    for (int n = 1; n <= setAsideAttempts; ++n) {
        const QByteArray target = (n == 1 ? base : base + '-' + QByteArray::number(n)) + suffix;
        if (renameWithoutReplacing(folder, name, target))
            return target;
        if (errno != EEXIST)
            return std::nullopt;
    }
    errno = EEXIST;
    return std::nullopt;
}

// The blobs folder of an open data folder, never through a link; invalid when it is missing or
// not a plain folder.
FileDescriptor openBlobsFolder(int dataFolder)
{
    return openDirectoryAt(dataFolder, blobsFolderName);
}

// At load: blobs/ made private, or set aside and made anew when it is a link or not a folder (new
// data files would otherwise land wherever it points). Invalid when there is none.
FileDescriptor checkBlobsFolder(const BoardModel &model, int dataFolder)
{
    struct stat info {};
    if (::fstatat(dataFolder, blobsFolderName, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return FileDescriptor();
    if (S_ISDIR(info.st_mode)) {
        FileDescriptor blobs = openBlobsFolder(dataFolder);
        if (blobs) {
            if (!restrictMode(blobs.get(), 0700))
                qCWarning(lcStorage) << "cannot make the data-file folder private:" << std::strerror(errno);
            removeStaleTemporariesAt(blobs.get());
        }
        return blobs;
    }
    const char *what = S_ISLNK(info.st_mode) ? "a link" : "not a folder";
    if (const auto moved =
            setAside(dataFolder, blobsFolderName, "blobs.corrupt", QByteArray(), unixSecondsNow(model))) {
        qCWarning(lcStorage) << "the data-file folder is" << what << "; set it aside as" << *moved;
        return makePrivateDirectoryAt(dataFolder, blobsFolderName);
    }
    const int error = errno;
    qCWarning(lcStorage) << "the data-file folder is" << what << "and cannot be set aside:" << std::strerror(error)
                         << "; no data files are read";
    return FileDescriptor();
}

// What makes two contents the same copy, computed once per tile: the load clean-up then
// normalises each text at most once and compares only contents of equal kind and length, instead
// of normalising and comparing every pair (texts can be megabytes long).
struct DuplicateKey {
    TileContent::Kind kind = TileContent::Kind::Plain;
    QString normalized; // set for plain text that is not ASCII
    QStringView text;   // the trimmed plain text, or normalized
    const QByteArray *bytes = nullptr;
    const ImageContent *image = nullptr;
    QUuid id; // the tile whose data file holds image's bytes
    const QStringList *paths = nullptr;

    qsizetype length() const
    {
        switch (kind) {
        case TileContent::Kind::Plain:
            return text.size();
        case TileContent::Kind::Rich:
            return bytes->size();
        case TileContent::Kind::Image:
            return qsizetype(image->byteCount);
        case TileContent::Kind::Files:
            return paths->size();
        }
        return 0;
    }

    // Images of equal length are read from directory to be compared; one that cannot be read
    // repeats nothing.
    bool same(const DuplicateKey &other, const QString &directory) const
    {
        if (kind != other.kind)
            return false;
        switch (kind) {
        case TileContent::Kind::Plain:
            return text == other.text;
        case TileContent::Kind::Rich:
            return *bytes == *other.bytes;
        case TileContent::Kind::Image: {
            if (image->pixelSize != other.image->pixelSize)
                return false;
            const std::optional<QByteArray> a = imageBytes(directory, id, *image);
            const std::optional<QByteArray> b = a ? imageBytes(directory, other.id, *other.image) : std::nullopt;
            return b && *a == *b;
        }
        case TileContent::Kind::Files:
            return *paths == *other.paths;
        }
        return false;
    }
};

// Plain texts at least this long get their keys on worker threads.
constexpr qsizetype parallelKeyUnits = 256 * 1024;

// The key views into the tile's content, which must outlive it.
DuplicateKey duplicateKey(const Tile &tile)
{
    const TileContent &content = tile.content;
    DuplicateKey key;
    key.id = tile.id;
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
        key.image = content.asImage();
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
    return xdgDirectory("XDG_DATA_HOME", QStringLiteral(".local/share"), QStringLiteral("Tesserine"));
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

namespace {

std::optional<TileContent> contentFromRecordAt(const TileRecord &record, int blobsFd)
{
    if (record.kind == QLatin1String("plain")) {
        if (!record.text)
            return std::nullopt;
        return TileContent::plain(*record.text);
    }
    if (record.kind == QLatin1String("rtf") || record.kind == QLatin1String("rtfd")) {
        if (blobsFd < 0)
            return std::nullopt;
        std::optional<QByteArray> data =
            readRegularFileAt(blobsFd, blobFileName(record.id, record.kind), 0, ReadAccess::ownerOnly);
        if (!data)
            return std::nullopt;
        const RichFormat format = record.kind == QLatin1String("rtfd") ? RichFormat::Rtfd : RichFormat::Rtf;
        return TileContent::rich(std::move(*data), record.text.value_or(QString()), format);
    }
    if (record.kind == QLatin1String("image")) {
        if (blobsFd < 0)
            return std::nullopt;
        // Checked and measured, not read: the bytes stay in the file until something needs them.
        const std::optional<FileHead> file = readRegularFileHeadAt(
            blobsFd, blobFileName(record.id, QStringLiteral("png")), pngHeaderBytes, ReadAccess::ownerOnly);
        if (!file)
            return std::nullopt;
        return TileContent(ImageContent{QByteArray(), file->size, pngPixelSize(file->head)});
    }
    if (record.kind == QLatin1String("files")) {
        if (!record.filePaths || record.filePaths->isEmpty())
            return std::nullopt;
        return TileContent::files(*record.filePaths, record.fileBookmarks.value_or(QList<QByteArray>()));
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> imageBytes(const QString &directory, const QUuid &id, const ImageContent &image)
{
    if (image.holdsBytes())
        return image.data;
    const FileDescriptor folder = directory.isEmpty() ? FileDescriptor() : openDirectory(directory);
    const FileDescriptor blobs = folder ? openBlobsFolder(folder.get()) : FileDescriptor();
    std::optional<QByteArray> bytes =
        blobs ? readRegularFileAt(blobs.get(), blobFileName(id, QStringLiteral("png")), 0, ReadAccess::ownerOnly)
              : std::nullopt;
    if (!bytes) {
        const int error = errno;
        qCWarning(lcStorage) << "cannot read the data file" << blobPath(directory, id, QStringLiteral("png")) << ":"
                             << std::strerror(error);
        return std::nullopt;
    }
    // Another size than the tile was made with: not this tile's image any more.
    if (bytes->size() != image.byteCount) {
        qCWarning(lcStorage) << "the data file" << blobPath(directory, id, QStringLiteral("png")) << "has"
                             << bytes->size() << "bytes instead of" << image.byteCount;
        return std::nullopt;
    }
    return bytes;
}

bool imageFileIsReadable(const QString &directory, const QUuid &id, const ImageContent &image)
{
    if (image.holdsBytes())
        return true;
    const FileDescriptor folder = directory.isEmpty() ? FileDescriptor() : openDirectory(directory);
    const FileDescriptor blobs = folder ? openBlobsFolder(folder.get()) : FileDescriptor();
    const std::optional<FileHead> file =
        blobs ? readRegularFileHeadAt(blobs.get(), blobFileName(id, QStringLiteral("png")), 0) : std::nullopt;
    return file && file->size == image.byteCount;
}

std::optional<TileContent> contentFromRecord(const TileRecord &record, const QString &directory)
{
    const FileDescriptor folder = directory.isEmpty() ? FileDescriptor() : openDirectory(directory);
    const FileDescriptor blobs = folder ? openBlobsFolder(folder.get()) : FileDescriptor();
    return contentFromRecordAt(record, blobs.get());
}

std::optional<TileContent> contentFromRecord(const BoardModel &model, const TileRecord &record)
{
    return contentFromRecord(record, boardDirectory(model));
}

bool writeBoardSnapshot(const BoardSnapshot &snapshot)
{
    BoardFile file;
    file.colorOrder = snapshot.colorOrder;
    file.excludedAppKeys = snapshot.excludedAppKeys;
    file.tiles.reserve(snapshot.tiles.size());
    for (const Tile &tile : snapshot.tiles)
        file.tiles.append(makeRecord(tile));
    file.archive.emplace();
    file.archive->reserve(snapshot.archive.size());
    for (const Tile &tile : snapshot.archive)
        file.archive->append(makeRecord(tile));
    file.archiveCenterX = snapshot.archiveCenterX;
    file.archiveCenterY = snapshot.archiveCenterY;
    file.archiveZRank = snapshot.archiveZRank;

    const QString &directory = snapshot.directory;
    const FileDescriptor folder = makePrivateDirectory(directory) ? openDirectory(directory) : FileDescriptor();
    if (!folder) {
        qCWarning(lcStorage) << "cannot create the board folder" << directory << "; the board stays in memory only";
        return false;
    }
    // Written as it is encoded: the document of a board with texts of megabytes is never built
    // in one fresh buffer.
    const QString path = boardDocumentPath(directory);
    AtomicFileWriter writer(folder.get(), documentFileName);
    if (!writeBoardFile(file, [&](QByteArrayView bytes) { return writer.write(bytes); }) || !writer.commit()) {
        qCWarning(lcStorage) << "cannot save the board document" << path << "; the board stays in memory only";
        return false;
    }
    return true;
}

QHash<QUuid, QString> dataFilesNamed(const BoardSnapshot &snapshot)
{
    QHash<QUuid, QString> named;
    for (const QList<Tile> *list : {&snapshot.tiles, &snapshot.archive}) {
        for (const Tile &tile : *list) {
            if (const RichContent *rich = tile.content.asRich())
                named.insert(tile.id, richFormatRawValue(rich->format));
            else if (tile.content.isImage())
                named.insert(tile.id, QStringLiteral("png"));
        }
    }
    return named;
}

bool saveBoard(BoardModel &model)
{
    if (!model.canSave())
        return false;
    const QString directory = boardDirectory(model);
    if (directory.isEmpty())
        return false;
    BoardSnapshot snapshot;
    snapshot.directory = directory;
    snapshot.tiles = model.tiles();
    snapshot.archive = model.archive();
    snapshot.colorOrder = model.colorOrder();
    snapshot.excludedAppKeys = model.excludedAppKeys();
    snapshot.archiveCenterX = model.archiveCenterX();
    snapshot.archiveCenterY = model.archiveCenterY();
    snapshot.archiveZRank = model.archiveZRank();
    if (BoardSaveQueue *queue = model.environment().saveQueue) {
        queue->save(std::move(snapshot));
        return true;
    }
    return writeBoardSnapshot(snapshot);
}

bool writeBlobFile(const QString &directory, const QByteArray &bytes, const QUuid &id, const QString &extension,
                   bool *lackedSpace)
{
    *lackedSpace = false;
    // Only the known extensions, so that nothing but a canonical id and one of them forms a path.
    if (directory.isEmpty() || !blobExtensions().contains(extension))
        return false;
    const FileDescriptor folder = makePrivateDirectory(directory) ? openDirectory(directory) : FileDescriptor();
    // Never through a link: a blobs/ planted as one would take the file elsewhere.
    const FileDescriptor blobs = folder ? makePrivateDirectoryAt(folder.get(), blobsFolderName) : FileDescriptor();
    if (!blobs) {
        const int error = errno;
        *lackedSpace = lacksSpace(error);
        qCWarning(lcStorage) << "cannot create the data-file folder in" << directory << ":" << std::strerror(error);
        return false;
    }
    if (!writeFileAtomicallyAt(blobs.get(), blobFileName(id, extension), bytes)) {
        const int error = errno;
        *lackedSpace = lacksSpace(error);
        qCWarning(lcStorage) << "cannot write the data file" << blobPath(directory, id, extension) << "of"
                             << bytes.size() << "bytes:" << std::strerror(error);
        return false;
    }
    return true;
}

bool writeBlob(BoardModel &model, const QByteArray &bytes, const QUuid &id, const QString &extension)
{
    bool lackedSpace = false;
    const bool written = writeBlobFile(boardDirectory(model), bytes, id, extension, &lackedSpace);
    model.lastWriteLackedSpace = lackedSpace;
    return written;
}

void removeDataFiles(const QString &directory, const QUuid &id, const QStringList &extensions)
{
    const FileDescriptor folder = directory.isEmpty() ? FileDescriptor() : openDirectory(directory);
    // A blobs/ that is missing, or a link, holds nothing of ours.
    const FileDescriptor blobs = folder ? openBlobsFolder(folder.get()) : FileDescriptor();
    if (!blobs)
        return;
    for (const QString &extension : extensions) {
        if (!blobExtensions().contains(extension))
            continue;
        if (::unlinkat(blobs.get(), blobFileName(id, extension).constData(), 0) != 0 && errno != ENOENT) {
            const int error = errno;
            qCWarning(lcStorage) << "cannot remove the data file" << blobPath(directory, id, extension) << ":"
                                 << std::strerror(error);
        }
    }
}

void deleteBlobs(BoardModel &model, const QUuid &id, const std::optional<QString> &kept)
{
    // The stored picture goes with the file it was decoded from; it is only a cache, so it need
    // not wait for the document.
    if (!kept || *kept != QLatin1String("png"))
        ThumbnailStore(model.environment().thumbnailDirectory).remove(id);
    const QString directory = boardDirectory(model);
    if (directory.isEmpty())
        return;
    // With saving off no document is written again: nothing to wait for.
    if (BoardSaveQueue *queue = model.environment().saveQueue; queue && model.canSave()) {
        queue->removeDataFilesLater(directory, id, kept);
        return;
    }
    QStringList extensions = blobExtensions();
    if (kept)
        extensions.removeAll(*kept);
    removeDataFiles(directory, id, extensions);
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
            keys[i] = duplicateKey(tileAt(i));
    }
    ParallelJobs(large.size(), [&](size_t j) { keys[large[j]] = duplicateKey(tileAt(large[j])); }).waitForAll();
    const QString directory = boardDirectory(model);

    QHash<QPair<int, qsizetype>, QList<qsizetype>> keptByKindAndLength;
    QSet<QUuid> keptIds;
    QList<Tile> kept[2];
    QList<Tile> removed;
    for (size_t i = 0; i < keys.size(); ++i) {
        const Tile &tile = tileAt(i);
        const DuplicateKey &key = keys[i];
        QList<qsizetype> &candidates = keptByKindAndLength[qMakePair(int(key.kind), key.length())];
        const bool duplicate = std::any_of(candidates.cbegin(), candidates.cend(),
                                           [&](qsizetype index) { return keys[size_t(index)].same(key, directory); });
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

namespace {

// Sets the document in folder aside. Saving stays allowed only once the damaged document is out
// of the way: otherwise the next save would replace it.
void setAsideDamagedBoardAt(BoardModel &model, int folder, const QString &documentPath)
{
    const QByteArray name = QFile::encodeName(QFileInfo(documentPath).fileName());
    if (const auto moved = setAside(folder, name, "board.corrupt", ".json", unixSecondsNow(model))) {
        qCWarning(lcStorage) << "set aside the unreadable board document as"
                             << QFileInfo(documentPath).dir().filePath(QFile::decodeName(*moved));
        model.setCanSave(true);
        return;
    }
    const int error = errno;
    if (error == ENOENT) {
        model.setCanSave(true); // gone meanwhile: nothing left to protect
        return;
    }
    qCWarning(lcStorage) << "cannot set aside the unreadable board document" << documentPath << ":"
                         << std::strerror(error) << "; changes stay in memory so that it is not replaced";
    model.setCanSave(false);
}

} // namespace

void setAsideDamagedBoard(BoardModel &model, const QString &documentPath)
{
    const FileDescriptor folder = openDirectory(QFileInfo(documentPath).path());
    if (!folder) {
        const int error = errno;
        qCWarning(lcStorage) << "cannot set aside the unreadable board document" << documentPath << ":"
                             << std::strerror(error) << "; changes stay in memory so that it is not replaced";
        model.setCanSave(false);
        return;
    }
    setAsideDamagedBoardAt(model, folder.get(), documentPath);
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
    const FileDescriptor folder = openDirectory(directory);
    if (!folder) {
        if (errno != ENOENT)
            qCWarning(lcStorage) << "cannot open the board folder" << directory << ":" << std::strerror(errno);
        return;
    }
    // Clipboard history is private, whatever a restore or another program left the folder as.
    if (!restrictMode(folder.get(), 0700))
        qCWarning(lcStorage) << "cannot make the board folder" << directory << "private:" << std::strerror(errno);
    // The board is loaded once, before anything can save: temporaries left by a writer that was
    // killed mid-save are garbage now.
    removeStaleTemporariesAt(folder.get());
    const FileDescriptor blobs = checkBlobsFolder(model, folder.get());

    const QString path = boardDocumentPath(directory);
    struct stat info {};
    if (::fstatat(folder.get(), documentFileName, &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        return;
    if (S_ISLNK(info.st_mode)) {
        // Set aside as the link it is; what it points to is never read or touched.
        qCWarning(lcStorage) << "the board document" << path << "is a link";
        setAsideDamagedBoardAt(model, folder.get(), path);
        return;
    }

    const std::optional<QByteArray> bytes = readRegularFileAt(folder.get(), documentFileName, 0, ReadAccess::ownerOnly);
    if (!bytes) {
        qCWarning(lcStorage) << "cannot read the board document" << path;
        setAsideDamagedBoardAt(model, folder.get(), path);
        return;
    }
    std::optional<BoardFile> file = decodeBoardFile(*bytes);
    if (!file || file->version != 1) {
        if (file)
            qCWarning(lcStorage) << "the board document" << path << "has the unknown version" << file->version;
        else
            qCWarning(lcStorage) << "the board document" << path << "cannot be decoded";
        setAsideDamagedBoardAt(model, folder.get(), path);
        return;
    }

    model.setColorOrder(std::move(file->colorOrder));
    model.setExcludedAppKeys(file->excludedAppKeys.value_or(QStringList()));
    model.setArchiveCenter(file->archiveCenterX, file->archiveCenterY);
    model.setArchiveZRank(file->archiveZRank.value_or(0));

    model.setTiles(tilesFromRecords(std::move(file->tiles), blobs.get()));
    QList<Tile> archive =
        tilesFromRecords(file->archive ? std::move(*file->archive) : QList<TileRecord>(), blobs.get());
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
