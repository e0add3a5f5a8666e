// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/capture/CaptureQueue.h"

#include <QMetaObject>

namespace tesserine {

QtCaptureQueue::QtCaptureQueue()
{
    m_pool.setMaxThreadCount(1);
    // The worker's thread stays for the next copy rather than being made again for each.
    m_pool.setExpiryTimeout(-1);
    m_pool.setObjectName(QStringLiteral("capture"));
}

QtCaptureQueue::~QtCaptureQueue()
{
    // Jobs not started are dropped; the one running finishes before its receiver goes, and the
    // receiver takes its queued result with it.
    m_pool.clear();
    m_pool.waitForDone();
}

void QtCaptureQueue::run(Work work, Work done)
{
    QObject *receiver = &m_receiver;
    m_pool.start([work = std::move(work), done = std::move(done), receiver]() mutable {
        work();
        QMetaObject::invokeMethod(receiver, std::move(done), Qt::QueuedConnection);
    });
}

} // namespace tesserine
