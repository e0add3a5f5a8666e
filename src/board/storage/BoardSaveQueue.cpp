// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/storage/BoardSaveQueue.h"

#include "board/storage/BoardStorage.h"

namespace tesserine {

// Hands board documents from callers to one worker thread through a single pending slot, numbered
// by a counter so that waiters and file removals can tell which document they depend on. save()
// fills the slot, run() empties it and writes, and flush() waits for the number to be reached.
// Removals wait in a list under a second mutex, which is never held together with the first. The
// worker starts in the constructor, so it relies on m_worker being declared last, after the state
// it uses.
BoardSaveQueue::BoardSaveQueue() : m_worker([this] { run(); })
{}

BoardSaveQueue::~BoardSaveQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

void BoardSaveQueue::save(BoardSnapshot snapshot)
{
    {
        std::lock_guard lock(m_mutex);
        m_pending = std::move(snapshot);
        ++m_queued;
    }
    m_wake.notify_all();
}

void BoardSaveQueue::removeDataFilesLater(const QString &directory, const QUuid &id, const std::optional<QString> &kept)
{
    Removal removal{directory, id, blobExtensions(), 0};
    if (kept)
        removal.extensions.removeAll(*kept);
    {
        std::lock_guard lock(m_mutex);
        // If documents up to 5 are queued, this is 5: finishing 4 leaves the removal waiting,
        // finishing 5 makes it due.
        removal.after = m_queued;
    }
    std::lock_guard removals(m_removalMutex);
    m_removals.append(std::move(removal));
}

void BoardSaveQueue::keepDataFile(const QUuid &id, const QString &extension)
{
    std::lock_guard removals(m_removalMutex);
    for (Removal &removal : m_removals) {
        if (removal.id == id)
            removal.extensions.removeAll(extension);
    }
    m_removals.removeIf([](const Removal &removal) { return removal.extensions.isEmpty(); });
}

void BoardSaveQueue::flush()
{
    std::unique_lock lock(m_mutex);
    const quint64 target = m_queued;
    m_done.wait(lock, [&] { return m_completed >= target; });
}

quint64 BoardSaveQueue::documentsWritten() const
{
    std::lock_guard lock(m_mutex);
    return m_written;
}

quint64 BoardSaveQueue::lastQueued() const
{
    std::lock_guard lock(m_mutex);
    return m_queued;
}

quint64 BoardSaveQueue::lastDurable() const
{
    std::lock_guard lock(m_mutex);
    return m_durable;
}

void BoardSaveQueue::setBeforeWriteForTesting(std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_beforeWrite = std::move(hook);
}

void BoardSaveQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_pending || m_stopping; });
        // Pending work is checked before stopping, so a document queued before destruction is
        // still written.
        if (!m_pending)
            return;
        const BoardSnapshot snapshot = std::move(*m_pending);
        // A moved-from optional still holds a value; without the reset the loop would write again.
        m_pending.reset();
        // Saves 2 and 3 arriving during write 1 leave only 3 pending, so the number goes from 1 to
        // 3.
        const quint64 sequence = m_queued;
        const std::function<void()> beforeWrite = m_beforeWrite;
        lock.unlock();

        if (beforeWrite)
            beforeWrite();
        const bool written = writeBoardSnapshot(snapshot);
        if (written) {
            std::lock_guard removals(m_removalMutex);
            removeDueLocked(sequence, dataFilesNamed(snapshot));
        }

        lock.lock();
        if (written) {
            ++m_written;
            m_durable = sequence;
        }
        // Advances after a failed write too, or flush() would wait forever.
        m_completed = sequence;
        m_done.notify_all();
    }
}

void BoardSaveQueue::removeDueLocked(quint64 sequence, const QHash<QUuid, QString> &named)
{
    // Backwards, so removeAt shifts only entries already visited.
    for (qsizetype i = m_removals.size() - 1; i >= 0; --i) {
        Removal &removal = m_removals[i];
        if (removal.after > sequence)
            continue; // asked for after this document was made: a later one may still name it
        // A document made before the tile gave the file up still names it; the next one won't.
        const QString still = named.value(removal.id);
        QStringList now = removal.extensions;
        if (!still.isEmpty())
            now.removeAll(still);
        removeDataFiles(removal.directory, removal.id, now);
        if (still.isEmpty() || !removal.extensions.contains(still))
            m_removals.removeAt(i);
        else
            removal.extensions = {still};
    }
}

} // namespace tesserine
