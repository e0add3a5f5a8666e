// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/storage/ThumbnailStore.h"

#include "board/BoardLogging.h"
#include "board/model/BoardModel.h"
#include "platform/AtomicFile.h"
#include "platform/XdgDirectories.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <zlib.h>

namespace tesserine {

namespace {

// Keeps one raw-pixel picture per tile in a cache folder and hands it back only when header, file
// length, fingerprint and checksum all agree. Saving writes header, fingerprint and pixels under a
// temporary name and renames the result into place; loading reads the same three blocks back in
// that order. Both sides share the folder opening, the file naming and the checksum routine, so a
// change to the layout has to be made in both. The sweep for stale pictures collects the ids of
// the image tiles in the model and deletes what belongs to none of them.
constexpr char magic[8] = {'T', 'S', 'R', 'T', 'H', 'U', 'M', 'B'};
// load refuses any other number, so raising this after a change of layout turns the files already
// stored into misses.
constexpr quint32 formatVersion = 1;
constexpr char suffix[] = ".thumb";
// Far above any card at any pixel ratio; a header claiming more is damaged.
constexpr quint32 maxSide = 8192;
// Also the size of load's stack buffer for the stored fingerprint, which is why the header's claim
// is checked against it first. The digests made by fingerprint() take 32 bytes.
constexpr quint32 maxFingerprint = 64;

// Native byte order: the cache never leaves the machine that wrote it.
struct Header {
    char magic[8];
    quint32 version;
    quint32 width;
    quint32 height;
    quint32 format;
    quint32 fingerprintSize;
    quint32 checksum; // CRC-32 of the header (this field zero), the fingerprint and the pixels
};
// Eight bytes of magic and six fields of four make 32, so there is no padding whose stray bytes
// could reach the file or the checksum.
static_assert(sizeof(Header) == 32);

// These formats take four bytes a pixel, which the size arithmetic in load and save relies on. The
// value may come straight from a file, so this also turns away numbers that are no image format at
// all.
bool storedFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

QByteArray fileName(const QUuid &id)
{
    return id.toByteArray(QUuid::WithoutBraces) + suffix;
}

// The header comes by value, so zeroing its checksum field leaves the caller's copy alone. That
// lets save call this before the field is filled and load after reading it, with the same result
// for the same data.
quint32 checksumOf(Header header, QByteArrayView fingerprint, const uchar *pixels, qsizetype size)
{
    header.checksum = 0;
    uLong crc = ::crc32(0, reinterpret_cast<const Bytef *>(&header), sizeof header);
    crc = ::crc32_z(crc, reinterpret_cast<const Bytef *>(fingerprint.data()), size_t(fingerprint.size()));
    crc = ::crc32_z(crc, pixels, size_t(size));
    return quint32(crc);
}

// read may return fewer bytes than asked, hence the loop. End of file before size bytes have
// arrived counts as failure, so a truncated file is not taken for a whole one.
bool readFully(int fd, void *buffer, size_t size)
{
    auto *at = static_cast<char *>(buffer);
    while (size > 0) {
        const ssize_t got = ::read(fd, at, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        size -= size_t(got);
    }
    return true;
}

// Uses up the caller's array: parts is advanced and changed in place as bytes go out, so its
// contents are of no use afterwards.
bool writeFully(int fd, iovec *parts, int count)
{
    while (count > 0) {
        const ssize_t wrote = ::writev(fd, parts, count);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        // writev may stop in the middle of a part. With parts of 32, 32 and 400 bytes and 50
        // written, the first is skipped, 18 are left over, and the second goes on at its byte 18
        // with 14 to write.
        size_t left = size_t(wrote);
        // The comparison includes equality so that an empty part is skipped too; left as the last
        // one, it would make writev return 0, which counts as a failure above.
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char *>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return true;
}

} // namespace

QString defaultThumbnailDirectory()
{
    return xdgDirectory("XDG_CACHE_HOME", QStringLiteral(".cache"), QStringLiteral("Tesserine/thumbnails"));
}

ThumbnailStore::ThumbnailStore(QString directory) : m_directory(std::move(directory))
{}

QByteArray ThumbnailStore::fingerprint(QByteArrayView data)
{
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    // The length is hashed ahead of the bytes, in native byte order, so the result differs from a
    // plain BLAKE2b digest of the same data.
    const qint64 size = data.size();
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
    hash.addData(data);
    return hash.result();
}

namespace {

// The thumbnails folder itself, never through a link; made (0700, with its parents) when asked.
FileDescriptor openFolder(const QString &directory, bool create)
{
    if (directory.isEmpty())
        return {};
    const QFileInfo info(directory);
    const QString parent = info.path();
    if (create && !makePrivateDirectory(parent))
        return {};
    // The folder is opened or made relative to this descriptor, so it stays under the same parent
    // even if the path is renamed in between.
    const FileDescriptor above = openDirectory(parent);
    if (!above)
        return {};
    const QByteArray name = QFile::encodeName(info.fileName());
    return create ? makePrivateDirectoryAt(above.get(), name) : openDirectoryAt(above.get(), name);
}

} // namespace

// The checks run from cheap to dear: header, file length, fingerprint, and only then are pixels
// allocated and read. Every failure gives a null image; a checksum mismatch is the only one
// logged.
QImage ThumbnailStore::load(const QUuid &id, QByteArrayView fingerprint) const
{
    const FileDescriptor folder = openFolder(m_directory, false);
    if (!folder)
        return {};
    const FileDescriptor file(::openat(folder.get(), fileName(id).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // Tested on the open descriptor instead of the name, so the file examined is the one that is
    // read.
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    Header header{};
    // The sides are bounded before anything is computed or allocated from them. The fingerprint
    // sizes must match because memcmp below reads that many bytes from both.
    if (!readFully(file.get(), &header, sizeof header) || std::memcmp(header.magic, magic, sizeof magic) != 0 ||
        header.version != formatVersion || header.width == 0 || header.width > maxSide || header.height == 0 ||
        header.height > maxSide || !storedFormat(QImage::Format(header.format)) ||
        header.fingerprintSize > maxFingerprint || header.fingerprintSize != quint32(fingerprint.size()))
        return {};
    // Computed in 64 bits; two sides of 8192 give 268435456 bytes. A 100 by 50 picture with a
    // 32-byte fingerprint must be a file of exactly 32 + 32 + 20000 = 20064 bytes.
    const qint64 pixelBytes = qint64(header.width) * header.height * 4;
    if (info.st_size != qint64(sizeof header) + header.fingerprintSize + pixelBytes)
        return {};
    char stored[maxFingerprint];
    if (!readFully(file.get(), stored, header.fingerprintSize) ||
        std::memcmp(stored, fingerprint.data(), header.fingerprintSize) != 0)
        return {};
    QImage image(int(header.width), int(header.height), QImage::Format(header.format));
    // The size comparison makes sure that the rows lie without gaps, since the pixels are read as
    // one block straight into the image.
    if (image.isNull() || image.sizeInBytes() != pixelBytes || !readFully(file.get(), image.bits(), size_t(pixelBytes)))
        return {};
    if (checksumOf(header, fingerprint, image.constBits(), pixelBytes) != header.checksum) {
        qCInfo(lcStorage) << "the stored thumbnail of tile" << id << "is damaged; decoding again";
        return {};
    }
    return image;
}

// A reader finds either the earlier picture or the complete new one, because the name changes
// hands only after a full write. Unsuitable images and fingerprints are refused silently, before
// the disk is touched; failures on disk are logged.
bool ThumbnailStore::save(const QUuid &id, QByteArrayView fingerprint, const QImage &image) const
{
    if (m_directory.isEmpty() || image.isNull() || fingerprint.size() > qsizetype(maxFingerprint) ||
        quint32(image.width()) > maxSide || quint32(image.height()) > maxSide)
        return false;
    // An image already in a stored format is shared, not copied. Otherwise alpha decides: RGBA8888
    // becomes premultiplied ARGB32, RGB888 becomes RGB32.
    const QImage pixels = storedFormat(image.format())
                              ? image
                              : image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                              : QImage::Format_RGB32);
    // 32-bit rows are never padded, so the pixels are one block.
    const qsizetype pixelBytes = pixels.sizeInBytes();
    if (pixels.isNull() || pixelBytes != qsizetype(pixels.width()) * pixels.height() * 4)
        return false;
    const FileDescriptor folder = openFolder(m_directory, true);
    if (!folder) {
        qCWarning(lcStorage) << "cannot open the thumbnail folder" << m_directory << ":" << std::strerror(errno);
        return false;
    }
    Header header{};
    std::memcpy(header.magic, magic, sizeof magic);
    header.version = formatVersion;
    header.width = quint32(pixels.width());
    header.height = quint32(pixels.height());
    header.format = quint32(pixels.format());
    header.fingerprintSize = quint32(fingerprint.size());
    header.checksum = checksumOf(header, fingerprint, pixels.constBits(), pixelBytes);

    const QByteArray name = fileName(id);
    // The leading dot keeps removeAllExcept from taking a leftover for a picture, so it is swept
    // away there. The random part separates two writers of the same tile, and O_EXCL makes a clash
    // fail instead of overwriting.
    const QByteArray temporary = '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const int fd =
        ::openat(folder.get(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(lcStorage) << "cannot write a thumbnail in" << m_directory << ":" << std::strerror(errno);
        return false;
    }
    iovec parts[3] = {{&header, sizeof header},
                      {const_cast<char *>(fingerprint.data()), size_t(fingerprint.size())},
                      {const_cast<uchar *>(pixels.constBits()), size_t(pixelBytes)}};
    bool written = restrictMode(fd, 0600) && writeFully(fd, parts, 3);
    // Kept at once, because close and unlinkat may change errno before the warning is logged.
    int error = errno;
    // close can report a write error late, so its failure also stops the rename. An error from
    // before it takes precedence in the log.
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::renameat(folder.get(), temporary.constData(), folder.get(), name.constData()) == 0)
        return true;
    if (written)
        error = errno;
    ::unlinkat(folder.get(), temporary.constData(), 0);
    qCWarning(lcStorage) << "cannot write a thumbnail in" << m_directory << ":" << std::strerror(error);
    return false;
}

// A picture that was not stored is no error, and neither is a folder that cannot be opened; both
// pass silently.
void ThumbnailStore::remove(const QUuid &id) const
{
    const FileDescriptor folder = openFolder(m_directory, false);
    if (folder && ::unlinkat(folder.get(), fileName(id).constData(), 0) != 0 && errno != ENOENT)
        qCWarning(lcStorage) << "cannot remove the thumbnail of tile" << id << ":" << std::strerror(errno);
}

void ThumbnailStore::removeAllExcept(const QSet<QUuid> &live) const
{
    FileDescriptor folder = openFolder(m_directory, false);
    if (!folder)
        return;
    // fdopendir takes the descriptor over; the folder's own stays for unlinkat.
    const int listing = ::dup(folder.get());
    DIR *entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        // When fdopendir fails it has not taken the copy over, so the copy must be closed here.
        if (listing >= 0)
            ::close(listing);
        return;
    }
    // Names are collected first and unlinked after the listing is closed, so the folder does not
    // change under readdir.
    QList<QByteArray> stale;
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const bool ours = name.endsWith(suffix) && !name.startsWith('.');
        // sizeof counts the terminating zero: 7 for ".thumb", so 6 characters are cut off.
        const QUuid id =
            ours ? QUuid::fromString(QLatin1StringView(name.chopped(qsizetype(sizeof suffix) - 1))) : QUuid();
        // A name that does not parse as an id gives a null one and is stale as well, so foreign
        // files in this folder are deleted too.
        if (id.isNull() || !live.contains(id))
            stale.append(name.toByteArray());
    }
    ::closedir(entries);
    for (const QByteArray &name : std::as_const(stale)) {
        // A folder someone made here is left alone.
        if (::unlinkat(folder.get(), name.constData(), 0) != 0 && errno != ENOENT && errno != EISDIR)
            qCWarning(lcStorage) << "cannot remove the stale thumbnail" << name << ":" << std::strerror(errno);
    }
}

// Call this only once the model holds the loaded board: with an empty model no id is live and
// every stored picture is deleted.
void removeStaleThumbnails(const BoardModel &model)
{
    const ThumbnailStore store(model.environment().thumbnailDirectory);
    if (!store.isEnabled())
        return;
    QSet<QUuid> live;
    for (const QList<Tile> *tiles : {&model.tiles(), &model.archive()}) {
        for (const Tile &tile : *tiles) {
            if (tile.content.asImage())
                live.insert(tile.id);
        }
    }
    store.removeAllExcept(live);
}

} // namespace tesserine
