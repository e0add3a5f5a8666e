#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <sys/types.h>

namespace tesserine {

// The one implementation of durable file replacement, for the board's files and the user
// defaults alike. On failure errno says why.

// Creates path and any missing parents, each new folder 0700. True if the folder exists
// afterwards.
bool makePrivateDirectory(const QString &path);

// Replaces the file at path with bytes so that a crash at any moment leaves either the old or
// the new file: a temporary in the same folder with the file's mode (0600 unless a file others
// read, such as a desktop entry, asks for more), written, fsynced, renamed over path, then the
// folder fsynced. Nothing is left behind on failure.
bool writeFileAtomically(const QString &path, QByteArrayView bytes, mode_t mode = 0600);

// The same atomic replacement, with the bytes handed over in pieces. The temporary is created
// at the first write (or at commit); commit fsyncs it, renames it over path and fsyncs the
// folder. After a failed write every later call fails; destroying the writer before a
// successful commit removes the temporary.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString &path, mode_t mode = 0600);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    bool write(QByteArrayView bytes);
    bool commit();

private:
    bool open();
    void discard();

    QByteArray m_directory;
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

// The whole content of the regular file at path (not a directory, fifo or device), or none.
// extraCapacity bytes of allocated, unused space follow the data (for parsers that read past the
// end).
std::optional<QByteArray> readRegularFile(const QString &path, qsizetype extraCapacity = 0);

// Test seam for the system calls the atomic write makes; a null member means the real call.
struct FileWriteCalls {
    ssize_t (*write)(int fd, const void *buffer, size_t count) = nullptr;
    int (*fsync)(int fd) = nullptr;
};
void setFileWriteCallsForTesting(FileWriteCalls calls);

} // namespace tesserine
