// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Two budgets of a board of pictures, on the installed application under Xvfb + openbox:
//   launch: CPU time of the whole process in its first 3 s with twenty 1920 × 1080 screenshots
//           on the board (and at 10 s, when the deferred text recognition has had its turn),
//           beside the same launch with an empty board; each board is launched twice, with no
//           stored thumbnails and then with those the first launch stored;
//   memory: resident memory after 50 distinct 1920 × 1080 photo-like PNGs are copied with xclip,
//           beside the resident memory before the first copy.
// Usage: bench_image_board [--only launch|memory] [--runs N] [--settle SECONDS] [--perf FILE]
//        (defaults: both, 3 launch runs, memory read 5 s after the last copy; with --perf the last
//        next launch of twenty screenshots is recorded with perf record -g into FILE)
//        BENCH_SMAPS_TO=FILE keeps the application's /proc smaps before the copies (FILE.before)
//        and when the memory is read (FILE).
// Needs Xvfb, openbox, dbus-daemon and xclip.
#include "app/InstallLocation.h"
#include "board/model/BoardModel.h"
#include "board/storage/BoardStorage.h"

#include "BenchSupport.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <utility>

using namespace tesserine;

namespace {

double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression rss(QStringLiteral(R"(VmRSS:\s+(\d+)\s+kB)"));
    const auto match = rss.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? double(match.captured(1).toLongLong()) / 1024.0 : -1;
}

// "anon A, file F, shmem S MB": what the resident memory is made of.
QString residentParts(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(status.readAll());
    const auto part = [&](const char *name) {
        const QRegularExpression field(QStringLiteral(R"(%1:\s+(\d+)\s+kB)").arg(QLatin1String(name)));
        const auto match = field.match(text);
        return match.hasMatch() ? double(match.captured(1).toLongLong()) / 1024.0 : -1;
    };
    return QStringLiteral("anon %1, file %2, shmem %3 MB")
        .arg(part("RssAnon"), 0, 'f', 1)
        .arg(part("RssFile"), 0, 'f', 1)
        .arg(part("RssShmem"), 0, 'f', 1);
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A desktop screenshot: a few windows with title bars and lines of text, different for each n.
QImage screenshot(int n)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 60, 90));
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    for (int w = 0; w < 3; ++w) {
        const QRect frame(80 + w * 560 + (n % 5) * 10, 90 + w * 120, 720, 640);
        painter.fillRect(frame, QColor(250, 250, 250));
        painter.fillRect(QRect(frame.topLeft(), QSize(frame.width(), 32)), QColor(60, 60, 70));
        painter.setPen(Qt::white);
        painter.drawText(frame.adjusted(12, 6, 0, 0), QStringLiteral("Window %1 of screenshot %2").arg(w).arg(n));
        painter.setPen(Qt::black);
        for (int row = 0; row < 28; ++row)
            painter.drawText(frame.left() + 16, frame.top() + 60 + row * 20,
                             QStringLiteral("Line %1: the quick brown fox %2 jumps over the lazy dog %3")
                                 .arg(row)
                                 .arg(n * 100 + w)
                                 .arg(row * 7 + n));
    }
    return image;
}

// A photo-like picture: smooth colour fields with sensor noise, so PNG cannot squeeze it (≈ 4 MB).
QImage photo(int n)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QRandomGenerator random(quint32(1000 + n));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(24u)) - 12;
            const int r = std::clamp((x * 255 / 1920 + n * 13) % 256 + noise, 0, 255);
            const int g = std::clamp((y * 255 / 1080 + n * 29) % 256 + noise, 0, 255);
            const int b = std::clamp(((x + y) * 255 / 3000 + n * 7) % 256 + noise, 0, 255);
            line[x] = qRgb(r, g, b);
        }
    }
    return image;
}

