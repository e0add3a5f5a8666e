// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <functional>
#include <memory>

namespace tesserine {

// The main queue: delayed and asynchronous work on the GUI thread. Delayed tasks are never
// cancelled; callers that may be overtaken capture a generation counter and check it when run.
class MainScheduler {
public:
    using Task = std::function<void()>;

    virtual ~MainScheduler() = default;

    // Runs task on the main thread after the given number of seconds.
    virtual void after(double seconds, Task task) = 0;
    // Runs task on the main thread on a later turn of the event loop.
    virtual void nextTurn(Task task) = 0;
    // Runs task every interval seconds until the returned handle is destroyed.
    class Repeating {
    public:
        virtual ~Repeating() = default;
    };
    virtual std::unique_ptr<Repeating> repeat(double intervalSeconds, Task task) = 0;
};

// The real main queue, backed by Qt timers on the application's thread.
class QtMainScheduler final : public MainScheduler {
public:
    void after(double seconds, Task task) override;
    void nextTurn(Task task) override;
    std::unique_ptr<Repeating> repeat(double intervalSeconds, Task task) override;
};

} // namespace tesserine
