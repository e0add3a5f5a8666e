// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Feeds arbitrary bytes to the version feed reader. The first byte picks a tag name; the rest is
// the feed. The hand-written tag search must find exactly what the tag expression finds, and
// reading the whole feed and its offer must not crash.
#include "updates/VersionFeed.h"

#include <QRegularExpression>
#include <cstdint>
#include <cstdlib>

using namespace tesserine;

namespace {

const QStringList names{QStringLiteral("lastversion"),
                        QStringLiteral("store"),
                        QStringLiteral("title"),
                        QStringLiteral("en"),
                        QStringLiteral("k"),
                        QStringLiteral("s"),
                        QString(),
                        QStringLiteral("a.b")};

std::optional<QString> expressionResult(const QString &name, const QString &text)
{
    const QRegularExpression expression(QStringLiteral("<\\s*") + name + QStringLiteral("\\s*>([\\s\\S]*?)<\\s*/\\s*") +
                                            name + QStringLiteral("\\s*>"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString &name = names[data[0] % names.size()];
    const std::optional<QString> text =
        decodedFeedText(QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1)));
    if (!text)
        return 0;

    // The expression is quadratic, so it is the reference only on small inputs.
    if (text->size() <= 4096 && extractTag(name, *text) != expressionResult(name, *text))
        std::abort();

    const QStringList english = languageTags(QStringLiteral("en"));
    const std::optional<VersionFeed> feed = parseFeed(*text, english);
    if (feed && feed->latestVersion.isEmpty())
        std::abort();
    const std::optional<VersionCheckOffer> offer = parseOffer(*text, languageTags(QStringLiteral("it")));
    if (offer && (offer->sentence.isEmpty() || offer->button.isEmpty() || !checkedFeedURL(offer->url.toString())))
        std::abort();
    return 0;
}
