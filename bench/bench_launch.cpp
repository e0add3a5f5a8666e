// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Launch of the installed application with an empty board under Xvfb + openbox: time from
// process start to the board window's first frame, and resident memory once it is up.
#include "app/InstallLocation.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

// Starts a freshly installed copy of the application again and again on a private X display and
// reports how long its first frame takes and how much memory it then holds. The program first
// builds the surroundings (temporary home, X server, window manager, session bus) and publishes
// them through its own environment, which each launched process inherits. One measuring routine is
// then called per graphics backend; it learns of the first frame from the application's log
// output. The order matters: environment first, then installation, then measuring, and teardown in
// roughly the reverse order.
constexpr int runs = 7;

// Reads the system's monotonic clock as an absolute value rather than an elapsed time, so it can
// be subtracted from a timestamp that another process took from the same clock.
qint64 monotonicMs()
{
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

// Takes the VmRSS line of the process's /proc status. The result is -1 when that file cannot be
// opened or has no such line, so the process must still be running when this is called.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression rss(QStringLiteral(R"(VmRSS:\s+(\d+)\s+kB)"));
    const auto match = rss.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Sorts its own copy, so the caller's order is kept. Seven values give index 3, the fourth
// smallest; an even count gives the upper of the two middle values, and an empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values[values.size() / 2];
}

int measure(const QString &binary, const QString &home, const QString &label,
            const QList<QPair<QString, QString>> &extraEnvironment)
{
    // Numbers the calls so that directory names never repeat within one program run: the second
    // call's first run uses data-2-0 and config-2-0.
    static int series = 0;
    ++series;
    int result = 0;
    QList<double> launches;
    QList<double> residents;
    for (int run = 0; run < runs; ++run) {
        // An empty board every time.
        const QString data = home + QStringLiteral("/data-%1-%2").arg(series).arg(run);
        const QString config = home + QStringLiteral("/config-%1-%2").arg(series).arg(run);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tesserine.launch.info=true"));
        // Each series names its backend itself, whatever the shell running the benchmark has set.
        environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
        environment.remove(QStringLiteral("QSG_RHI_BACKEND"));
        // Applied after the removals above, so a backend named by the series is not removed again.
        for (const auto &[name, value] : extraEnvironment)
            environment.insert(name, value);
        QProcess tesserine;
        tesserine.setProcessEnvironment(environment);
        // Taken before the start call so that creating the process counts towards the launch time.
        const qint64 started = monotonicMs();
        tesserine.start(binary, {});
        QByteArray errors;
        static const QRegularExpression frame(QStringLiteral(R"(first frame at (\d+) ms)"));
        QRegularExpressionMatch match;
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired() && tesserine.state() != QProcess::NotRunning) {
            tesserine.waitForReadyRead(50);
            // Output is accumulated because the log line may arrive in pieces. The pattern
            // requires the trailing " ms", so a number cut off halfway does not match.
            errors += tesserine.readAllStandardError();
            match = frame.match(QString::fromUtf8(errors));
            if (match.hasMatch())
                break;
        }
        // Reached by timeout or by an early exit of the application. The remaining runs of this
        // series are skipped, but the figures already gathered are still printed.
        if (!match.hasMatch()) {
            fprintf(stderr, "bench_launch: no first frame in run %d: %s\n", run, errors.constData());
            tesserine::bench::stopProcess(tesserine);
            result = 1;
            break;
        }
        // The logged number is a clock reading, not a duration: started at 5000 and first frame at
        // 5240 gives 240 ms.
        launches.append(double(match.captured(1).toLongLong() - started));
        // Settled: the first poll and the deferred start-up work have run.
        QThread::msleep(1000);
        residents.append(double(residentKiB(tesserine.processId())) / 1024.0);
        tesserine::bench::stopProcess(tesserine);
    }
    // The minimum and maximum below dereference iterators, which needs a non-empty list. Both
    // lists grow together in each successful run, so one check covers both.
    if (!launches.isEmpty()) {
        printf("%s: launch to first frame, empty board: median %.0f ms, min %.0f ms, max %.0f ms (%lld runs; "
               "budget 300 ms)\n",
               qPrintable(label), median(launches), *std::min_element(launches.begin(), launches.end()),
               *std::max_element(launches.begin(), launches.end()), qint64(launches.size()));
        printf("%s: resident memory 1 s after launch: median %.1f MB, max %.1f MB (budget 80 MB)\n", qPrintable(label),
               median(residents), *std::max_element(residents.begin(), residents.end()));
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    const QString runtime = home.path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    // The XDG runtime directory has to be accessible to its owner alone.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qunsetenv("QT_QPA_PLATFORM");

    QProcess server;
    // With -displayfd 1 the server chooses a free display number itself and writes it to standard
    // output.
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray display;
    QDeadlineTimer serverDeadline(10000);
    // The newline marks the number as complete; stopping at the first bytes could cut 12 down to
    // 1.
    while (!display.contains('\n') && !serverDeadline.hasExpired() && server.state() != QProcess::NotRunning) {
        server.waitForReadyRead(100);
        display += server.readAllStandardOutput();
    }
    if (display.trimmed().isEmpty()) {
        fprintf(stderr, "bench_launch: Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", ":" + display.trimmed());
    QProcess windowManager;
    windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QThread::msleep(500);
    const QList<QByteArray> bus =
        tesserine::bench::runToEnd(QStringLiteral("dbus-daemon"),
                                   {QStringLiteral("--session"), QStringLiteral("--fork"),
                                    QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")})
            .split('\n');
    // The first line is the bus address and the second the daemon's process id. Without output the
    // split yields a single element, and the bus is skipped here and at the end.
    if (bus.size() >= 2)
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus[0].trimmed());

    // Installed under the account's Applications folder, where the location check admits it.
    const QString applications = tesserine::userHomeDirectory() + QStringLiteral("/Applications");
    // True only if the folder was missing and has now been made, so a folder that already existed
    // is left in place at the end.
    const bool createdApplications = !QFileInfo::exists(applications) && QDir().mkpath(applications);
    int result = 0;
    {
        // Lives in its own block so that the installed copy is deleted before the attempt to
        // remove the Applications folder, which succeeds only on an empty one.
        QTemporaryDir prefix(applications + QStringLiteral("/tesserine-bench-XXXXXX"));
        tesserine::bench::runToEnd(QStringLiteral("cmake"),
                                   {QStringLiteral("--install"), QStringLiteral(TESSERINE_BINARY_DIR),
                                    QStringLiteral("--prefix"), prefix.path()});
        const QString binary = prefix.path() + QStringLiteral("/bin/tesserine");

        // As a user starts it: the application picks the scene graph itself (software without a
        // GPU). Then each backend forced: OpenGL, which without a GPU is Mesa's llvmpipe, and
        // Qt Quick's software renderer.
        result |= measure(binary, home.path(), QStringLiteral("default scene graph"), {});
        result |= measure(binary, home.path(), QStringLiteral("OpenGL scene graph"),
                          {{QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl")}});
        result |= measure(binary, home.path(), QStringLiteral("software scene graph"),
                          {{QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software")}});
    }
    if (createdApplications)
        QDir().rmdir(applications);
    // The daemon forked itself into the background, so it is ended through its printed process id
    // rather than through a QProcess.
    if (bus.size() >= 2)
        ::kill(static_cast<pid_t>(bus[1].trimmed().toLongLong()), SIGTERM);
    tesserine::bench::stopProcess(windowManager);
    tesserine::bench::stopProcess(server);
    return result;
}
