// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "tile/recognition/TextRecognition.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QThread;

namespace tesserine {

// Recognises text in tile images on a small pool of low-priority workers and hands the results to
// the thread that owns it (the GUI thread). Each worker keeps its engine while there is work and
// frees it after an idle interval. Results are remembered by tile and content, so a view made
// again for the same tile gets its text without another recognition; nothing is stored on disk.
class TextRecognitionService : public QObject {
    Q_OBJECT

public:
    using RecognizerFactory = std::function<std::unique_ptr<TextRecognizer>()>;
    static constexpr int workerCount = 2;
    // An engine holds about 45 MB; making it again costs 80–220 ms of a low-priority core. Copies
    // a few seconds apart keep it, and the memory is back seconds after the last.
    static constexpr std::chrono::milliseconds defaultIdleInterval = std::chrono::seconds(5);

    // The factory runs on a worker thread, once for each engine it starts.
    explicit TextRecognitionService(RecognizerFactory factory,
                                    std::chrono::milliseconds idleInterval = defaultIdleInterval,
                                    QObject *parent = nullptr);
    // Cancels what runs and waits for the workers.
    ~TextRecognitionService() override;

    // The process-wide service with Tesseract engines, made on first use and owned by the
    // application object.
    static TextRecognitionService &shared();

    // Reads an image's encoded bytes on a worker; none when they cannot be had.
    using ImageReader = std::function<std::optional<QByteArray>()>;

    // The text of the image data of a tile when it is known; otherwise queues its recognition
    // (once, however often it is asked) and returns none: recognized() follows.
    std::optional<QString> request(const QUuid &tileId, const QByteArray &imageData);
    // The same for an image of byteCount bytes that read gives on the worker when its turn comes,
    // so the queue holds no image bytes. Unreadable bytes recognise as no text, and are not
    // remembered.
    std::optional<QString> request(const QUuid &tileId, qint64 byteCount, ImageReader read);
    // One asker of a tile's text no longer waits for it (its view went, or the tile left the
    // board). A recognition nobody waits for is dropped from the queue, or cancelled when under
    // way, and recognized() does not follow; a later request starts it again.
    void withdraw(const QUuid &tileId);

    // While held, requests are queued but no recognition starts; release starts them in the order
    // they were asked. The application holds the shared service through its launch, so a board of
    // screenshots does not recognise them all while it is being shown.
    void hold();
    void release();
    bool isHeld() const;

    // Engines alive now, and recognitions started since construction.
    int liveEngines() const { return m_liveEngines.load(); }
    int recognitionsStarted() const { return m_started.load(); }

signals:
    // The text found in a tile's image ("" when none), on the owning thread.
    void recognized(const QUuid &tileId, const QString &text);

private:
    struct Key {
        QUuid tileId;
        qsizetype size = 0;
        size_t hash = 0;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.tileId, key.size, key.hash); }
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;
    struct Job {
        Key key;
        ImageReader read;
        CancelFlag cancel;
    };
    // A recognition asked for and not delivered yet, queued or under way (GUI thread only).
    struct Pending {
        int waiters = 0;
        CancelFlag cancel;
        // Set when someone asks again after a cancel, so the run is repeated once it ends.
        ImageReader retry;
    };

    static Key keyFor(const QUuid &tileId, const QByteArray &data);
    void work();
    std::optional<QString> enqueue(const Key &key, ImageReader read);
    void deliver(const Key &key, const QString &text, bool remembered, bool cancelled);
    void push(Job job, bool first);

    RecognizerFactory m_factory;
    std::chrono::milliseconds m_idleInterval;
    QCache<Key, QString> m_cache;
    QHash<Key, Pending> m_pending;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    bool m_stopping = false;
    bool m_held = false;
    std::atomic<int> m_liveEngines{0};
    std::atomic<int> m_started{0};
    std::vector<std::unique_ptr<QThread>> m_workers;
};

} // namespace tesserine
