// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/TerminationSignals.h"

#include "app/AppLogging.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace tesserine {

namespace {

// The write end is all a handler may touch: it only wakes the main thread.
int wakePipe[2] = {-1, -1};

void handleTermination(int)
{
    // write may change errno, and the signal may have interrupted code that is about to read it.
    const int saved = errno;
    const char byte = 1;
    // The pipe does not block: if it is full the write fails, which does no harm, as the bytes
    // already waiting wake the main thread.
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

constexpr int handledSignals[] = {SIGTERM, SIGINT};

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    // An open pipe means another object is active; this one then stays without a notifier and
    // never emits.
    if (wakePipe[0] >= 0 || ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcApp) << "cannot watch for termination signals:" << std::strerror(errno);
        return;
    }
    m_notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Empties the pipe, or the notifier would fire again at once. The read end does not block,
        // so the loop ends when nothing is left.
        while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
        // Further signals are swallowed: terminationRequested is emitted once per object.
        if (std::exchange(m_received, true))
            return;
        qCInfo(lcApp) << "asked to terminate; quitting";
        emit terminationRequested();
    });
    struct sigaction action {};
    action.sa_handler = handleTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Installed last, when the pipe the handler writes to is ready.
    for (const int signal : handledSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // The default actions return before the pipe is closed, so the handler cannot write to a
    // closed or reused descriptor.
    for (const int signal : handledSignals)
        ::sigaction(signal, &action, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(wakePipe[0]);
    ::close(wakePipe[1]);
    // Lets a later object open a new pipe.
    wakePipe[0] = wakePipe[1] = -1;
}

} // namespace tesserine
