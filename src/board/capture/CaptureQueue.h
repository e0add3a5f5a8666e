// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QObject>
#include <QThreadPool>
#include <functional>

namespace tesserine {

// Where capture reads a copy into tile content: decoding and redrawing pictures or parsing a
// large document takes far longer than a frame, so it runs off the main thread.
class CaptureQueue {
public:
    using Work = std::function<void()>;

    virtual ~CaptureQueue() = default;
    // Runs work on another thread, then done on the main thread. Jobs run one at a time in the
    // order given; done is not run once the queue is gone.
    virtual void run(Work work, Work done) = 0;
};

// One worker thread of its own; the results come back through the main thread's event loop.
class QtCaptureQueue final : public CaptureQueue {
public:
    QtCaptureQueue();
    ~QtCaptureQueue() override;
    QtCaptureQueue(const QtCaptureQueue &) = delete;
    QtCaptureQueue &operator=(const QtCaptureQueue &) = delete;

    void run(Work work, Work done) override;

private:
    QThreadPool m_pool;
    // Lives on the main thread: what done is queued to, and dropped with.
    QObject m_receiver;
};

} // namespace tesserine
