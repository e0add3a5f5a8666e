// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Main-thread cost of capturing large copies from the pasteboard (its data already arrived, as
// the X11 pasteboard's worker delivers it), with the peak resident memory of each capture; and
// the peak memory of the X11 pasteboard while a hostile owner streams 200 MB over INCR (needs
// Xvfb and the tests' helper_clipboard_owner; skipped without them). Then the watcher capturing
// a 4K TIFF, a 10,000 x 10,000 PNG and a 1 MB HTML page into saved tiles: the longest the main
// thread is busy at a time (a 2 ms timer that records its own lateness), with the copies read on
// the capture thread and the document saved on the save queue as in the application, and, for
// comparison, both within the poll. Saved means board.json on disk names the tile.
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
#include "platform/MainScheduler.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/richtext/RichText.h"
#include "platform/x11/X11Pasteboard.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tesserine;

namespace {

// A photo-like image: smooth gradients with a little sensor noise, so PNG cannot squeeze it
// to nothing.
QImage photo(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 n = random.generate();
            const int r = (x * 255 / w + int(n & 3)) & 0xff;
            const int g = (y * 255 / h + int((n >> 2) & 3)) & 0xff;
            const int b = ((x + y) * 127 / (w + h) + int((n >> 4) & 7)) & 0xff;
            line[x] = qRgb(r, g, b);
        }
    }
    return image;
}

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// Resident memory in MiB, from /proc/self/statm.
double residentMiB()
{
    static const long page = sysconf(_SC_PAGESIZE);
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    long size = 0;
    long resident = 0;
    const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
    std::fclose(statm);
    return read == 2 ? double(resident) * double(page) / (1024.0 * 1024.0) : 0;
}

