// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/AtomicFile.h"

#include "platform/ParallelJobs.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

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

// False when the file system says bytes cannot fit in its free space. File systems that report
// no size at all (some FUSE ones) are given the benefit of the doubt.
bool mayFit(int dirFd, qsizetype bytes)
{
    struct statvfs info {};
    if (::fstatvfs(dirFd, &info) != 0 || info.f_blocks == 0)
        return true;
    const unsigned long long unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    const unsigned long long available = (unsigned long long)info.f_bavail * unit;
    return (unsigned long long)bytes <= available;
}

// A new, empty ".<name>.XXXXXX" created exclusively in dirFd; -1 with errno when none could be.
int createTemporaryAt(int dirFd, QByteArray &temporary, const QByteArray &name)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = '.' + name + '.';
        for (int i = 0; i < 6; ++i)
            temporary += alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
        const int fd =
            ::openat(dirFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool isStaleTemporaryName(const char *name)
{
    // ".<name>.XXXXXX": the part after the last dot is the six-character suffix.
    const size_t length = std::strlen(name);
    if (length < 9 || name[0] != '.')
        return false;
    const char *dot = std::strrchr(name, '.');
    return dot > name + 1 && size_t(name + length - dot) == 7;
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

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

int FileDescriptor::release()
{
    return std::exchange(m_fd, -1);
}

FileDescriptor openDirectory(const QString &path)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return FileDescriptor();
    }
    return FileDescriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

FileDescriptor openDirectoryAt(int dirFd, const QByteArray &name)
{
    return FileDescriptor(::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

FileDescriptor makePrivateDirectoryAt(int dirFd, const QByteArray &name)
{
    FileDescriptor folder = openDirectoryAt(dirFd, name);
    if (folder || errno != ENOENT)
        return folder;
    if (::mkdirat(dirFd, name.constData(), 0700) != 0 && errno != EEXIST)
        return FileDescriptor();
    folder = openDirectoryAt(dirFd, name);
    // The umask may have taken bits away, even the owner's own.
    if (folder && !restrictMode(folder.get(), 0700))
        return FileDescriptor();
    return folder;
}

bool restrictMode(int fd, mode_t mode)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    return (info.st_mode & 07777) == mode || ::fchmod(fd, mode) == 0;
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
    const FileDescriptor folder = openDirectory(directory);
    if (folder)
        removeStaleTemporariesAt(folder.get());
}

void removeStaleTemporariesAt(int dirFd)
{
    const int listing = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR *dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    QList<QByteArray> stale;
    while (const dirent *entry = ::readdir(dir)) {
        if (!isStaleTemporaryName(entry->d_name))
            continue;
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            stale.append(QByteArray(entry->d_name));
    }
    ::closedir(dir);
    for (const QByteArray &name : std::as_const(stale))
        ::unlinkat(dirFd, name.constData(), 0);
}

AtomicFileWriter::AtomicFileWriter(const QString &path, mode_t mode) : m_mode(mode)
{
    const QFileInfo info(path);
    m_directoryPath = QFile::encodeName(info.path());
    m_target = QFile::encodeName(info.fileName());
}

AtomicFileWriter::AtomicFileWriter(int dirFd, const QByteArray &name, mode_t mode) : m_target(name), m_mode(mode)
{
    m_directory = FileDescriptor(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    if (!m_directory)
        m_failed = true;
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
    if (!m_directory) {
        m_directory = FileDescriptor(::open(m_directoryPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!m_directory) {
            m_failed = true;
            return false;
        }
    }
    // Created 0600 and exclusively, so nobody else can hold it open; it gets its final mode
    // before it has any content.
    m_fd = createTemporaryAt(m_directory.get(), m_temporary, m_target);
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
        ::unlinkat(m_directory.get(), m_temporary.constData(), 0);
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
    // A link standing at the target's name is replaced, not followed.
    ok = ok && ::renameat(m_directory.get(), m_temporary.constData(), m_directory.get(), m_target.constData()) == 0;
    if (!ok) {
        const int error = errno;
        ::unlinkat(m_directory.get(), m_temporary.constData(), 0);
        m_failed = true;
        errno = error;
        return false;
    }
    m_committed = true;
    // Makes the rename itself durable.
    callFsync(m_directory.get());
    return true;
}

bool writeFileAtomically(const QString &path, QByteArrayView bytes, mode_t mode)
{
    const QFileInfo info(path);
    const FileDescriptor folder = openDirectory(info.path());
    return folder && writeFileAtomicallyAt(folder.get(), QFile::encodeName(info.fileName()), bytes, mode);
}

bool writeFileAtomicallyAt(int dirFd, const QByteArray &name, QByteArrayView bytes, mode_t mode)
{
    // A write that cannot fit would fill the disk to the brim for everyone before it fails.
    if (!mayFit(dirFd, bytes.size())) {
        errno = ENOSPC;
        return false;
    }
    AtomicFileWriter writer(dirFd, name, mode);
    return writer.write(bytes) && writer.commit();
}

namespace {

// Reads the whole of the open file fd, which it closes; none unless it is a regular file.
std::optional<QByteArray> readOpenFile(int fd, qsizetype extraCapacity, ReadAccess access)
{
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        info.st_size > std::numeric_limits<qsizetype>::max() / 2) {
        ::close(fd);
        return std::nullopt;
    }
    if (access == ReadAccess::ownerOnly && (info.st_mode & 07777) != 0600)
        ::fchmod(fd, 0600);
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

} // namespace

std::optional<QByteArray> readRegularFile(const QString &path, qsizetype extraCapacity)
{
    const QByteArray native = QFile::encodeName(path);
    return readOpenFile(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK), extraCapacity,
                        ReadAccess::keepMode);
}

std::optional<QByteArray> readRegularFileAt(int dirFd, const QByteArray &name, qsizetype extraCapacity,
                                            ReadAccess access)
{
    return readOpenFile(::openat(dirFd, name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW),
                        extraCapacity, access);
}

std::optional<FileHead> readRegularFileHeadAt(int dirFd, const QByteArray &name, qsizetype headBytes, ReadAccess access)
{
    const FileDescriptor fd(
        ::openat(dirFd, name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return std::nullopt;
    if (access == ReadAccess::ownerOnly && (info.st_mode & 07777) != 0600)
        ::fchmod(fd.get(), 0600);
    FileHead result;
    result.size = qint64(info.st_size);
    result.head.resize(std::min<qsizetype>(headBytes, qsizetype(std::min<qint64>(info.st_size, headBytes))));
    qsizetype done = 0;
    while (done < result.head.size()) {
        const ssize_t got = ::read(fd.get(), result.head.data() + done, size_t(result.head.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        done += got;
    }
    result.head.resize(done);
    return result;
}

} // namespace tesserine
