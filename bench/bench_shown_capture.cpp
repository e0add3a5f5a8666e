// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Text copy -> saved tile in the installed application with its board on screen, under a private
// Xvfb + openbox: a helper owner (helper_clipboard_owner --lines) makes each line it is sent the
// clipboard's text, offered whole at once, and this process notes when board.json first holds it
// (inotify on its folder). Beside it, in the same run, the plain X transfer: a pasteboard in this
// process that only fetches the same copies and notes when the text is here. The application's
// CPU per copy comes from /proc/<pid>/stat, less what the shown board takes idle meanwhile.
// Usage: bench_shown_capture [--copies N] [--screenshot FILE]   (default 100 copies)
// Needs Xvfb, openbox, xdotool, dbus-daemon, the test helpers built and the build installed (done
// here, into a temporary prefix under ~/.local); ImageMagick's import for --screenshot.
#include "platform/x11/X11Pasteboard.h"
#include "support/EndToEnd.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace tesserine;
using namespace tesserine::test;

namespace {

qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Waits on the folder's inotify descriptor until the document holds needle; the time of the
// write that first did, or 0 after timeoutMs.
qint64 waitForSaved(int inotifyFd, const QString &document, const QByteArray &needle, int timeoutMs)
{
    const qint64 deadline = monotonicNanoseconds() + qint64(timeoutMs) * 1'000'000;
    for (;;) {
        const qint64 now = monotonicNanoseconds();
        if (now >= deadline)
            return 0;
        pollfd fd{inotifyFd, POLLIN, 0};
        if (::poll(&fd, 1, int((deadline - now) / 1'000'000) + 1) <= 0)
            continue;
        const qint64 written = monotonicNanoseconds();
        alignas(inotify_event) char events[4096];
        [[maybe_unused]] const ssize_t got = ::read(inotifyFd, events, sizeof events);
        QFile file(document);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            return written;
    }
}

} // namespace

