// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/fake/FakeScheduler.h"

#include <algorithm>

namespace tesserine {

// Runs tasks against a virtual clock, on the caller's thread and inside advance. Tasks wait in a
// map ordered by due time, then by a running sequence number. A repeating task is a chain of
// single tasks: fire queues the next one, then runs the current one. The queue holds the repeating
// state only weakly, so destroying the Handle ends the chain.
struct FakeScheduler::RepeatingState {
    double interval = 0;
    Task task;
    bool alive = true;
};

class FakeScheduler::Handle final : public MainScheduler::Repeating {
public:
    explicit Handle(std::shared_ptr<RepeatingState> state) : m_state(std::move(state)) {}
    ~Handle() override { m_state->alive = false; }

private:
    std::shared_ptr<RepeatingState> m_state;
};

FakeScheduler::~FakeScheduler() = default;

void FakeScheduler::after(double seconds, Task task)
{
    const double due = m_now.secondsSinceReference + std::max(0.0, seconds);
    m_tasks.emplace(std::make_pair(due, m_sequence++), std::move(task));
}

std::unique_ptr<MainScheduler::Repeating> FakeScheduler::repeat(double intervalSeconds, Task task)
{
    auto state = std::make_shared<RepeatingState>();
    // The floor keeps a zero or negative interval from falling due again at the same instant
    // forever, which would keep advance from returning.
    state->interval = std::max(intervalSeconds, 1e-6);
    state->task = std::move(task);
    m_repeating.push_back(state);
    std::weak_ptr<RepeatingState> weak = state;
    after(state->interval, [this, weak]() { fire(weak); });
    return std::make_unique<Handle>(state);
}

void FakeScheduler::fire(const std::weak_ptr<RepeatingState> &weak)
{
    auto state = weak.lock();
    if (!state || !state->alive)
        return;
    // Queued before the task runs; if the task destroys its own handle, this queued call finds the
    // state gone and does nothing.
    after(state->interval, [this, weak]() { fire(weak); });
    state->task();
}

int FakeScheduler::advance(double seconds)
{
    const double end = m_now.secondsSinceReference + std::max(0.0, seconds);
    int ran = 0;
    // A microsecond of slack so that sums of decimal steps (0.1 + 0.1) meet their due times.
    constexpr double slack = 1e-6;
    while (!m_tasks.empty() && m_tasks.begin()->first.first <= end + slack) {
        auto node = m_tasks.extract(m_tasks.begin());
        // Time stands at the task's due moment while it runs: during advance(10), a task due after
        // 3 seconds that calls after(2) gets its follow-up at 5, in the same loop.
        m_now.secondsSinceReference = std::max(m_now.secondsSinceReference, node.key().first);
        node.mapped()();
        ++ran;
    }
    m_now.secondsSinceReference = end;
    return ran;
}

int FakeScheduler::repeatingCount() const
{
    return static_cast<int>(std::count_if(m_repeating.begin(), m_repeating.end(), [](const auto &w) {
        auto s = w.lock();
        return s && s->alive;
    }));
}

} // namespace tesserine
