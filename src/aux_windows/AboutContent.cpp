// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "aux_windows/AboutContent.h"

#include "BuildInfo.h"
#include "aux_windows/AuxWindowsLogging.h"
#include "platform/richtext/RichText.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace tesserine {

namespace {

// Larger texts are not ours: the shipped ones are a few kilobytes.
constexpr qint64 maximumTextBytes = 1024 * 1024;

// Gives the RTF at path as a document without text colours, or nullptr after logging a warning
// when it cannot be opened, is over the size limit or does not parse. The nullptr is what sends
// aboutCreditsText and licenseAgreementText to plainDocument, so neither of them returns null.
std::unique_ptr<QTextDocument> readTextResource(const QString &path)
{
    QFile file(path);
    // A file of exactly 1048576 bytes still passes; the size is tested before readAll so that a
    // larger one is never loaded.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumTextBytes) {
        qCWarning(lcAuxWindows, "text resource %s cannot be read", qPrintable(path));
        return nullptr;
    }
    std::unique_ptr<QTextDocument> document = readRtf(file.readAll());
    if (!document) {
        qCWarning(lcAuxWindows, "text resource %s is not RTF", qPrintable(path));
        return nullptr;
    }
    // The view gives the whole text one colour, which follows the palette. Ranges are collected
    // first: changing a format splits the fragments being walked.
    struct Range {
        int position;
        int length;
        QTextCharFormat format;
    };
    QList<Range> coloured;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().hasProperty(QTextFormat::ForegroundBrush))
                coloured.append({fragment.position(), fragment.length(), fragment.charFormat()});
        }
    }
    QTextCursor cursor(document.get());
    for (Range &range : coloured) {
        // The saved format loses only its brush and keeps its font and size. It has to replace the
        // old format as a whole through setCharFormat, since merging a format cannot remove a
        // property.
        range.format.clearForeground();
        cursor.setPosition(range.position);
        // Selects the fragment: position 10 and length 5 put the anchor at 10 and the cursor at
        // 15. Recolouring moves no text, so the positions collected earlier stay valid.
        cursor.setPosition(range.position + range.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(range.format);
    }
    return document;
}

std::unique_ptr<QTextDocument> plainDocument(const QString &text, int pixelSize)
{
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    QTextCharFormat format;
    QFont font;
    font.setPixelSize(pixelSize);
    // Only the pixel size was set on the font, so only that enters the format; the family and the
    // rest stay with the document's defaults.
    format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    cursor.insertText(text, format);
    return document;
}

} // namespace

QString appBuildNumber()
{
    const QString number = QString::fromUtf8(build::buildNumber);
    return number.isEmpty() ? QStringLiteral("1") : number;
}

QString appCopyright()
{
    const QString copyright = QString::fromUtf8(build::copyright);
    return copyright.isEmpty() ? QStringLiteral("Copyright © The Tesserine developers") : copyright;
}

QImage aboutIcon(const QIcon &icon)
{
    if (icon.isNull())
        return QImage();
    const QList<QSize> sizes = icon.availableSizes();
    // A default QSize is -1 by -1, so the first real size always wins the comparison. Widths 16,
    // 256 and 48 leave 256; an empty list leaves it invalid, which selects the 256 pixel fallback
    // below.
    QSize widest;
    for (const QSize &size : sizes) {
        if (size.width() > widest.width())
            widest = size;
    }
    if (!widest.isValid())
        widest = QSize(256, 256);
    return icon.pixmap(widest).toImage();
}

std::unique_ptr<QTextDocument> aboutCreditsText(const QString &path)
{
    if (auto document = readTextResource(path))
        return document;
    return plainDocument(qtTrId("about.credits.unavailable"), 14);
}

std::unique_ptr<QTextDocument> licenseAgreementText(const QString &path)
{
    if (auto document = readTextResource(path))
        return document;
    return plainDocument(licenseAgreementFallback, 13);
}

QString richTextForView(const QTextDocument &document)
{
    return toHtml(document);
}

} // namespace tesserine