// The board folder of a user with this many screenshots on the board.
bool prepareScreenshotBoard(const QString &directory, int count)
{
    BoardEnvironment environment;
    environment.boardDirectory = directory;
    BoardModel model(environment);
    QList<Tile> tiles;
    for (int n = 0; n < count; ++n) {
        Tile tile;
        tile.id = QUuid::createUuid();
        tile.createdAt = Date{790000000.0 + n * 60.0};
        tile.centerX = 0.1 + 0.2 * (n % 5);
        tile.centerY = 0.15 + 0.22 * (n / 5);
        tile.zRank = n + 1;
        tile.sourceAppName = QStringLiteral("Screenshot");
        tile.sourceBundleIdentifier = QStringLiteral("org.gnome.Screenshot");
        tile.width = 240;
        tile.height = 135;
        tile.content = TileContent::image(png(screenshot(n)));
        if (!writeBlob(model, tile.content.asImage()->data, tile.id, QStringLiteral("png")))
            return false;
        tiles.append(tile);
    }
    model.setTiles(tiles);
    model.setColorOrder({"org.gnome.Screenshot"});
    return saveBoard(model);
}

QProcessEnvironment appEnvironment(const QString &data, const QString &config, const QString &cache = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    if (!cache.isEmpty())
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tesserine.launch.info=true"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
    environment.remove(QStringLiteral("QSG_RHI_BACKEND"));
    return environment;
}

// Waits for the board's first frame; false when it does not come within 15 s.
bool waitForFirstFrame(QProcess &tesserine)
{
    QByteArray errors;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && tesserine.state() != QProcess::NotRunning) {
        tesserine.waitForReadyRead(50);
        errors += tesserine.readAllStandardError();
        if (errors.contains("first frame at"))
            return true;
    }
    fprintf(stderr, "bench_image_board: no first frame: %s\n", errors.constData());
    return false;
}

// CPU seconds of one launch at 3 s and at 10 s; none when it does not start.
// With a perf file, the launch's first 3 s are recorded into it (call graphs, perf attached once
// the process has started).
std::optional<std::pair<double, double>> launchCpu(const QString &binary, const QProcessEnvironment &environment,
                                                   const QString &perfFile = {})
{
    QProcess tesserine;
    tesserine.setProcessEnvironment(environment);
    tesserine.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    tesserine.start(binary, {});
    if (!tesserine.waitForStarted(5000))
        return std::nullopt;
    QProcess perf;
    if (!perfFile.isEmpty()) {
        perf.start(QStringLiteral("perf"),
                   {QStringLiteral("record"), QStringLiteral("-g"), QStringLiteral("-o"), perfFile,
                    QStringLiteral("-p"), QString::number(tesserine.processId()), QStringLiteral("--"),
                    QStringLiteral("sleep"), QString::number(std::max<qint64>(1, 3000 - clock.elapsed()) / 1000.0)});
    }
    QThread::msleep(std::max<qint64>(0, 3000 - clock.elapsed()));
    const double atThree = bench::processCpuSeconds(tesserine.processId());
    QThread::msleep(std::max<qint64>(0, 10000 - clock.elapsed()));
    const double atTen = bench::processCpuSeconds(tesserine.processId());
    bench::stopProcess(tesserine);
    perf.waitForFinished(5000);
    return std::pair{atThree, atTen};
}

void printLaunch(const char *which, int screenshots, QList<double> atThree, QList<double> atTen)
{
    std::sort(atThree.begin(), atThree.end());
    std::sort(atTen.begin(), atTen.end());
    printf("launch with %d screenshots, %s: CPU in the first 3 s: median %.2f s, min %.2f s, max %.2f s (%d "
           "runs%s)\n",
           screenshots, which, atThree[atThree.size() / 2], atThree.first(), atThree.last(), int(atThree.size()),
           screenshots > 0 ? "; budget 0.5 s" : "");
    printf("launch with %d screenshots, %s: CPU in the first 10 s: median %.2f s (text recognition included)\n",
           screenshots, which, atTen[atTen.size() / 2]);
}