// Samples the resident size every millisecond while alive; peak() is the growth over the start.
class PeakSampler {
public:
    PeakSampler() : m_start(residentMiB()), m_peak(m_start)
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                const double now = residentMiB();
                double seen = m_peak.load();
                while (now > seen && !m_peak.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    double stop()
    {
        m_stop = true;
        m_thread.join();
        return std::max(0.0, std::max(m_peak.load(), residentMiB()) - m_start);
    }

private:
    double m_start;
    std::atomic<double> m_peak;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

void measure(const char *name, const FakePasteboard &pasteboard, int runs)
{
    std::vector<double> times;
    double peak = 0;
    QString outcome;
    for (int i = 0; i < runs; ++i) {
        PeakSampler sampler;
        QElapsedTimer timer;
        timer.start();
        const std::optional<TileContent> content = readPasteboardContent(pasteboard, false);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        peak = std::max(peak, sampler.stop());
        if (!content)
            outcome = QStringLiteral("none");
        else if (content->isImage())
            outcome = QStringLiteral("PNG %1 bytes, %2x%3")
                          .arg(content->asImage()->data.size())
                          .arg(encodedImageSize(content->asImage()->data, "png").width())
                          .arg(encodedImageSize(content->asImage()->data, "png").height());
        else if (content->isPlain())
            outcome = QStringLiteral("text %1 chars").arg(content->asPlain()->text.size());
    }
    std::sort(times.begin(), times.end());
    std::printf("%-34s median %10.3f ms  min %10.3f ms  peak +%7.1f MiB  (%d runs; %s)\n", name,
                times[times.size() / 2], times.front(), peak, runs, qPrintable(outcome));
    std::fflush(stdout);
}

// A hostile owner announcing a kilobyte over INCR and streaming 200 MB: what the pasteboard's
// worker holds meanwhile, and when it gives up.
void measureIncrStream()
{
    const QString helper = QStringLiteral(TESSERINE_BINARY_DIR "/tests/helpers/helper_clipboard_owner");
    if (!QFileInfo(helper).isExecutable()) {
        std::printf("INCR stream: skipped (no %s; build the tests)\n", qPrintable(helper));
        return;
    }
    QProcess server;
    QString display;
    for (int n = 240; n < 340 && display.isEmpty(); ++n) {
        if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
            QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server.waitForStarted(5000))
            break;
        QElapsedTimer wait;
        wait.start();
        while (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && wait.elapsed() < 10000)
            QThread::msleep(20);
        display = QStringLiteral(":%1").arg(n);
    }
    if (display.isEmpty()) {
        std::printf("INCR stream: skipped (Xvfb did not start)\n");
        return;
    }
    {
        X11Pasteboard pasteboard(display.toUtf8());
        pasteboard.setTransferLimits(captureTransferLimits(false));
        const qint64 before = pasteboard.changeCount();
        PeakSampler sampler;
        QElapsedTimer timer;
        timer.start();
        QProcess owner;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        owner.setProcessEnvironment(environment);
        owner.start(helper, {QStringLiteral("--incr-stream"), QStringLiteral("200000000"), QStringLiteral("1000")});
        owner.waitForStarted(5000);
        while ((pasteboard.changeCount() == before || pasteboard.isFetching()) && timer.elapsed() < 60000)
            QThread::msleep(2);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const double peak = sampler.stop();
        const std::optional<QByteArray> data = pasteboard.dataForType(PasteboardType::string);
        std::printf("%-34s peak +%7.1f MiB  (limit %.1f MiB; %s after %.2f s)\n", "INCR stream of 200 MB", peak,
                    double(captureTransferLimits(false).document) / 1048576.0, data ? "kept" : "dropped as too large",
                    seconds);
        owner.kill();
        owner.waitForFinished(2000);
    }
    server.terminate();
    server.waitForFinished(5000);
}

// The longest gap beyond its interval between two fires of a 2 ms timer on the main thread.
class StallProbe {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = double(m_clock.nsecsElapsed()) / 1e6;
            m_longest = std::max(m_longest, now - m_last - 2.0);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    double longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
};

// One copy through the watcher into a saved tile, with or without the capture thread.
void measureStall(const char *name, const std::function<void(FakePasteboard &)> &offer, bool onCaptureThread)
{
    QTemporaryDir dir;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    FakeUserDefaults defaults;
    BoardPreferences preferences(defaults);
    QtMainScheduler scheduler;
    SystemClock clock;
    QtCaptureQueue queue;
    BoardSaveQueue saveQueue;
    BoardEnvironment env;
    env.pasteboard = &pasteboard;
    env.workspace = &workspace;
    env.defaults = &defaults;
    env.scheduler = &scheduler;
    env.clock = &clock;
    env.preferences = &preferences;
    env.captureQueue = onCaptureThread ? &queue : nullptr;
    env.saveQueue = onCaptureThread ? &saveQueue : nullptr;
    env.boardDirectory = dir.path();
    BoardModel model(env);
    model.setBoardSize(QSizeF(1920, 1080));
    attachBoardOperations(model);
    startWatching(model);

    pasteboard.beginForeignCopy();
    offer(pasteboard);
    PeakSampler sampler;
    QElapsedTimer timer;
    timer.start();
    StallProbe probe;
    pasteboard.announceArrival();
    while (model.tileCount() == 0 && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const QByteArray id = model.tileCount() ? canonicalIdString(model.tiles().first().id).toUtf8() : QByteArray();
    const auto saved = [&] {
        QFile file(boardDocumentPath(dir.path()));
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(id);
    };
    while (!id.isEmpty() && !saved() && timer.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    const double total = double(timer.nsecsElapsed()) / 1e6;
    // The probe's first fire after a stall is what records it.
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const double peak = sampler.stop();
    std::printf("%-34s %-14s main thread busy at most %8.1f ms  copy -> saved %8.1f ms  peak +%7.1f MiB%s\n", name,
                onCaptureThread ? "capture thread" : "within poll", probe.longest(), total, peak,
                model.tileCount() ? "" : "  [no tile]");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // Big blocks always mapped and unmapped, so each capture's peak shows in the resident size
    // instead of hiding in memory an earlier run freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    measureIncrStream();

    {
        FakePasteboard pasteboard;
        pasteboard.beginForeignCopy();
        const QByteArray png = encode(photo(3840, 2160), "png");
        pasteboard.offer(PasteboardType::png, png);
        std::printf("3840x2160 PNG source: %lld bytes\n", qint64(png.size()));
        measure("PNG 3840x2160 (byte for byte)", pasteboard, 21);
    }
    {
        FakePasteboard pasteboard;
        pasteboard.beginForeignCopy();
        pasteboard.offer(PasteboardType::tiff, encode(photo(3840, 2160), "tiff"));
        measure("TIFF 3840x2160 (re-encoded)", pasteboard, 5);
    }
    {
        FakePasteboard pasteboard;
        pasteboard.beginForeignCopy();
        QString text;
        text.reserve(5 * 1024 * 1024);
        while (text.size() < 5 * 1024 * 1024)
            text += QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit.\n");
        text.truncate(5 * 1024 * 1024);
        pasteboard.offerString(text);
        measure("text 5 MB", pasteboard, 11);
    }
    {
        // An HTML-only copy is presented as RTF converted on the caller's thread.
        QString html = QStringLiteral("<html><body>");
        while (html.size() < 1024 * 1024)
            html += QStringLiteral("<p>Some <b>bold</b>, <i>italic</i> and <a href=\"https://example.org\">linked</a> "
                                   "text in a paragraph of a web page.</p>\n");
        html += QStringLiteral("</body></html>");
        std::vector<double> times;
        PeakSampler sampler;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer timer;
            timer.start();
            const QByteArray rtf = rtfFromHtml(html);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const double peak = sampler.stop();
        std::sort(times.begin(), times.end());
        std::printf("%-34s median %10.3f ms  min %10.3f ms  peak +%7.1f MiB  (5 runs)\n", "HTML 1 MB to RTF", times[2],
                    times.front(), peak);
    }
    {
        FakePasteboard pasteboard;
        pasteboard.beginForeignCopy();
        const QByteArray png = encode(photo(10000, 10000), "png");
        pasteboard.offer(PasteboardType::png, png);
        std::printf("10000x10000 PNG source: %lld bytes\n", qint64(png.size()));
        measure("PNG 10000x10000 (redrawn)", pasteboard, 2);
    }

    // --- the main thread while the watcher captures ------------------------------------------
    {
        const QByteArray tiff = encode(photo(3840, 2160), "tiff");
        const QByteArray png = encode(photo(3840, 2160), "png");
        const QByteArray hugePng = encode(photo(10000, 10000), "png");
        QString html = QStringLiteral("<html><body>");
        while (html.size() < 1024 * 1024)
            html += QStringLiteral("<p>Some <b>bold</b>, <i>italic</i> and <a href=\"https://example.org\">linked</a> "
                                   "text in a paragraph of a web page.</p>\n");
        html += QStringLiteral("</body></html>");
        // What the X11 pasteboard offers of a 1 MB HTML-only copy (too large to become RTF): its
        // text, made on its converter thread; and of a 400 kB page, the RTF.
        const QByteArray pageText = plainTextFromHtml(html).toUtf8();
        const QByteArray pageRtf = rtfFromHtml(html.left(400 * 1024) + QStringLiteral("</body></html>"));
        for (const bool onCaptureThread : {true, false}) {
            for (int run = 0; run < 3; ++run)
                measureStall(
                    "PNG 3840x2160 (byte for byte)", [&](FakePasteboard &pb) { pb.offer(PasteboardType::png, png); },
                    onCaptureThread);
            measureStall(
                "TIFF 3840x2160", [&](FakePasteboard &pb) { pb.offer(PasteboardType::tiff, tiff); }, onCaptureThread);
            measureStall(
                "PNG 10000x10000", [&](FakePasteboard &pb) { pb.offer(PasteboardType::png, hugePng); },
                onCaptureThread);
            measureStall(
                "HTML 1 MB (its text)", [&](FakePasteboard &pb) { pb.offer(PasteboardType::string, pageText); },
                onCaptureThread);
            measureStall(
                "HTML 400 kB (as RTF)",
                [&](FakePasteboard &pb) {
                    pb.offer(PasteboardType::rtf, pageRtf);
                    pb.offer(PasteboardType::string, pageText);
                },
                onCaptureThread);
        }
    }
    return 0;
}
