#include "platform/AtomicFile.h"

#include "platform/ParallelJobs.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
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
        if (written == 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

void syncDirectory(const QByteArray &directory)
{
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    callFsync(fd);
    ::close(fd);
}

// Files this large are read in chunks by several threads at once: reading into a fresh buffer is
// mostly page faults, which then run on several cores.
constexpr qsizetype parallelReadBytes = qsizetype(8) << 20;
constexpr qsizetype parallelReadChunk = qsizetype(4) << 20;
constexpr size_t parallelReadWorkers = 4;

// False if any chunk could not be read in full (an error, or the file shrank meanwhile).
bool readInParallel(int fd, char *data, qsizetype size)
{
    std::atomic<bool> failed{false};
    const size_t chunks = size_t((size + parallelReadChunk - 1) / parallelReadChunk);
    ParallelJobs(
        chunks,
        [&](size_t i) {
            qsizetype from = qsizetype(i) * parallelReadChunk;
            const qsizetype to = std::min(size, from + parallelReadChunk);
            while (from < to && !failed.load(std::memory_order_relaxed)) {
                const ssize_t got = ::pread(fd, data + from, size_t(to - from), from);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) {
                    failed = true;
                    return;
                }
                from += got;
            }
        },
        parallelReadWorkers)
        .waitForAll();
    return !failed;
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
    if (::stat(native.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    const QString parent = QFileInfo(path).path();
    if (parent != path && !makePrivateDirectory(parent))
        return false;
    // The umask may have taken bits away, even the owner's own.
    if (::mkdir(native.constData(), 0700) == 0)
        return ::chmod(native.constData(), 0700) == 0;
    // Someone else may have created it meanwhile.
    return errno == EEXIST && ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

void removeStaleTemporaries(const QString &directory)
{
    const QDir dir(directory);
    const QStringList names =
        dir.entryList({QStringLiteral(".*.??????")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names) {
        // The part after the last dot is mkostemp's six-character suffix.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot <= 1 || name.size() - dot != 7)
            continue;
        ::unlink(QFile::encodeName(dir.filePath(name)).constData());
    }
}

AtomicFileWriter::AtomicFileWriter(const QString &path, mode_t mode) : m_mode(mode)
{
    const QFileInfo info(path);
    m_directory = QFile::encodeName(info.path());
    m_target = QFile::encodeName(path);
    m_temporary = m_directory + '/' + '.' + QFile::encodeName(info.fileName()) + ".XXXXXX";
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!m_committed)
        discard();
}

bool AtomicFileWriter::open()
{
    if (m_fd >= 0 || m_failed)
        return !m_failed;
    // mkostemp creates the file 0600 and exclusively, so nobody else can hold it open; it gets
    // its final mode before it has any content.
    m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_failed = true;
        return false;
    }
    if (::fchmod(m_fd, m_mode) != 0) {
        discard();
        return false;
    }
    return true;
}

void AtomicFileWriter::discard()
{
    // Callers report the error that made the write fail, not one from cleaning up.
    const int error = errno;
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temporary.constData());
        m_fd = -1;
    }
    m_failed = true;
    errno = error;
}

bool AtomicFileWriter::write(QByteArrayView bytes)
{
    if (m_committed || !open())
        return false;
    if (!writeAll(m_fd, bytes.data(), size_t(bytes.size()))) {
        discard();
        return false;
    }
    return true;
}

bool AtomicFileWriter::commit()
{
    if (m_committed || !open())
        return false;
    bool ok = callFsync(m_fd) == 0;
    ok = (::close(m_fd) == 0) && ok;
    m_fd = -1;
    ok = ok && ::rename(m_temporary.constData(), m_target.constData()) == 0;
    if (!ok) {
        const int error = errno;
        ::unlink(m_temporary.constData());
        m_failed = true;
        errno = error;
        return false;
    }
    m_committed = true;
    // Makes the rename itself durable.
    syncDirectory(m_directory);
    return true;
}

bool writeFileAtomically(const QString &path, QByteArrayView bytes, mode_t mode)
{
    AtomicFileWriter writer(path, mode);
    return writer.write(bytes) && writer.commit();
}

std::optional<QByteArray> readRegularFile(const QString &path, qsizetype extraCapacity)
{
    const QByteArray native = QFile::encodeName(path);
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
    if (bytes.size() >= parallelReadBytes) {
        // A parallel read that came up short is done again from the start, sequentially.
        if (readInParallel(fd, bytes.data(), bytes.size()))
            done = bytes.size();
        ok = ::lseek(fd, done, SEEK_SET) == done;
    }
    while (ok) {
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
    bytes.resize(done);
    ::close(fd);
    if (!ok)
        return std::nullopt;
    if (bytes.capacity() < bytes.size() + extraCapacity)
        bytes.reserve(bytes.size() + extraCapacity);
    return bytes;
}

} // namespace tesserine