// Each run launches twice over a fresh board: first with an empty thumbnail cache (the first
// launch after an upgrade, or after the cache was cleared), then again, as every later launch.
int measureLaunch(const QString &binary, const QString &home, int runs, int screenshots, const QString &perfFile = {})
{
    QList<double> coldThree, coldTen, warmThree, warmTen;
    for (int run = 0; run < runs; ++run) {
        const QString data = home + QStringLiteral("/launch-data-%1-%2").arg(screenshots).arg(run);
        const QString config = home + QStringLiteral("/launch-config-%1-%2").arg(screenshots).arg(run);
        const QString cache = home + QStringLiteral("/launch-cache-%1-%2").arg(screenshots).arg(run);
        if (!prepareScreenshotBoard(data + QStringLiteral("/Tesserine"), screenshots)) {
            fprintf(stderr, "bench_image_board: cannot write the board\n");
            return 1;
        }
        const QProcessEnvironment environment = appEnvironment(data, config, cache);
        const auto cold = launchCpu(binary, environment);
        const auto warm = cold ? launchCpu(binary, environment, run == runs - 1 ? perfFile : QString()) : std::nullopt;
        if (!warm)
            return 1;
        coldThree.append(cold->first);
        coldTen.append(cold->second);
        warmThree.append(warm->first);
        warmTen.append(warm->second);
    }
    printLaunch("first launch (no stored thumbnails)", screenshots, coldThree, coldTen);
    printLaunch("next launches", screenshots, warmThree, warmTen);
    return 0;
}

int blobCount(const QString &board)
{
    return int(QDir(board + QStringLiteral("/blobs")).entryList({QStringLiteral("*.png")}, QDir::Files).size());
}

