// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Text recognition in tile images: character accuracy on screen text from 9 to 20 px in a sans and
// a serif font (as recognised, and with the image enlarged by a fixed 1x, 2x or 3x); on drawn
// 1920 x 1080 screenshots of text-heavy windows the time of one recognition on one core; the
// resident memory a recognition adds and what is left after the idle interval; the longest
// lateness of a 60 Hz timer on the GUI thread while two recognitions run (all cores, then the GUI
// thread and both workers on one core); what making an engine again costs. Options: --idle SECONDS
// (default: the application's interval), --only accuracy,screenshot,engine,memory,gui. BENCH_SAVE_SCREENSHOTS=folder
// keeps the screenshots as PNG.
#include "tile/recognition/TextRecognition.h"
#include "tile/recognition/TextRecognitionService.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <sched.h>
#include <thread>

using namespace tesserine;

namespace {

// The known text behind every accuracy sample and the body of the drawn document window. The same
// string is drawn and later compared with what was recognised, so changing it changes the figures
// of both measurements. Where wrapped() breaks it does not matter to the score, because accuracy()
// collapses white space first.
const QString prose =
    QStringLiteral("The quick brown fox jumps over the lazy dog while 27 tired hikers count their steps. "
                   "Invoice 4711 was paid on 12 March 2024; the balance of 1,385.60 EUR is due next week. "
                   "Open the settings window, choose General, and turn on Launch at login to start the board "
                   "with your desktop. Copied text, images and files become tiles that you can move, pin and "
                   "colour. Error: cannot open file /home/user/projects/report-final.txt (permission denied). "
                   "Meeting notes: review the quarterly figures, update the roadmap and send the summary to "
                   "everyone before Friday at 3 pm. Version 2.14.1 fixes a crash when the archive held more "
                   "than sixty tiles and makes scrolling smoother on large screens.");

// The text wrapped to width in font, one line a row.
QStringList wrapped(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    // A line's text range is settled only once it has a width, so setLineWidth() must come before
    // textStart() and textLength() are read and before the next createLine(), which continues
    // where this line ended. At the end of the text createLine() returns an invalid line and the
    // loop stops. Trimming drops the space left at the break.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// Draws the lines with a margin of 24 px at the left and top. drawText() takes the baseline, hence
// the ascent added to the first y. Nothing is wrapped or scaled here: what does not fit into size
// is cut off, so the caller has to allow for the margins and for one lineSpacing() a line.
QImage textImage(const QStringList &lines, const QFont &font, QSize size, QColor ink, QColor paper)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(paper);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(ink);
    const QFontMetrics metrics(font);
    int y = 24 + metrics.ascent();
    for (const QString &line : lines) {
        painter.drawText(24, y, line);
        y += metrics.lineSpacing();
    }
    return image;
}

// PNG is lossless, so the quality of 1 affects only the encoding time and the size of the data;
// the recogniser gets the pixels exactly as drawn.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 1);
    return bytes;
}

// Turns each run of spaces and line breaks into one space and trims the ends, so that a different
// line break or a wide gap does not count as a wrong character. "Column 1    UTF-8" becomes
// "Column 1 UTF-8".
QString collapsed(const QString &text)
{
    return text.simplified();
}

