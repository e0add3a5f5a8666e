// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Reading a hostile version feed: one opening tag repeated, never closed. From every opening tag
// the tag expression searches the whole rest of the text for a closing tag; PCRE2's JIT gets past
// that with its start-up optimisations, its interpreter (QT_ENABLE_REGEXP_JIT=0, or wherever the
// JIT cannot map executable memory) is quadratic. The hand-written search reads the text once.
// Budget: 1 MiB through extractTag in at most 100 ms. The floor is one pass that only looks
// for '<'.
#include "updates/VersionFeed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace tesserine;

namespace {

QString unclosedTags(qsizetype bytes)
{
    const QString tag = QStringLiteral("<store>");
    QString text;
    text.reserve(bytes + tag.size());
    while (text.size() < bytes)
        text.append(tag);
    text.truncate(bytes);
    return text;
}

// Best of a few runs, in milliseconds.
double milliseconds(const std::function<void()> &work, int runs = 5)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

volatile qsizetype sink = 0;

const QRegularExpression &expression()
{
    static const QRegularExpression expression(QStringLiteral("<\\s*store\\s*>([\\s\\S]*?)<\\s*/\\s*store\\s*>"),
                                               QRegularExpression::CaseInsensitiveOption);
    return expression;
}

double expressionMilliseconds(const QString &text)
{
    return milliseconds([&] { sink = expression().match(text).hasMatch(); }, 1);
}

// Run in a child process: Qt reads QT_ENABLE_REGEXP_JIT once per process.
const char *const interpreterArgument = "--interpreter";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], interpreterArgument) == 0) {
        for (const qsizetype kib : {4, 8, 16, 32})
            std::printf("%7lld KiB %14.2f\n", static_cast<long long>(kib),
                        expressionMilliseconds(unclosedTags(kib * 1024)));
        return 0;
    }

    const QStringList english = languageTags(QStringLiteral("en"));
    std::printf("text of repeated unclosed <store> tags\n");
    std::printf("%10s %14s %14s %14s %14s\n", "text", "expression ms", "extractTag ms", "parseOffer ms", "floor ms");
    for (const qsizetype kib : {4, 16, 64, 256, 1024}) {
        const QString text = unclosedTags(kib * 1024);
        const double tag =
            milliseconds([&] { sink = tesserine::extractTag(QStringLiteral("store"), text).has_value(); });
        const double offer = milliseconds([&] { sink = parseOffer(text, english).has_value(); });
        const double floor = milliseconds([&] {
            qsizetype count = 0;
            for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1))
                ++count;
            sink = count;
        });
        std::printf("%7lld KiB %14.2f %14.2f %14.2f %14.2f\n", static_cast<long long>(kib),
                    expressionMilliseconds(text), tag, offer, floor);
    }
    std::printf("budget: 1 MiB through extractTag in at most 100 ms\n\n");

    std::printf("the expression without PCRE2's JIT\n%10s %14s\n", "text", "expression ms");
    std::fflush(stdout);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_ENABLE_REGEXP_JIT"), QStringLiteral("0"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(interpreterArgument)});
    child.waitForFinished(120000);
    return 0;
}