int measureMemory(const QString &binary, const QString &home, int settleSeconds)
{
    constexpr int copies = 50;
    const QString pictures = home + QStringLiteral("/pictures");
    QDir().mkpath(pictures);
    qint64 pictureBytes = 0;
    for (int n = 0; n < copies; ++n) {
        const QByteArray bytes = png(photo(n));
        pictureBytes += bytes.size();
        QFile file(pictures + QStringLiteral("/%1.png").arg(n));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    const QString data = home + QStringLiteral("/memory-data");
    const QString config = home + QStringLiteral("/memory-config");
    const QString board = data + QStringLiteral("/Tesserine");
    QProcess tesserine;
    tesserine.setProcessEnvironment(appEnvironment(data, config));
    tesserine.start(binary, {});
    if (!waitForFirstFrame(tesserine)) {
        bench::stopProcess(tesserine);
        return 1;
    }
    tesserine.setStandardErrorFile(QProcess::nullDevice());
    QThread::msleep(1500);
    const double before = residentMiB(tesserine.processId());
    const QString beforeParts = residentParts(tesserine.processId());
    if (const QString dump = qEnvironmentVariable("BENCH_SMAPS_TO"); !dump.isEmpty()) {
        QFile in(QStringLiteral("/proc/%1/smaps").arg(tesserine.processId()));
        QFile out(dump + QStringLiteral(".before"));
        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
            out.write(in.readAll());
    }
    double peak = before;
    // Each copy is owned by its own xclip, which exits once the next one takes the clipboard.
    QList<QProcess *> owners;
    int result = 0;
    for (int n = 0; n < copies; ++n) {
        auto *xclip = new QProcess;
        xclip->setStandardOutputFile(QProcess::nullDevice());
        xclip->start(QStringLiteral("xclip"),
                     {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                      QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"),
                      pictures + QStringLiteral("/%1.png").arg(n)});
        owners.append(xclip);
        QDeadlineTimer deadline(10000);
        while (blobCount(board) < n + 1 && !deadline.hasExpired())
            QThread::msleep(20);
        if (blobCount(board) < n + 1) {
            fprintf(stderr, "bench_image_board: copy %d made no tile\n", n);
            result = 1;
            break;
        }
        peak = std::max(peak, residentMiB(tesserine.processId()));
    }
    // Settled: thumbnails decoded, recognition under way (or, after more than a minute, done and its
    // engines freed).
    QThread::msleep(1000ul * ulong(settleSeconds));
    const double after = residentMiB(tesserine.processId());
    const QString afterParts = residentParts(tesserine.processId());
    if (const QString dump = qEnvironmentVariable("BENCH_SMAPS_TO"); !dump.isEmpty()) {
        QFile in(QStringLiteral("/proc/%1/smaps").arg(tesserine.processId()));
        QFile out(dump);
        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
            out.write(in.readAll());
    }
    peak = std::max(peak, after);
    for (QProcess *owner : owners) {
        bench::stopProcess(*owner);
        delete owner;
    }
    bench::stopProcess(tesserine);
    printf("50 distinct 1920 x 1080 PNG copies (%.1f MB of PNG in all): resident memory %.1f MB before (%s), "
           "%.1f MB %d s after the last (%s), peak %.1f MB (budget 120 MB)\n",
           double(pictureBytes) / (1024.0 * 1024.0), before, qPrintable(beforeParts), after, settleSeconds,
           qPrintable(afterParts), peak);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    // The benchmark draws its pictures without a display; the application gets the X server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int onlyAt = int(arguments.indexOf(QStringLiteral("--only")));
    const QString only = onlyAt >= 0 && onlyAt + 1 < arguments.size() ? arguments[onlyAt + 1] : QString();
    const int runsAt = int(arguments.indexOf(QStringLiteral("--runs")));
    const int runs = runsAt >= 0 && runsAt + 1 < arguments.size() ? std::max(1, arguments[runsAt + 1].toInt()) : 3;
    const int perfAt = int(arguments.indexOf(QStringLiteral("--perf")));
    const QString perfFile =
        perfAt >= 0 && perfAt + 1 < arguments.size() ? QFileInfo(arguments[perfAt + 1]).absoluteFilePath() : QString();
    const int settleAt = int(arguments.indexOf(QStringLiteral("--settle")));
    const int settle =
        settleAt >= 0 && settleAt + 1 < arguments.size() ? std::max(1, arguments[settleAt + 1].toInt()) : 5;

    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    const QString runtime = home.path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());

    QProcess server;
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray display;
    QDeadlineTimer serverDeadline(10000);
    while (!display.contains('\n') && !serverDeadline.hasExpired() && server.state() != QProcess::NotRunning) {
        server.waitForReadyRead(100);
        display += server.readAllStandardOutput();
    }
    if (display.trimmed().isEmpty()) {
        fprintf(stderr, "bench_image_board: Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", ":" + display.trimmed());
    qunsetenv("QT_QPA_PLATFORM");
    QProcess windowManager;
    windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QThread::msleep(500);
    const QList<QByteArray> bus =
        bench::runToEnd(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
                         QStringLiteral("--print-pid=1")})
            .split('\n');
    if (bus.size() >= 2)
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus[0].trimmed());

    // Installed under the account's Applications folder, where the location check admits it.
    const QString applications = userHomeDirectory() + QStringLiteral("/Applications");
    const bool createdApplications = !QFileInfo::exists(applications) && QDir().mkpath(applications);
    int result = 0;
    {
        QTemporaryDir prefix(applications + QStringLiteral("/tesserine-bench-XXXXXX"));
        bench::runToEnd(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(TESSERINE_BINARY_DIR),
                                                  QStringLiteral("--prefix"), prefix.path()});
        const QString binary = prefix.path() + QStringLiteral("/bin/tesserine");
        if (only.isEmpty() || only == QLatin1String("launch")) {
            // The empty board is the floor: what a launch costs before any picture is shown.
            result |= measureLaunch(binary, home.path(), runs, 0);
            result |= measureLaunch(binary, home.path(), runs, 20, perfFile);
        }
        if (only.isEmpty() || only == QLatin1String("memory"))
            result |= measureMemory(binary, home.path(), settle);
    }
    if (createdApplications)
        QDir().rmdir(applications);
    if (bus.size() >= 2)
        ::kill(static_cast<pid_t>(bus[1].trimmed().toLongLong()), SIGTERM);
    bench::stopProcess(windowManager);
    bench::stopProcess(server);
    return result;
}
