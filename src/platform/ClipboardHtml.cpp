// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/ClipboardHtml.h"

#include "platform/PlatformLogging.h"
#include "platform/richtext/RichText.h"

#include <QStringDecoder>

namespace tesserine {

namespace {

// HTML bigger than this is not converted: a megabyte takes one to two seconds, and the watcher
// waits for a copy only two, during which poorer flavours are held back.
constexpr qsizetype htmlConversionLimit = 512 * 1024;
// Nor is HTML nested deeper than this: Qt's parser spends time in proportion to the depth on every
// element (40,000 levels in 400 kB take over a minute).
constexpr int htmlConversionDepthLimit = 512;

} // namespace

HtmlFlavours flavoursFromHtml(const QByteArray &html, bool wantText)
{
    // Browsers mark the encoding of their HTML (a BOM or a meta charset); UTF-8 otherwise.
    const auto encoding = QStringConverter::encodingForHtml(html);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    const QString text = decoder.decode(html);
    if (text.trimmed().isEmpty())
        return {};
    if (html.size() > htmlConversionLimit) {
        qCDebug(lcRichText) << "HTML of" << html.size() << "bytes is not converted to RTF";
    } else if (const int depth = htmlNestingDepth(text); depth > htmlConversionDepthLimit) {
        qCDebug(lcRichText) << "HTML nested" << depth << "deep is not converted to RTF";
    } else {
        QByteArray rtf = rtfFromHtml(text);
        if (!rtf.isEmpty())
            return {std::move(rtf), std::nullopt};
    }
    if (!wantText)
        return {};
    // The copy is still worth its text.
    QString plain = plainTextFromHtml(text);
    if (plain.trimmed().isEmpty())
        return {};
    return {std::nullopt, std::move(plain)};
}

} // namespace tesserine
