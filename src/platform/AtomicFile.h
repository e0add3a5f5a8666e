// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <sys/types.h>

namespace tesserine {

// The one implementation of durable file replacement, for the board's files and the user
// defaults alike. On failure errno says why.
//
// The ...At forms work inside a folder opened once and never follow a link in the name they are
// given, so nothing planted in that folder can lead a read or a write elsewhere.

// An open file descriptor, closed with the object.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(other.release()) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    explicit operator bool() const { return isValid(); }
    int release();

private:
    int m_fd = -1;
};

// The folder at path, links in it followed (a data folder may be a link the user made).
FileDescriptor openDirectory(const QString &path);
// The folder called name inside dirFd, not through a link: invalid, with errno ELOOP or ENOTDIR,
// when name is a link or not a folder.
FileDescriptor openDirectoryAt(int dirFd, const QByteArray &name);
// The same, made 0700 first when it is missing.
FileDescriptor makePrivateDirectoryAt(int dirFd, const QByteArray &name);
// Gives the open file or folder the mode (0600 for files, 0700 for folders) when it has any
// other; true if it has that mode afterwards.
bool restrictMode(int fd, mode_t mode);

// Creates path and any missing parents, each new folder 0700. True if the folder exists
// afterwards.
bool makePrivateDirectory(const QString &path);

// Replaces the file at path with bytes so that a crash at any moment leaves either the old or
// the new file: a temporary in the same folder with the file's mode (0600 unless a file others
// read, such as a desktop entry, asks for more), written, fsynced, renamed over path, then the
// folder fsynced. Nothing is left behind on failure. A write that the file system's free space
// shows cannot fit is not tried (errno ENOSPC).
bool writeFileAtomically(const QString &path, QByteArrayView bytes, mode_t mode = 0600);
bool writeFileAtomicallyAt(int dirFd, const QByteArray &name, QByteArrayView bytes, mode_t mode = 0600);

// The same atomic replacement, with the bytes handed over in pieces. The temporary is created
// at the first write (or at commit); commit fsyncs it, renames it over path and fsyncs the
// folder. After a failed write every later call fails; destroying the writer before a
// successful commit removes the temporary.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString &path, mode_t mode = 0600);
    // name inside the folder dirFd (which the writer duplicates); a link of that name is
    // replaced, never followed.
    AtomicFileWriter(int dirFd, const QByteArray &name, mode_t mode = 0600);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    bool write(QByteArrayView bytes);
    bool commit();

private:
    bool open();
    void discard();

    QByteArray m_directoryPath; // opened at the first write when no folder was given
    FileDescriptor m_directory;
    QByteArray m_target;
    QByteArray m_temporary;
    mode_t m_mode = 0600;
    int m_fd = -1;
    bool m_failed = false;
    bool m_committed = false;
};

// Removes the temporaries that writeFileAtomically leaves in directory when the process is killed
// between creating and renaming one (".<name>.XXXXXX" regular files). Only safe while no other
// writer can be at work in that folder.
void removeStaleTemporaries(const QString &directory);
void removeStaleTemporariesAt(int dirFd);

// The whole content of the regular file at path (not a directory, fifo or device), or none.
// extraCapacity bytes of allocated, unused space follow the data (for parsers that read past the
// end).
std::optional<QByteArray> readRegularFile(const QString &path, qsizetype extraCapacity = 0);
// The regular file called name inside dirFd, never through a link (a link reads as none, errno
// ELOOP). With ownerOnly a file open to others is made 0600 once it has been opened.
enum class ReadAccess { keepMode, ownerOnly };
std::optional<QByteArray> readRegularFileAt(int dirFd, const QByteArray &name, qsizetype extraCapacity = 0,
                                            ReadAccess access = ReadAccess::keepMode);
// The size of the regular file called name inside dirFd and its first headBytes bytes (all of it
// when shorter), under the rules of readRegularFileAt; for checking a file without reading it.
struct FileHead {
    QByteArray head;
    qint64 size = 0;
};
std::optional<FileHead> readRegularFileHeadAt(int dirFd, const QByteArray &name, qsizetype headBytes,
                                              ReadAccess access = ReadAccess::keepMode);

// Test seam for the system calls the atomic write makes; a null member means the real call.
struct FileWriteCalls {
    ssize_t (*write)(int fd, const void *buffer, size_t count) = nullptr;
    int (*fsync)(int fd) = nullptr;
};
void setFileWriteCallsForTesting(FileWriteCalls calls);

} // namespace tesserine
