// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/MainScheduler.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tesserine {

namespace {

int toMilliseconds(double seconds)
{
    // Qt timers take an int; far-off delays are clamped rather than wrapped into the past.
    constexpr double maximum = std::numeric_limits<int>::max();
    // Written as a negation so that NaN, like zero and negative delays, becomes 0.
    if (!(seconds > 0))
        return 0;
    // The limit is applied before the cast, because converting an out-of-range double to int is
    // undefined: 3,000,000 seconds would be 3,000,000,000 ms and becomes 2,147,483,647.
    return static_cast<int>(std::min(std::round(seconds * 1000.0), maximum));
}

class QtRepeating final : public MainScheduler::Repeating {
public:
    QtRepeating(double intervalSeconds, MainScheduler::Task task)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(toMilliseconds(intervalSeconds));
        // The timer is a member, so destroying the handle destroys it and ends the repeats.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(task));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

void QtMainScheduler::after(double seconds, Task task)
{
    QTimer::singleShot(toMilliseconds(seconds), Qt::PreciseTimer, QCoreApplication::instance(), std::move(task));
}

void QtMainScheduler::nextTurn(Task task)
{
    // The queued connection matters: a direct call from the main thread would run the task at
    // once, inside the caller.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

std::unique_ptr<MainScheduler::Repeating> QtMainScheduler::repeat(double intervalSeconds, Task task)
{
    return std::make_unique<QtRepeating>(intervalSeconds, std::move(task));
}

} // namespace tesserine
