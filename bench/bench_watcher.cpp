// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The watcher's two budgets on a private X server, with the real X11 pasteboard and workspace:
//   idle:    CPU time of the whole process while nothing is copied, as a share of one core;
//   latency: from starting `xclip` with a text to the tile being saved, p50 and p95, beside the
//            plain X transfer of the same copies: from the same start to the text having reached
//            another client (a second pasteboard that only fetches), and the CPU per copy.
// With --png N, then N distinct 3840 x 2160 and N 1920 x 1080 photo PNGs, taken over byte for
// byte, the same way, offered by a third pasteboard in this process (xclip serves one large
// transfer at a time), beside the floor of their durable write: the same bytes written and
// fsync'd into a new file in the board's folder.
// Saved means board.json on disk names the copy, as the application's save queue writes it.
// Usage: bench_watcher [--idle-seconds N] [--copies N] [--png N] [--png-checked]
//        (defaults: 300 s, 100, 0)
// Needs Xvfb, openbox, xterm, xdotool and xclip.
#include "board/capture/CaptureQueue.h"
#include "board/capture/ContentCapture.h"
#include "board/capture/PasteboardWatcher.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/BoardPreferences.h"
#include "board/storage/BoardDocument.h"
#include "board/storage/BoardSaveQueue.h"
#include "board/storage/BoardStorage.h"
#include "platform/Clock.h"
#include "platform/FileUserDefaults.h"
#include "platform/MainScheduler.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Workspace.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using namespace tesserine;

namespace {

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void spin(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs until done() or the timeout; true when done.
bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}

struct Desktop {
    QList<QProcess *> processes;
    QString display;

    ~Desktop()
    {
        for (auto it = processes.rbegin(); it != processes.rend(); ++it) {
            (*it)->terminate();
            if (!(*it)->waitForFinished(2000))
                (*it)->kill();
            (*it)->waitForFinished(1000);
            delete *it;
        }
    }

    QProcess *start(const QString &program, const QStringList &arguments)
    {
        auto *process = new QProcess;
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(program, arguments);
        processes.append(process);
        return process->waitForStarted(5000) ? process : nullptr;
    }

    bool startServer()
    {
        for (int n = 140; n < 240; ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            display = QStringLiteral(":%1").arg(n);
            if (!start(QStringLiteral("Xvfb"),
                       {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")}))
                return false;
            QElapsedTimer timer;
            timer.start();
            while (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && timer.elapsed() < 10000)
                QThread::msleep(20);
            qputenv("DISPLAY", display.toUtf8());
            return timer.elapsed() < 10000;
        }
        return false;
    }
};

QMap<QString, double> &wakeups()
{
    static QMap<QString, double> w;
    return w;
}

// CPU seconds per thread (by name and id), to tell the poll from the pasteboard's worker.
QMap<QString, double> threadCpuSeconds()
{
    QMap<QString, double> result;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // Fields after the parenthesised name: state is field 3, utime 14, stime 15.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            continue;
        QString name = QString::fromUtf8(comm.readAll().trimmed()) + QLatin1Char('/') + task;
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(task));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &l : status.readAll().split('\n'))
                if (l.startsWith("voluntary_ctxt_switches:"))
                    wakeups()[name] = l.mid(24).trimmed().toDouble();
        }
        result[name] = (fields[11].toDouble() + fields[12].toDouble()) / ticks;
    }
    return result;
}

qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Runs the event loop until done() holds after one of the model's tile changes, or the timeout.
bool waitForTiles(BoardModel &model, const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    const auto check = QObject::connect(&model, &BoardModel::tilesChanged, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(check);
    return done();
}

// True once the board document on disk holds marker.
bool documentHolds(const QString &document, const QByteArray &marker)
{
    QFile file(document);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(marker);
}

// A photo-like PNG, different for each seed.
QByteArray photoPng(int seed, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(quint32(42 + seed));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint32 n = random.generate();
            line[x] = qRgb((x * 255 / image.width() + int(n & 3)) & 0xff,
                           (y * 255 / image.height() + int((n >> 2) & 3)) & 0xff,
                           ((x + y) * 127 / (image.width() + image.height()) + int((n >> 4) & 7)) & 0xff);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// Milliseconds to write bytes into a new file in folder and fsync it, as a data file's durable
// write does (its rename and the folder's fsync left out), p50 over a few runs.
double durableWriteFloor(const QString &folder, const QByteArray &bytes)
{
    QList<double> runs;
    for (int i = 0; i < 5; ++i) {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/floor.tmp"));
        QElapsedTimer timer;
        timer.start();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return 0;
        qsizetype at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
            if (n <= 0)
                break;
            at += n;
        }
        ::fsync(fd);
        ::close(fd);
        runs.append(double(timer.nsecsElapsed()) / 1e6);
        ::unlink(path.constData());
    }
    return tesserine::bench::percentile(runs, 0.5);
}

} // namespace

