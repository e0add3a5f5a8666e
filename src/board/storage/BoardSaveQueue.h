// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/Tile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace tesserine {

// What one board document is made of, taken on the main thread. The lists are shared with the
// model, not copied: the model's next change detaches its own.
struct BoardSnapshot {
    QString directory;
    QList<Tile> tiles;
    QList<Tile> archive;
    QStringList colorOrder;
    QStringList excludedAppKeys;
    std::optional<double> archiveCenterX;
    std::optional<double> archiveCenterY;
    qint64 archiveZRank = 0;
};

// Writes the snapshot's board.json durably in the calling thread. Failures are logged; false
// when no document was written.
bool writeBoardSnapshot(const BoardSnapshot &snapshot);

// The data files a document names, as id → extension.
QHash<QUuid, QString> dataFilesNamed(const BoardSnapshot &snapshot);

// Writes board documents on a worker thread of its own, so that a change never waits for a
// durable write. Only the newest of the documents queued while one is written gets written. A
// data file given up by the board is removed only once a document that no longer names it is
// durable, so a crash at any moment leaves a document whose files are all there. The data files
// a document names are written before it is queued (by the main thread), so they are durable
// before the document is.
class BoardSaveQueue {
public:
    BoardSaveQueue();
    // Writes what is queued, then stops: nothing queued is lost.
    ~BoardSaveQueue();
    BoardSaveQueue(const BoardSaveQueue &) = delete;
    BoardSaveQueue &operator=(const BoardSaveQueue &) = delete;

    // Queues a document, replacing one queued earlier that is not being written yet.
    void save(BoardSnapshot snapshot);
    // Removes id's data files in directory, except the one with the kept extension, once a
    // document queued no earlier than this call and naming none of them is durable.
    void removeDataFilesLater(const QString &directory, const QUuid &id, const std::optional<QString> &kept);
    // Call before writing id's data file with that extension anew: a removal of the old one that
    // is still waiting must not take the new one.
    void keepDataFile(const QUuid &id, const QString &extension);
    // Returns once everything queued before the call is done (written, or failed and logged).
    void flush();

    // Documents written so far; every queued document gets the next number, and the newest
    // durable one's is lastDurable (for tests and benchmarks).
    quint64 documentsWritten() const;
    quint64 lastQueued() const;
    quint64 lastDurable() const;
    // Runs on the worker right before each document is written (for tests).
    void setBeforeWriteForTesting(std::function<void()> hook);

private:
    struct Removal {
        QString directory;
        QUuid id;
        QStringList extensions;
        // The newest document queued when it was asked for.
        quint64 after = 0;
    };
    void run();
    // Removes what is due now that the document numbered sequence, naming named, is durable.
    void removeDueLocked(quint64 sequence, const QHash<QUuid, QString> &named);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::optional<BoardSnapshot> m_pending;
    quint64 m_queued = 0;    // number of the newest document queued
    quint64 m_completed = 0; // number of the newest document done with
    quint64 m_written = 0;
    quint64 m_durable = 0;
    bool m_stopping = false;
    std::function<void()> m_beforeWrite;
    // Taken for a removal's unlinks too, so that keepDataFile never races one.
    std::mutex m_removalMutex;
    QList<Removal> m_removals;
    std::thread m_worker;
};

} // namespace tesserine
