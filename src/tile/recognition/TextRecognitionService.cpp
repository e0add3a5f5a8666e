// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/recognition/TextRecognitionService.h"

#include "tile/TileLogging.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <utility>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tesserine {

namespace {

// Texts are small; this holds the results of thousands of screenshots.
constexpr qsizetype cacheCharacters = 4 * 1024 * 1024;

} // namespace

TextRecognitionService::TextRecognitionService(RecognizerFactory factory, std::chrono::milliseconds idleInterval,
                                               QObject *parent)
    : QObject(parent), m_factory(std::move(factory)), m_idleInterval(idleInterval), m_cache(cacheCharacters)
{}

TextRecognitionService::~TextRecognitionService()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    for (const Pending &pending : std::as_const(m_pending))
        *pending.cancel = true;
    m_wake.notify_all();
    for (const auto &worker : m_workers)
        worker->wait();
}

TextRecognitionService &TextRecognitionService::shared()
{
    static QPointer<TextRecognitionService> instance;
    if (!instance) {
        instance = new TextRecognitionService([] { return makeTesseractRecognizer(); }, defaultIdleInterval,
                                              QCoreApplication::instance());
    }
    return *instance;
}

TextRecognitionService::Key TextRecognitionService::keyFor(const QUuid &tileId, const QByteArray &data)
{
    return Key{tileId, data.size(), qHash(QByteArrayView(data))};
}

std::optional<QString> TextRecognitionService::request(const QUuid &tileId, const QByteArray &imageData)
{
    return enqueue(keyFor(tileId, imageData), [imageData] { return std::optional<QByteArray>(imageData); });
}

std::optional<QString> TextRecognitionService::request(const QUuid &tileId, qint64 byteCount, ImageReader read)
{
    // A tile's image never changes, so its id and size name it.
    return enqueue(Key{tileId, qsizetype(byteCount), 0}, std::move(read));
}

std::optional<QString> TextRecognitionService::enqueue(const Key &key, ImageReader read)
{
    if (const QString *text = m_cache.object(key))
        return *text;
    if (const auto it = m_pending.find(key); it != m_pending.end()) {
        ++it->waiters;
        // Cancelled while it runs: the run's end starts it again.
        if (*it->cancel && !it->retry)
            it->retry = std::move(read);
        return std::nullopt;
    }
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_pending.insert(key, Pending{1, cancel, {}});
    push(Job{key, std::move(read), std::move(cancel)}, false);
    return std::nullopt;
}

void TextRecognitionService::push(Job job, bool first)
{
    {
        std::lock_guard lock(m_mutex);
        if (first)
            m_queue.push_front(std::move(job));
        else
            m_queue.push_back(std::move(job));
    }
    // Workers start with the first work, so a board without images runs none.
    if (m_workers.empty()) {
        for (int i = 0; i < workerCount; ++i) {
            std::unique_ptr<QThread> worker(QThread::create([this] { work(); }));
            worker->setObjectName(QStringLiteral("Text recognition"));
            worker->start(QThread::LowestPriority);
            m_workers.push_back(std::move(worker));
        }
    }
    m_wake.notify_one();
}

void TextRecognitionService::withdraw(const QUuid &tileId)
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it.key().tileId != tileId || it->waiters == 0 || --it->waiters > 0) {
            ++it;
            continue;
        }
        bool dropped = false;
        {
            std::lock_guard lock(m_mutex);
            const auto queued =
                std::find_if(m_queue.begin(), m_queue.end(), [&](const Job &job) { return job.key == it.key(); });
            if (queued != m_queue.end()) {
                m_queue.erase(queued);
                dropped = true;
            }
        }
        if (dropped) {
            it = m_pending.erase(it);
            continue;
        }
        // Under way: the engine gives up at its next check, and the end of the run is dropped.
        *it->cancel = true;
        it->retry = nullptr;
        ++it;
    }
}

void TextRecognitionService::hold()
{
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void TextRecognitionService::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
    }
    m_wake.notify_all();
}

bool TextRecognitionService::isHeld() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

void TextRecognitionService::work()
{
    // Qt's thread priorities change nothing under Linux's default scheduling policy; the nice value
    // of this thread alone is what makes the GUI thread win a contended core.
    setpriority(PRIO_PROCESS, pid_t(gettid()), 19);
    std::unique_ptr<TextRecognizer> engine;
    // A recognition leaves tens of megabytes of freed pages in this thread's malloc arena; give them
    // back once the queue is empty, the engine kept or not. Not under AddressSanitizer: its
    // allocator owns the memory, and glibc's malloc_trim from a thread that never used glibc's
    // malloc attaches it to the main arena uncounted, which aborts the process in glibc's arena
    // bookkeeping when threads exit.
    const auto returnFreedMemory = [] {
#ifndef __SANITIZE_ADDRESS__
        malloc_trim(0);
#endif
    };
    const auto freeEngine = [&] {
        if (!engine)
            return;
        engine.reset();
        returnFreedMemory();
        --m_liveEngines;
    };
    const auto hasWork = [this] { return m_stopping || (!m_held && !m_queue.empty()); };
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_queue.empty() || m_held) {
            if (!engine) {
                m_wake.wait(lock, hasWork);
            } else if (!m_wake.wait_for(lock, m_idleInterval, hasWork)) {
                lock.unlock();
                freeEngine();
                lock.lock();
            }
            continue;
        }
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        if (!engine) {
            engine = m_factory();
            if (engine)
                ++m_liveEngines;
        }
        ++m_started;
        QElapsedTimer clock;
        clock.start();
        std::optional<QByteArray> data = job.read();
        job.read = nullptr;
        QString text = engine && data && !*job.cancel ? engine->recognize(*data, *job.cancel) : QString();
        // Read once: set, the text may be cut short, so it is neither kept nor given.
        const bool cancelled = *job.cancel;
        qCDebug(lcTile) << "Text recognition of a" << (data ? data->size() : -1) << "byte image took" << clock.elapsed()
                        << "ms and found" << text.size() << "characters" << (cancelled ? "(cancelled)" : "");
        const bool remembered = data.has_value();
        data.reset();
        QMetaObject::invokeMethod(
            this,
            [this, key = job.key, text = std::move(text), remembered, cancelled] {
                deliver(key, text, remembered, cancelled);
            },
            Qt::QueuedConnection);
        lock.lock();
        if (m_queue.empty()) {
            lock.unlock();
            returnFreedMemory();
            lock.lock();
        }
    }
    lock.unlock();
    freeEngine();
}

void TextRecognitionService::deliver(const Key &key, const QString &text, bool remembered, bool cancelled)
{
    const auto it = m_pending.find(key);
    if (it == m_pending.end())
        return;
    if (cancelled) {
        // Asked for again while the cancelled run ended: it was its turn, so it goes first.
        if (it->waiters > 0 && it->retry) {
            it->cancel = std::make_shared<std::atomic<bool>>(false);
            push(Job{key, std::exchange(it->retry, nullptr), it->cancel}, true);
        } else {
            m_pending.erase(it);
        }
        return;
    }
    m_pending.erase(it);
    if (remembered)
        m_cache.insert(key, new QString(text), text.size() + 1);
    emit recognized(key.tileId, text);
}

} // namespace tesserine