int main(int argc, char **argv)
{
    int idleSeconds = 300;
    int copies = 100;
    int pngCopies = 0;
    bool checkedClient = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--idle-seconds") == 0)
            idleSeconds = std::max(1, atoi(argv[++i]));
        else if (qstrcmp(argv[i], "--copies") == 0)
            copies = std::max(1, atoi(argv[++i]));
        else if (qstrcmp(argv[i], "--png") == 0)
            pngCopies = std::max(0, atoi(argv[++i]));
    }
    for (int i = 1; i < argc; ++i)
        checkedClient = checkedClient || qstrcmp(argv[i], "--png-checked") == 0;

    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());

    Desktop desktop;
    if (!desktop.startServer()) {
        std::fprintf(stderr, "bench_watcher: Xvfb did not start\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    desktop.start(QStringLiteral("openbox"), {});
    spin(500);
    desktop.start(QStringLiteral("xterm"), {QStringLiteral("-e"), QStringLiteral("sleep 100000")});
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--class"),
                       QStringLiteral("XTerm"), QStringLiteral("windowactivate"), QStringLiteral("--sync")});

    FileUserDefaults defaults;
    BoardPreferences preferences(defaults);
    X11Pasteboard pasteboard;
    X11Workspace workspace;
    QtMainScheduler scheduler;
    QtCaptureQueue captureQueue;
    BoardSaveQueue saveQueue;
    SystemClock clock;
    if (!pasteboard.isConnected() || !workspace.isConnected()) {
        std::fprintf(stderr, "bench_watcher: no X connection\n");
        return 1;
    }
    BoardEnvironment env;
    env.pasteboard = &pasteboard;
    env.workspace = &workspace;
    env.defaults = &defaults;
    env.scheduler = &scheduler;
    env.clock = &clock;
    env.preferences = &preferences;
    env.captureQueue = &captureQueue;
    env.saveQueue = &saveQueue;
    env.boardDirectory = defaultBoardDirectory();
    BoardModel model(env);
    model.setBoardSize(QSizeF(1280, 800));
    attachBoardOperations(model);
    loadBoard(model);

    // --- floor: a bare timer at the poll interval, before the watcher starts ----------------
    // What any 0.4 s wake-up of this process costs on this machine, so the watcher's own share
    // can be told apart from it.
    {
        const int floorSeconds = std::min(idleSeconds, 60);
        const double before = processCpuSeconds();
        QElapsedTimer floorWall;
        floorWall.start();
        {
            const auto bare = scheduler.repeat(pollInterval, [] {});
            spin(floorSeconds * 1000);
        }
        std::printf("floor: a bare %.1f s timer alone for %d s: %.4f %% of one core\n", pollInterval, floorSeconds,
                    100.0 * (processCpuSeconds() - before) / (double(floorWall.nsecsElapsed()) / 1e9));
    }

    startWatching(model);
    spin(1000); // settle: first polls, identity and desktop-entry caches

    // --- idle -----------------------------------------------------------------------------
    const QMap<QString, double> threadsBefore = threadCpuSeconds();
    const QMap<QString, double> wakeupsBefore = wakeups();
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(idleSeconds * 1000);
    const double cpu = processCpuSeconds() - cpuBefore;
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    std::printf("idle: %.1f s wall, %.4f s CPU, %.4f %% of one core (budget 0.05 %%)\n", wallSeconds, cpu,
                100.0 * cpu / wallSeconds);
    const QMap<QString, double> threadsAfter = threadCpuSeconds();
    for (auto it = threadsAfter.begin(); it != threadsAfter.end(); ++it) {
        const double used = it.value() - threadsBefore.value(it.key());
        std::printf("  thread %s: %.3f s, %.1f wakeups/s\n", qPrintable(it.key()), used,
                    (wakeups().value(it.key()) - wakeupsBefore.value(it.key())) / wallSeconds);
    }
    std::fflush(stdout);

    // --- one idle poll, in isolation ----------------------------------------------------------
    {
        constexpr int polls = 2000;
        const double before = processCpuSeconds();
        for (int i = 0; i < polls; ++i)
            pollPasteboard(model);
        std::printf("one idle poll: %.1f us CPU\n", (processCpuSeconds() - before) * 1e6 / polls);
        std::fflush(stdout);
    }

    // --- copy -> saved latency ------------------------------------------------------------
    // The floor: another client that only fetches what is offered, told on its worker thread.
    X11Pasteboard plain;
    // Only the fetch: no PNG is checked as it arrives there.
    plain.setTransferLimits({defaultTransferLimit, defaultPictureTransferLimit, 0});
    std::atomic<qint64> plainArrival = 0;
    plain.setArrivalHandler([&] { plainArrival = monotonicNanoseconds(); });
    QList<double> latencies;
    QList<double> transfers;
    double copyCpu = 0;
    const QString document = boardDocumentPath(env.boardDirectory);
    for (int i = 0; i < copies; ++i) {
        // Copies land at random phases of the poll interval.
        spin(int(QRandomGenerator::global()->bounded(400)) + 50);
        const QString text = QStringLiteral("bench copy %1").arg(i);
        plainArrival = 0;
        const double cpuAtCopy = processCpuSeconds();
        const qint64 start = monotonicNanoseconds();
        QElapsedTimer timer;
        timer.start();
        auto *xclip = new QProcess(&app);
        QObject::connect(xclip, &QProcess::finished, xclip, &QObject::deleteLater);
        xclip->start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")});
        xclip->write(text.toUtf8());
        xclip->closeWriteChannel();
        const bool saved = waitForTiles(
                               model,
                               [&] {
                                   return !model.tiles().isEmpty() && model.tiles().first().content.asPlain() &&
                                          model.tiles().first().content.asPlain()->text == text;
                               },
                               10000) &&
                           spinUntil([&] { return documentHolds(document, text.toUtf8()); }, 10000);
        if (!saved) {
            std::fprintf(stderr, "bench_watcher: copy %d was not captured\n", i);
            continue;
        }
        latencies.append(double(timer.nsecsElapsed()) / 1e6);
        // The CPU of this process for the copy, measured before xclip's exit is handled.
        copyCpu += processCpuSeconds() - cpuAtCopy;
        spinUntil([&] { return plainArrival != 0; }, 2000);
        if (plainArrival != 0)
            transfers.append(double(plainArrival - start) / 1e6);
    }
    const bool onDisk = QFileInfo::exists(document);
    const double p50 = tesserine::bench::percentile(latencies, 0.5);
    const double p95 = tesserine::bench::percentile(latencies, 0.95);
    const double plain50 = tesserine::bench::percentile(transfers, 0.5);
    std::printf("latency over %lld copies: p50 %.1f ms, p95 %.1f ms, max %.1f ms%s\n",
                static_cast<long long>(latencies.size()), p50, p95,
                latencies.isEmpty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()),
                onDisk ? "" : " [board.json missing]");
    std::printf("plain X transfer of the same copies: p50 %.1f ms, p95 %.1f ms; latency p50 %.1fx, p95 %.1fx of the "
                "transfer's p50 (budget 25 ms, 4x, 8x)\n",
                plain50, tesserine::bench::percentile(transfers, 0.95), plain50 > 0 ? p50 / plain50 : 0.0,
                plain50 > 0 ? p95 / plain50 : 0.0);
    std::printf("CPU per captured copy (this process, the fetching second client included): %.2f ms (budget 5 ms "
                "with no board shown)\n",
                latencies.isEmpty() ? 0.0 : copyCpu * 1000 / double(latencies.size()));
    std::fflush(stdout);

    // --- photo PNG copy -> saved ---------------------------------------------------------------
    X11Pasteboard source;
    // With --png-checked, a third client that fetches as capture does, checking the PNG as its
    // chunks arrive: where the transfer ends when it is paced by the check. Off by default, as it
    // takes cores from the two it is measured beside.
    std::unique_ptr<X11Pasteboard> checking;
    std::atomic<qint64> checkedArrival = 0;
    if (checkedClient) {
        checking = std::make_unique<X11Pasteboard>();
        checking->setTransferLimits(captureTransferLimits(false));
        checking->setArrivalHandler([&] { checkedArrival = monotonicNanoseconds(); });
    }
    bool allPngsSaved = true;
    for (const QSize size : {QSize(3840, 2160), QSize(1920, 1080)}) {
        QList<double> pngLatencies;
        QList<double> pngTransfers;
        QList<double> checkedTransfers;
        QList<double> tilesAdded;
        qsizetype bytes = 0;
        double floor = 0;
        for (int i = 0; i < pngCopies; ++i) {
            const QByteArray png = photoPng(i, size);
            bytes = png.size();
            if (i == 0)
                floor = durableWriteFloor(env.boardDirectory, png);
            spin(300);
            plainArrival = 0;
            checkedArrival = 0;
            const qint64 start = monotonicNanoseconds();
            QElapsedTimer timer;
            timer.start();
            const qsizetype before = model.tiles().size() + model.archive().size();
            source.clearContents();
            source.setData(png, PasteboardType::png);
            source.publishContents();
            QUuid id;
            const bool saved =
                waitForTiles(
                    model,
                    [&] {
                        if (model.tiles().isEmpty() || !model.tiles().first().content.isImage() ||
                            model.tiles().size() + model.archive().size() == before)
                            return false;
                        id = model.tiles().first().id;
                        tilesAdded.append(double(timer.nsecsElapsed()) / 1e6);
                        return true;
                    },
                    20000) &&
                spinUntil([&] { return documentHolds(document, canonicalIdString(id).toUtf8()); }, 20000);
            if (!saved) {
                std::fprintf(stderr, "bench_watcher: PNG copy %d was not captured\n", i);
                allPngsSaved = false;
                continue;
            }
            pngLatencies.append(double(timer.nsecsElapsed()) / 1e6);
            spinUntil([&] { return plainArrival != 0; }, 5000);
            if (plainArrival != 0)
                pngTransfers.append(double(plainArrival - start) / 1e6);
            if (checking)
                spinUntil([&] { return checkedArrival != 0; }, 5000);
            if (checkedArrival != 0)
                checkedTransfers.append(double(checkedArrival - start) / 1e6);
        }
        if (pngCopies == 0)
            continue;
        const double p50 = tesserine::bench::percentile(pngLatencies, 0.5);
        const double plain50 = tesserine::bench::percentile(pngTransfers, 0.5);
        std::printf("%dx%d PNG (%.1f MB) over %lld copies: p50 %.1f ms, min %.1f ms, max %.1f ms; plain X transfer "
                    "p50 %.1f ms, min %.1f ms; p50 %.2fx the transfer's (budget 2x); durable write floor %.1f ms, "
                    "transfer + floor %.1f ms\n",
                    size.width(), size.height(), double(bytes) / 1e6, static_cast<long long>(pngLatencies.size()), p50,
                    pngLatencies.isEmpty() ? 0.0 : *std::min_element(pngLatencies.begin(), pngLatencies.end()),
                    pngLatencies.isEmpty() ? 0.0 : *std::max_element(pngLatencies.begin(), pngLatencies.end()), plain50,
                    pngTransfers.isEmpty() ? 0.0 : *std::min_element(pngTransfers.begin(), pngTransfers.end()),
                    plain50 > 0 ? p50 / plain50 : 0.0, floor, plain50 + floor);
        std::printf("  tile added p50 %.1f ms\n", tesserine::bench::percentile(tilesAdded, 0.5));
        if (checking)
            std::printf(
                "  the same transfer with the PNG checked as it arrives: p50 %.1f ms, min %.1f ms\n",
                tesserine::bench::percentile(checkedTransfers, 0.5),
                checkedTransfers.isEmpty() ? 0.0 : *std::min_element(checkedTransfers.begin(), checkedTransfers.end()));
        std::fflush(stdout);
    }
    return latencies.size() == copies && allPngsSaved ? 0 : 1;
}