// Levenshtein distance: the fewest insertions, deletions and substitutions that turn a into b, for
// example 1 for "cat" and "cut". Only two rows of the table are kept: previous[j] is the distance
// from the first i - 1 characters of a to the first j of b. The time grows with the product of
// both lengths, so it stays outside the timed stretches.
int editDistance(const QString &a, const QString &b)
{
    std::vector<int> previous(b.size() + 1), current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution = previous[j - 1] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        // The finished row becomes previous, which is why the result is read from there after the
        // loop. The old row can be reused without clearing, since the next pass writes all its
        // entries from current[0] on. With an empty a the loop does not run and the result is
        // b.size().
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// The share of the true text that needed no edit: 5 edits against 200 true characters give 0.975.
// Surplus characters count as edits too and can outnumber the true ones, so the result is held at
// 0. The truth must contain more than white space, because its collapsed length is the divisor.
double accuracy(const QString &truth, const QString &found)
{
    const QString t = collapsed(truth);
    const QString f = collapsed(found);
    return std::max(0.0, 1.0 - double(editDistance(t, f)) / double(t.size()));
}

// CPU time of the calling thread alone; waiting and the work of other threads are not in it. Only
// the difference of two readings on the same thread means anything.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Reads one number from the process status. The field is matched at the start of a line and must
// include its colon: for "VmRSS:" the line "VmRSS:   123456 kB" gives 123456. "Threads:" works the
// same way, though its number is a plain count. Returns -1 if the file cannot be opened or has no
// such line.
long statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// On Linux, writing 5 to clear_refs sets the peak resident size (VmHWM) back to the current one.
// Without it a later VmHWM reading would show the highest point since the process started, such as
// that of an earlier section.
void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Window chrome, a sidebar of names and an editor full of text, as a screen shows them.
QImage screenshot(QString *truth, int pixelRatio = 1)
{
    QImage image(1920 * pixelRatio, 1080 * pixelRatio, QImage::Format_RGB32);
    image.fill(QColor(0xf6, 0xf6, 0xf4));
    QPainter painter(&image);
    // The layout below stays in 1920 x 1080 units whatever the ratio. With a ratio of 2 the image
    // has 3840 x 2160 pixels and the 15 px text is drawn 30 pixels high, sharp rather than
    // enlarged afterwards.
    painter.scale(pixelRatio, pixelRatio);
    // Collects the text in drawing order: title, sidebar, body, status line. The accuracy is
    // measured against this order, so text recognised correctly but returned in another order
    // still costs edits. Whatever is drawn must be added here as well.
    QStringList all;
    QFont ui(QStringLiteral("DejaVu Sans"));
    ui.setPixelSize(14);
    painter.setFont(ui);
    painter.fillRect(0, 0, 1920, 36, QColor(0xe0, 0xe0, 0xdc));
    painter.setPen(QColor(0x30, 0x30, 0x30));
    painter.drawText(24, 24, QStringLiteral("report-final.txt - Text Editor"));
    all << QStringLiteral("report-final.txt - Text Editor");
    painter.fillRect(0, 36, 300, 1020, QColor(0xea, 0xea, 0xe6));
    const QStringList names = {
        QStringLiteral("Documents"),           QStringLiteral("Downloads"),   QStringLiteral("Pictures"),
        QStringLiteral("budget-2024.ods"),     QStringLiteral("notes.md"),    QStringLiteral("report-final.txt"),
        QStringLiteral("invoice-4711.pdf"),    QStringLiteral("holiday.jpg"), QStringLiteral("build.log"),
        QStringLiteral("meeting-minutes.odt"), QStringLiteral("todo.txt"),    QStringLiteral("README.md")};
    int y = 70;
    for (const QString &name : names) {
        painter.drawText(24, y, name);
        all << name;
        y += 28;
    }
    QFont text(QStringLiteral("DejaVu Sans"));
    text.setPixelSize(15);
    painter.setFont(text);
    painter.setPen(QColor(0x20, 0x20, 0x20));
    QStringList body;
    // Each pass adds the whole wrapped prose, so the list can overshoot and is cut to 48 lines.
    // Their baselines run from 70 to 70 + 47 * 20 = 1010, clear of the status bar at 1056, and 340
    // + 1540 = 1880 keeps them inside the right edge.
    while (body.size() < 48)
        body += wrapped(prose, text, 1540);
    body = body.mid(0, 48);
    y = 70;
    for (const QString &line : body) {
        painter.drawText(340, y, line);
        y += 20;
    }
    all += body;
    painter.fillRect(0, 1056, 1920, 24, QColor(0xe0, 0xe0, 0xdc));
    painter.setFont(ui);
    painter.drawText(24, 1073, QStringLiteral("Line 48, Column 1    UTF-8    Plain Text"));
    all << QStringLiteral("Line 48, Column 1    UTF-8    Plain Text");
    *truth = all.join(QLatin1Char('\n'));
    return image;
}

// A maximised terminal in a dark theme with a long directory listing and a build log in DejaVu
// Sans Mono at 15 px.
QImage terminal(QString *truth)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(0x1e, 0x1e, 0x1e));
    QPainter painter(&image);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(15);
    painter.setFont(mono);
    painter.setPen(QColor(0xd0, 0xd0, 0xd0));
    const QFontMetrics metrics(mono);
    const QStringList files = {QStringLiteral("Makefile"),       QStringLiteral("README.md"),
                               QStringLiteral("board.json"),     QStringLiteral("capture.cpp"),
                               QStringLiteral("geometry.h"),     QStringLiteral("invoice-4711.pdf"),
                               QStringLiteral("notes-2024.txt"), QStringLiteral("report-final.odt"),
                               QStringLiteral("screenshot.png"), QStringLiteral("settings.ini")};
    QStringList lines = {QStringLiteral("user@desktop:~/projects/board$ ls -l")};
    // The columns are computed from i, so each run draws the same listing. For i = 13 the size is
    // 1024 + 13 * 7919 = 103971, the day 14, the time 09:31 (91 % 60 = 31, padded with zeros) and
    // the file capture.cpp.
    for (int i = 0; i < 24; ++i) {
        lines << QStringLiteral("-rw-r--r-- 1 user user %1 Mar %2 %3:%4 %5")
                     .arg(1024 + i * 7919, 8)
                     .arg(1 + i % 28, 2)
                     .arg(8 + i % 12, 2, 10, QLatin1Char('0'))
                     .arg(i * 7 % 60, 2, 10, QLatin1Char('0'))
                     .arg(files.at(i % files.size()));
    }
    lines << QStringLiteral("user@desktop:~/projects/board$ make -j4");
    for (int i = 0; i < 30; ++i) {
        // section() keeps the part before the first dot: "capture.cpp" becomes "capture.o", and
        // "Makefile", which has no dot, becomes "Makefile.o".
        lines << QStringLiteral("[%1/%2] Building CXX object src/board/CMakeFiles/board.dir/%3.o")
                     .arg(i + 1)
                     .arg(30)
                     .arg(files.at(i % files.size()).section(QLatin1Char('.'), 0, 0));
    }
    lines << QStringLiteral("user@desktop:~/projects/board$");
    // There are 1 + 24 + 1 + 30 + 1 = 57 lines. They fit below the 8 px margin as long as the
    // font's height is at most 18 px (57 * 18 = 1026); more lines or a larger font would run off
    // the image while still counting in the truth.
    int y = 8 + metrics.ascent();
    for (const QString &line : lines) {
        painter.drawText(8, y, line);
        y += metrics.height();
    }
    *truth = lines.join(QLatin1Char('\n'));
    return image;
}

