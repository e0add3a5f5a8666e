// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace tesserine {

// Runs run(0) ... run(count - 1) on worker threads, claimed in index order. The thread that
// waits takes unclaimed jobs itself meanwhile, so every job gets done even when no thread can
// be started. Used for large file reads and the texts of megabytes in the board document: turning
// them into fresh memory is mostly page faults, which then run on several cores. Past a handful of
// threads the faults mostly wait for each other (measured: reading 53 MB took longer with 14
// workers than with 4), so the number of workers is capped.
class ParallelJobs {
public:
    static constexpr size_t defaultMaxWorkers = 7;

    ParallelJobs(size_t count, std::function<void(size_t)> run, size_t maxWorkers = defaultMaxWorkers)
        : m_count(count), m_run(std::move(run)), m_done(std::make_unique<std::atomic<bool>[]>(count))
    {
        const size_t workers = std::min(count, workersFor(maxWorkers));
        for (size_t i = 0; i < workers; ++i) {
            try {
                m_threads.emplace_back([this] {
                    while (runOne()) {
                    }
                });
            } catch (const std::system_error &) {
                break; // fewer workers then
            }
        }
    }

    ~ParallelJobs()
    {
        waitForAll();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    ParallelJobs(const ParallelJobs &) = delete;
    ParallelJobs &operator=(const ParallelJobs &) = delete;

    void waitFor(size_t index)
    {
        while (!m_done[index].load(std::memory_order_acquire)) {
            if (!runOne())
                m_done[index].wait(false, std::memory_order_acquire);
        }
    }

    void waitForAll()
    {
        for (size_t i = 0; i < m_count; ++i)
            waitFor(i);
    }

    // Workers beside the calling thread, at most maxWorkers and one fewer than the cores.
    static size_t workersFor(size_t maxWorkers)
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        return std::min<size_t>(cores - 1, maxWorkers);
    }

private:
    bool runOne()
    {
        const size_t index = m_next.fetch_add(1, std::memory_order_relaxed);
        if (index >= m_count)
            return false;
        m_run(index);
        m_done[index].store(true, std::memory_order_release);
        m_done[index].notify_all();
        return true;
    }

    const size_t m_count;
    const std::function<void(size_t)> m_run;
    std::unique_ptr<std::atomic<bool>[]> m_done;
    std::atomic<size_t> m_next{0};
    std::vector<std::thread> m_threads;
};

} // namespace tesserine
