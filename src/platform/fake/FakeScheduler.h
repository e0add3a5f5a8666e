// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/Clock.h"
#include "platform/MainScheduler.h"

#include <map>
#include <memory>

namespace tesserine {

// Virtual time for the main queue and the clock together: nothing runs until the test advances
// time or drains the queue, and then tasks run in due order (equal times in scheduling order).
class FakeScheduler final : public MainScheduler, public Clock {
public:
    explicit FakeScheduler(Date start = Date{800000000.0}) : m_now(start) {}
    ~FakeScheduler() override;

    void after(double seconds, Task task) override;
    void nextTurn(Task task) override { after(0.0, std::move(task)); }
    std::unique_ptr<Repeating> repeat(double intervalSeconds, Task task) override;
    Date now() const override { return m_now; }

    // Moves time forward by seconds, running every task that falls due on the way (also those
    // scheduled while advancing). Returns the number of tasks run.
    int advance(double seconds);
    // Runs everything due now (next turns included), repeatedly, without moving time.
    int runPending() { return advance(0.0); }
    int pendingCount() const { return static_cast<int>(m_tasks.size()); }
    int repeatingCount() const;

private:
    struct RepeatingState;
    class Handle;
    void fire(const std::weak_ptr<RepeatingState> &weak);

    Date m_now;
    quint64 m_sequence = 0;
    std::multimap<std::pair<double, quint64>, Task> m_tasks;
    std::vector<std::weak_ptr<RepeatingState>> m_repeating;
};

} // namespace tesserine