int main(int argc, char **argv)
{
    int copies = 100;
    QString screenshot;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--copies") == 0)
            copies = std::max(1, atoi(argv[++i]));
        else if (qstrcmp(argv[i], "--screenshot") == 0)
            screenshot = QString::fromLocal8Bit(argv[++i]);
    }

    EndToEndOptions options;
    options.sessionBus = true;
    EndToEnd environment(options);
    if (!environment.isReady()) {
        std::fprintf(stderr, "bench_shown_capture: %s\n", qPrintable(environment.errorString()));
        return 1;
    }
    QCoreApplication app(argc, argv);
    qunsetenv("QT_QPA_PLATFORM");
    keepExitStatusUnderLeakSanitizer();
    if (!usePrivateRuntimeDirectory(environment.home())) {
        std::fprintf(stderr, "bench_shown_capture: no private runtime folder\n");
        return 1;
    }
    // The location check wants an applications folder of the account.
    const QString applications = accountHomeDirectory() + QStringLiteral("/.local");
    QDir().mkpath(applications);
    QTemporaryDir prefix(applications + QStringLiteral("/tesserine-bench-shown-XXXXXX"));
    const ToolResult install = installApplication(prefix.path());
    if (!prefix.isValid() || !install.ok()) {
        std::fprintf(stderr, "bench_shown_capture: install failed: %s\n", install.err.constData());
        return 1;
    }
    const QString binary = prefix.path() + QStringLiteral("/bin/tesserine");

    const QString folder = environment.home().dataHome() + QStringLiteral("/Tesserine");
    const QString document = folder + QStringLiteral("/board.json");
    QProcess application;
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(binary, {});
    if (!application.waitForStarted(5000)) {
        std::fprintf(stderr, "bench_shown_capture: the application did not start\n");
        return 1;
    }
    const qint64 pid = application.processId();
    const auto stop = [&] {
        application.terminate();
        if (!application.waitForFinished(10000)) {
            application.kill();
            application.waitForFinished(5000);
        }
    };
    const QString window = waitForVisibleWindowOf(pid, 15000);
    runTool(binary, {QStringLiteral("--show")}, {}, 15000);
    QElapsedTimer shown;
    shown.start();
    while (activeWindow() != window && shown.elapsed() < 10000)
        QThread::msleep(100);
    if (window.isEmpty() || activeWindow() != window || !QDir().mkpath(folder)) {
        std::fprintf(stderr, "bench_shown_capture: the board is not on screen\n");
        stop();
        return 1;
    }
    QThread::msleep(2000); // the launch's drawing and first polls

    const int inotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotifyFd < 0 ||
        inotify_add_watch(inotifyFd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        std::fprintf(stderr, "bench_shown_capture: cannot watch %s\n", qPrintable(folder));
        stop();
        return 1;
    }

    // What the shown board takes while nothing happens, to tell the copies' share from it.
    constexpr int idleMs = 5000;
    const double idleBefore = bench::processCpuSeconds(pid);
    QThread::msleep(idleMs);
    const double idleRate = (bench::processCpuSeconds(pid) - idleBefore) / (idleMs / 1000.0);

    X11Pasteboard plain;
    std::atomic<qint64> plainArrival = 0;
    plain.setArrivalHandler([&] { plainArrival = monotonicNanoseconds(); });
    QProcess owner;
    owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    owner.start(X11Session::helperPath(QStringLiteral("helper_clipboard_owner")),
                {QStringLiteral("--text"), QStringLiteral("shown bench warm-up."), QStringLiteral("--lines")});
    // The first copy after the launch also fills the application's caches; it is not measured.
    const bool warm = plain.isConnected() && owner.waitForStarted(5000) &&
                      waitForSaved(inotifyFd, document, "\"shown bench warm-up.\"", 15000) != 0;
    if (!warm) {
        std::fprintf(stderr, "bench_shown_capture: the helper owner's first copy was not saved\n");
        owner.kill();
        owner.waitForFinished(5000);
        stop();
        return 1;
    }

    QList<double> latencies;
    QList<double> transfers;
    const double cpuBefore = bench::processCpuSeconds(pid);
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < copies; ++i) {
        // Long enough apart for one arrival's drawing to be over before the next copy.
        QThread::msleep(400 + QRandomGenerator::global()->bounded(400));
        const QString text = QStringLiteral("shown bench copy %1.").arg(i);
        plainArrival = 0;
        const qint64 start = monotonicNanoseconds();
        owner.write(text.toUtf8() + '\n');
        owner.waitForBytesWritten(1000);
        const qint64 saved = waitForSaved(inotifyFd, document, '"' + text.toUtf8() + '"', 10000);
        if (saved == 0) {
            std::fprintf(stderr, "bench_shown_capture: copy %d was not saved\n", i);
            continue;
        }
        latencies.append(double(saved - start) / 1e6);
        QElapsedTimer waited;
        waited.start();
        while (plainArrival == 0 && waited.elapsed() < 2000)
            QThread::usleep(200);
        if (plainArrival != 0)
            transfers.append(double(plainArrival - start) / 1e6);
    }
    QThread::msleep(800); // the last arrival's drawing
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = bench::processCpuSeconds(pid) - cpuBefore;
    ::close(inotifyFd);

    const double p50 = tesserine::bench::percentile(latencies, 0.5);
    const double p95 = tesserine::bench::percentile(latencies, 0.95);
    const double plain50 = tesserine::bench::percentile(transfers, 0.5);
    const double perCopy = latencies.isEmpty() ? 0.0 : cpu * 1000 / double(latencies.size());
    const double idlePerCopy = latencies.isEmpty() ? 0.0 : idleRate * wallSeconds * 1000 / double(latencies.size());
    std::printf("board shown, copy -> saved tile over %lld copies: p50 %.1f ms, p95 %.1f ms, max %.1f ms\n",
                static_cast<long long>(latencies.size()), p50, p95,
                latencies.isEmpty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()));
    std::printf("plain X transfer of the same copies: p50 %.1f ms, p95 %.1f ms; latency p50 %.1fx, p95 %.1fx of the "
                "transfer's p50 (budget 25 ms, 4x, 8x)\n",
                plain50, tesserine::bench::percentile(transfers, 0.95), plain50 > 0 ? p50 / plain50 : 0.0,
                plain50 > 0 ? p95 / plain50 : 0.0);
    std::printf("application CPU per copy: %.1f ms, of which %.1f ms the shown board takes idle over the same time "
                "(%.2f %% of a core); %.1f ms for the copy (budget 10 ms with the board shown)\n",
                perCopy, idlePerCopy, idleRate * 100, perCopy - idlePerCopy);
    std::fflush(stdout);

    if (!screenshot.isEmpty())
        runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), screenshot}, {}, 10000);
    owner.kill();
    owner.waitForFinished(5000);
    stop();
    return latencies.size() == copies ? 0 : 1;
}