// Turns the service's signal into a blocking call: runs a local event loop until the text for id
// arrives, or returns at once if request() already has it. There is no timeout, so a request that
// is never answered keeps it waiting.
QString waitForText(TextRecognitionService &service, const QUuid &id, const QByteArray &data)
{
    QString result;
    bool done = false;
    QEventLoop loop;
    // Connected before the request, so that an answer cannot slip in between. The loop is the
    // context object, which ends the connection on the early return as well, before the captured
    // locals are gone.
    const auto connection = QObject::connect(&service, &TextRecognitionService::recognized, &loop,
                                             [&](const QUuid &tile, const QString &text) {
                                                 if (tile != id)
                                                     return;
                                                 result = text;
                                                 done = true;
                                                 loop.quit();
                                             });
    if (const auto cached = service.request(id, data))
        return *cached;
    // A quit() before exec() has no effect, so an answer delivered while request() was still
    // running would leave the loop waiting for good. The done flag covers that case.
    if (!done)
        loop.exec();
    QObject::disconnect(connection);
    return result;
}

// The longest lateness of a 60 Hz timer on this thread while the images are recognised two at a
// time, or for seconds when there are none (the machine's own floor).
double longestLatenessMs(const QList<QByteArray> &images, double seconds, double *wallSeconds)
{
    TextRecognitionService service([] { return makeTesseractRecognizer(); });
    qsizetype remaining = images.size();
    QEventLoop loop;
    QObject::connect(&service, &TextRecognitionService::recognized, &loop, [&](const QUuid &, const QString &) {
        if (--remaining == 0)
            loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    // Lateness is taken from the gap between two ticks, less the 16 ms interval: a gap of 45 ms
    // counts as 29 ms. Measuring from the previous tick makes one stall count once instead of
    // adding to all later ticks, and starting worst at 0 ignores ticks that come early.
    qint64 last = clock.nsecsElapsed();
    double worst = 0;
    QTimer tick;
    // Qt's default coarse timer may shift its ticks by some percent of the interval, which would
    // show up here as lateness of the GUI thread.
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(16);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, (now - last) / 1e6 - 16.0);
        last = now;
    });
    // Started before the requests are made, so time that request() itself spends on this thread is
    // part of the first gap.
    tick.start();
    for (const QByteArray &image : images)
        service.request(QUuid::createUuid(), image);
    // Without images no signal would ever end the loop, so a single shot does. With images,
    // seconds is not used and the last result ends the measurement.
    if (images.isEmpty())
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    *wallSeconds = clock.nsecsElapsed() / 1e9;
    return worst;
}

