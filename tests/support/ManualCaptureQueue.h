// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/capture/CaptureQueue.h"

#include <deque>
#include <utility>

namespace tesserine::test {

// A capture queue whose jobs wait until the test finishes them, work and result both on the
// test's thread, so a test can act while a copy is being read.
class ManualCaptureQueue final : public CaptureQueue {
public:
    void run(Work work, Work done) override
    {
        m_jobs.emplace_back(std::move(work), std::move(done));
        ++m_started;
    }

    // Runs the oldest job (what is left of it); false when there is none.
    bool finishNext()
    {
        if (m_jobs.empty())
            return false;
        auto [work, done] = std::move(m_jobs.front());
        m_jobs.pop_front();
        if (work)
            work();
        done();
        return true;
    }
    // Runs only the work of the oldest job, as the worker would before the main thread takes
    // the result; false when there is none or its work has run.
    bool workNext()
    {
        if (m_jobs.empty() || !m_jobs.front().first)
            return false;
        Work work = std::exchange(m_jobs.front().first, nullptr);
        work();
        return true;
    }
    int pendingCount() const { return int(m_jobs.size()); }
    // Every job ever given.
    int startedCount() const { return m_started; }

private:
    std::deque<std::pair<Work, Work>> m_jobs;
    int m_started = 0;
};

} // namespace tesserine::test
