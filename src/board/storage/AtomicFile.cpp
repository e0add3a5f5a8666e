/*
 * Replaces a file's content in one step: writeFileAtomically fills a temporary beside the target,
 * flushes it and renames it over the target, so a reader finds either the old bytes or the new. If
 * a step up to the rename fails, the temporary is removed and the target keeps its content. The
 * directory must exist before that, which makePrivateDirectory can see to. Write and fsync calls
 * go through g_calls, shared without a lock, so replacements must be set while no write is
 * running.
 */
#include "board/storage/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace tesserine {

namespace {

FileWriteCalls g_calls;

ssize_t callWrite(int fd, const void *buffer, size_t count)
{
    return g_calls.write ? g_calls.write(fd, buffer, count) : ::write(fd, buffer, count);
}

int callFsync(int fd)
{
    return g_calls.fsync ? g_calls.fsync(fd) : ::fsync(fd);
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        // Large single writes are split by the kernel anyway; bounded chunks keep partial
        // writes simple to account for.
        const size_t chunk = std::min<size_t>(size, size_t(1) << 30);
        const ssize_t written = callWrite(fd, data, chunk);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Taking 0 for a failure keeps the loop from spinning without progress.
        if (written == 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// Best effort: a directory that cannot be opened or flushed is not reported, as the rename has
// already happened.
void syncDirectory(const QByteArray &directory)
{
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    callFsync(fd);
    ::close(fd);
}

} // namespace

void setFileWriteCallsForTesting(FileWriteCalls calls)
{
    g_calls = calls;
}

bool makePrivateDirectory(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // Parents are made first: for a/b/c the calls go down to a and its parent, and the walk stops
    // where a path exists or is its own parent, such as /.
    const QString parent = QFileInfo(path).path();
    if (parent != path && !makePrivateDirectory(parent))
        return false;
    if (::mkdir(native.constData(), 0700) == 0)
        return true;
    // Someone else may have created it meanwhile.
    return errno == EEXIST && ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Must not run while a write is going on in directory: unlinking its temporary would make the
// rename fail.
void removeStaleTemporaries(const QString &directory)
{
    const QDir dir(directory);
    const QStringList names =
        dir.entryList({QStringLiteral(".*.??????")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names) {
        // The part after the last dot is mkostemp's six-character suffix.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // The pattern's ? also matches a dot, so .a.b.cdef gets this far; its last dot is at 4 and
        // 9 - 4 is 5, not 7, so it stays.
        if (dot <= 1 || name.size() - dot != 7)
            continue;
        ::unlink(QFile::encodeName(dir.filePath(name)).constData());
    }
}

bool writeFileAtomically(const QString &path, QByteArrayView bytes)
{
    const QFileInfo info(path);
    const QByteArray directory = QFile::encodeName(info.path());
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = directory + '/' + '.' + QFile::encodeName(info.fileName()) + ".XXXXXX";

    // mkostemp creates the file 0600 and exclusively, so nobody else can hold it open.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    ok = ok && writeAll(fd, bytes.data(), size_t(bytes.size()));
    // Flushed before the rename, or a crash could leave the target's name on incomplete data.
    ok = ok && callFsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released after a failure too.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temporary.constData());
        return false;
    }
    // Makes the rename itself durable.
    syncDirectory(directory);
    return true;
}

std::optional<QByteArray> readRegularFile(const QString &path, qsizetype extraCapacity)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the S_ISREG test then
    // refuses it.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        info.st_size > std::numeric_limits<qsizetype>::max() / 2) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size) + extraCapacity);
    bytes.resize(qsizetype(info.st_size));
    qsizetype done = 0;
    bool ok = true;
    for (;;) {
        // Past the size fstat gave, read into a probe so the usual final read of 0 bytes does
        // not reallocate; a file that grew meanwhile is still read to its end.
        char probe[4096];
        const bool inPlace = done < bytes.size();
        char *into = inPlace ? bytes.data() + done : probe;
        const size_t room = inPlace ? size_t(bytes.size() - done) : sizeof probe;
        const ssize_t got = ::read(fd, into, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (!inPlace)
            bytes.append(probe, got);
        done += got;
    }
    // A file that shrank after fstat gave fewer bytes, so the unset rest is cut off.
    bytes.resize(done);
    ::close(fd);
    if (!ok)
        return std::nullopt;
    if (bytes.capacity() < bytes.size() + extraCapacity)
        bytes.reserve(bytes.size() + extraCapacity);
    return bytes;
}

} // namespace tesserine
