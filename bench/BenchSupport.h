// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRect>
#include <QStringList>

#include <algorithm>

#include <unistd.h>

namespace tesserine::bench {

// A 1920 x 1080 PNG that compresses like a screenshot: a flat background under a few hundred
// coloured blocks. The same seed gives the same bytes.
inline QByteArray screenshotPng(int seed)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 17 % 360, 60, 240));
    QPainter painter(&image);
    QRandomGenerator random(seed);
    for (int i = 0; i < 400; ++i) {
        painter.fillRect(
            QRect(random.bounded(1900), random.bounded(1060), 20 + random.bounded(300), 8 + random.bounded(40)),
            QColor::fromRgb(random.generate()));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// This process's resident memory in kilobytes, or -1 where /proc does not tell.
inline long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Runs program to its end (at most timeoutMs) and gives its standard output.
inline QByteArray runToEnd(const QString &program, const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(timeoutMs);
    return process.readAllStandardOutput();
}

// Asks a started process to end, and kills it when it does not within 3 s.
inline void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
    }
}

// User plus system CPU seconds of a whole process, all its threads, from /proc/<pid>/stat; -1
// when it cannot be read.
inline double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces; the fields after it are plain (utime and stime are the
    // 12th and 13th of them).
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The value at fraction p (0 to 1) of the sorted values, the nearest rank; 0 for none.
inline double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    if (values.isEmpty())
        return 0;
    const qsizetype index = std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace tesserine::bench