void measureAccuracy(const QString &tessdata, const QString &languages)
{
    const std::atomic<bool> never{false};
    std::printf("\ncharacter accuracy (%lld characters a sample; target >= 97 %%): as recognised, and with the "
                "image enlarged by a fixed factor\n",
                qlonglong(collapsed(prose).size()));
    std::printf("%-14s %5s %10s %10s %10s %10s\n", "font", "px", "as used", "1x", "2x", "3x");
    for (const QString &family : {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")}) {
        for (int px : {9, 10, 11, 13, 15, 20}) {
            QFont font(family);
            font.setPixelSize(px);
            // Qt silently substitutes a font that is not installed. The row keeps the requested
            // family's name, so this line is the only sign that its figures belong to another
            // font.
            if (QFontInfo(font).family() != family)
                std::printf("(%s is missing; measuring %s)\n", qPrintable(family),
                            qPrintable(QFontInfo(font).family()));
            // Wrapped anew for each size, since 760 px hold far more characters at 9 px than at
            // 20. The image below adds 48 px to the height for the margin above and below, and its
            // 820 px width leaves room for the left margin: 24 + 760 = 784.
            const QStringList lines = wrapped(prose, font, 760);
            const QImage image = textImage(
                lines, font, QSize(820, 48 + lines.size() * QFontMetrics(font).lineSpacing()), Qt::black, Qt::white);
            const double used =
                accuracy(prose, makeTesseractRecognizer(tessdata, languages)->recognize(png(image), never));
            // Entry factor - 1 holds the accuracy at that enlargement. Each figure comes from an
            // engine made for it, so nothing carries over from one sample to the next: four
            // engines a row.
            double scaled[3] = {};
            for (int factor = 1; factor <= 3; ++factor) {
                auto fixed = makeTesseractRecognizer(tessdata, languages, factor);
                scaled[factor - 1] = accuracy(prose, fixed->recognize(png(image), never));
            }
            std::printf("%-14s %5d %9.1f%% %9.1f%% %9.1f%% %9.1f%%\n", qPrintable(family), px, used * 100,
                        scaled[0] * 100, scaled[1] * 100, scaled[2] * 100);
        }
    }
}

void measureScreenshot(const QString &tessdata, const QString &languages, const char *name, const QImage &shot,
                       const QString &truth)
{
    const std::atomic<bool> never{false};
    auto engine = makeTesseractRecognizer(tessdata, languages);
    // A first recognition before anything is measured, so that loading and one-time set-up count
    // neither as time nor as memory of the screenshot.
    engine->recognize(png(textImage({QStringLiteral("warm up")}, QFont(), QSize(400, 80), Qt::black, Qt::white)),
                      never);
    const QByteArray data = png(shot);
    // Freed heap memory can stay resident. Left there, it would raise the starting figure, and the
    // recognition could reuse it without showing any growth. The order matters: give it back, read
    // the start, then reset the peak.
    malloc_trim(0);
    const long before = statusKilobytes("VmRSS:");
    resetPeakResident();
    QElapsedTimer wall;
    wall.start();
    const double cpu = threadSeconds();
    const QString text = engine->recognize(data, never);
    const double seconds = threadSeconds() - cpu;
    std::printf("%s: %.2f s CPU on one core, %.2f s wall, %+ld MB resident at the peak over the loaded engine; "
                "accuracy %.1f %% of %lld characters\n",
                name, seconds, wall.nsecsElapsed() / 1e9, (statusKilobytes("VmHWM:") - before) / 1024,
                accuracy(truth, text) * 100, qlonglong(collapsed(truth).size()));
}

// Polls every 100 ms until the service holds no engine, and gives up 10 s after the idle interval:
// after 40 s for an interval of 30. It sleeps without running an event loop, so engines that
// needed this thread's events to be freed would keep it waiting to the limit. The memory read
// after giving up still includes the engines.
void waitForEnginesFreed(const TextRecognitionService &service, double idleSeconds)
{
    QElapsedTimer idle;
    idle.start();
    while (service.liveEngines() > 0 && idle.elapsed() < qint64(idleSeconds * 1000) + 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void measureMemory(const QByteArray &shot, const QByteArray &otherShot, double idleSeconds)
{
    // What earlier recognitions on this thread left in its arena is not the service's.
    malloc_trim(0);
    // Both blocks below compare with this one reading, so the second also shows whatever the first
    // left behind. Each service lives in its own block and is gone before the next is made.
    const long before = statusKilobytes("VmRSS:");
    const auto idle = std::chrono::milliseconds(qint64(idleSeconds * 1000));
    std::printf("\nresident memory (%ld MB before; target <= 120 MB added while recognising)\n", before / 1024);
    {
        resetPeakResident();
        TextRecognitionService service([] { return makeTesseractRecognizer(); }, idle);
        waitForText(service, QUuid::createUuid(), shot);
        // Both are read right after the result, while the engine is still kept; once the idle
        // interval has passed, the resident size no longer tells what a kept engine costs.
        const long peak = statusKilobytes("VmHWM:");
        const long warm = statusKilobytes("VmRSS:");
        waitForEnginesFreed(service, idleSeconds);
        std::printf("  one recognition: peak %+ld MB, %+ld MB while the engine is kept, %+ld MB after the %.0f s "
                    "idle interval\n",
                    (peak - before) / 1024, (warm - before) / 1024, (statusKilobytes("VmRSS:") - before) / 1024,
                    idleSeconds);
    }
    {
        resetPeakResident();
        TextRecognitionService service([] { return makeTesseractRecognizer(); }, idle);
        QEventLoop loop;
        int remaining = 2;
        // Counts results without looking at the tile, since the two may finish in either order.
        QObject::connect(&service, &TextRecognitionService::recognized, &loop, [&] {
            if (--remaining == 0)
                loop.quit();
        });
        service.request(QUuid::createUuid(), shot);
        service.request(QUuid::createUuid(), otherShot);
        loop.exec();
        const long peak = statusKilobytes("VmHWM:");
        const long warm = statusKilobytes("VmRSS:");
        waitForEnginesFreed(service, idleSeconds);
        std::printf("  two at once:     peak %+ld MB, %+ld MB while the engines are kept, %+ld MB after the idle "
                    "interval\n",
                    (peak - before) / 1024, (warm - before) / 1024, (statusKilobytes("VmRSS:") - before) / 1024);
    }
}

// What an engine freed after the idle interval costs the next recognition: making the engine again
// (loading the trained data) and its first recognition of a small image beside a warm engine's.
void measureEngineStart(const QString &tessdata, const QString &languages)
{
    const std::atomic<bool> never{false};
    const QByteArray small = png(
        textImage({QStringLiteral("Copied text in a small picture")}, QFont(), QSize(400, 80), Qt::black, Qt::white));
    std::printf("\nengine start, 5 times (what recognising after the idle interval costs again)\n");
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer wall;
        wall.start();
        const double cpu = threadSeconds();
        auto engine = makeTesseractRecognizer(tessdata, languages);
        // Read before the first recognition, so that work the engine puts off until it is used
        // falls into the first recognition's figure rather than this one. Wall time is taken too
        // because reading the trained data may wait for the disk, which CPU time does not show;
        // later runs may find the files in the system's cache.
        const double madeCpu = threadSeconds() - cpu;
        const double madeWall = wall.nsecsElapsed() / 1e6;
        const double firstStart = threadSeconds();
        engine->recognize(small, never);
        const double first = threadSeconds() - firstStart;
        const double warmStart = threadSeconds();
        engine->recognize(small, never);
        const double warm = threadSeconds() - warmStart;
        std::printf("  made in %.0f ms CPU (%.0f ms wall); first small recognition %.0f ms, warm %.0f ms\n",
                    madeCpu * 1000, madeWall, first * 1000, warm * 1000);
    }
}

void measureGuiThread(const QByteArray &first, const QByteArray &second)
{
    double wall = 0;
    // The lateness this machine shows with nothing to recognise, over 5 s, as a floor to judge the
    // next figure by. The second call overwrites wall, so the printed duration is that of the
    // recognitions.
    const double floor = longestLatenessMs({}, 5, &wall);
    const double late = longestLatenessMs({first, second}, 0, &wall);
    std::printf("\nGUI thread while two screenshots are recognised (%.1f s): longest timer lateness %.1f ms "
                "(target <= 33; %.1f ms with nothing running)\n",
                wall, late, floor);
    cpu_set_t one;
    CPU_ZERO(&one);
    // The core the thread is running on is sure to be one it may use. The restriction is not
    // lifted afterwards, so anything measured later in this process would share the single core
    // too; main() therefore runs this section last. If it cannot be set, the figure is left out.
    CPU_SET(sched_getcpu(), &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) {
        // Threads started from here on inherit the single core.
        const double lateOnOne = longestLatenessMs({first, second}, 0, &wall);
        std::printf("the same with the GUI thread and both workers on one core (%.1f s): longest timer lateness "
                    "%.1f ms\n",
                    wall, lateOnOne);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Line buffering lets each result appear as soon as it is printed, even when the output goes
    // to a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    double idleSeconds = std::chrono::duration<double>(TextRecognitionService::defaultIdleInterval).count();
    QStringList sections = {QStringLiteral("accuracy"), QStringLiteral("screenshot"), QStringLiteral("engine"),
                            QStringLiteral("memory"), QStringLiteral("gui")};
    // Options come in pairs of name and value. A last name without a value is ignored, and so is a
    // pair with an unknown name.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (qstrcmp(argv[i], "--idle") == 0)
            idleSeconds = QByteArray(argv[i + 1]).toDouble();
        else if (qstrcmp(argv[i], "--only") == 0)
            sections = QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char(','));
    }
    const QString tessdata = tessdataDirectory();
    const QString languages = recognitionLanguages(tessdata, QLocale::system().uiLanguages());
    // Read before any recognition service exists, for comparison with the count at the end, which
    // shows whether worker threads have stayed behind.
    const long threadsAtStart = statusKilobytes("Threads:");
    std::printf("trained data %s, languages %s\n", qPrintable(tessdata), qPrintable(languages));
    if (languages.isEmpty()) {
        std::printf("no trained data: nothing to measure\n");
        return 1;
    }
    QString documentText;
    const QImage document = screenshot(&documentText);
    QString terminalText;
    const QImage console = terminal(&terminalText);
    if (const QString folder = qEnvironmentVariable("BENCH_SAVE_SCREENSHOTS"); !folder.isEmpty()) {
        document.save(folder + QStringLiteral("/document.png"));
        console.save(folder + QStringLiteral("/terminal.png"));
    }

    // The copy detaches when it is inverted, so document stays light. The text is the same, so
    // documentText is the truth for both, and the memory and GUI sections get two images that
    // differ in every pixel.
    QImage dark = document;
    dark.invertPixels();
    if (sections.contains(QStringLiteral("accuracy")))
        measureAccuracy(tessdata, languages);
    if (sections.contains(QStringLiteral("screenshot"))) {
        std::printf("\n1920 x 1080 screenshots (target <= 2.5 s on one core)\n");
        measureScreenshot(tessdata, languages, "document window, light", document, documentText);
        measureScreenshot(tessdata, languages, "document window, dark", dark, documentText);
        measureScreenshot(tessdata, languages, "terminal, dark", console, terminalText);
        std::printf("3840 x 2160, the document window at twice the pixel density\n");
        QString sharpText;
        const QImage sharp = screenshot(&sharpText, 2);
        measureScreenshot(tessdata, languages, "document window, light", sharp, sharpText);
    }
    if (sections.contains(QStringLiteral("engine")))
        measureEngineStart(tessdata, languages);
    if (sections.contains(QStringLiteral("memory")))
        measureMemory(png(document), png(dark), idleSeconds);
    if (sections.contains(QStringLiteral("gui")))
        measureGuiThread(png(document), png(dark));
    std::printf("\nthreads in the process: %ld at start, %ld at the end\n", threadsAtStart,
                statusKilobytes("Threads:"));
    return 0;
}
