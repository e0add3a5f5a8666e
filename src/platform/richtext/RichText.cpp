#include "RichText.h"
#include "RichTextInternal.h"

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace tesserine {

using namespace richtext;

namespace {

// Splits "data:[type][;base64],payload".
std::optional<QByteArray> decodeDataUrl(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QByteArray encoded = url.toEncoded(QUrl::RemoveScheme);
    const qsizetype comma = encoded.indexOf(',');
    if (comma < 0)
        return std::nullopt;
    const QByteArray header = encoded.left(comma);
    const QByteArray payload = QByteArray::fromPercentEncoding(encoded.mid(comma + 1));
    if (header.endsWith(";base64"))
        return QByteArray::fromBase64(payload);
    return payload;
}

struct ImageSpan {
    int position;
    QString name;
};

QList<ImageSpan> imageSpans(const QTextDocument &document)
{
    QList<ImageSpan> spans;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            const QString name = fragment.charFormat().toImageFormat().name();
            for (int i = 0; i < fragment.length(); ++i)
                spans.append({fragment.position() + i, name});
        }
    }
    return spans;
}

} // namespace

namespace richtext {

QUrl encodedImageUrl(const QString &imageName)
{
    QUrl url(imageName);
    url.setFragment(QStringLiteral("encoded"));
    return url;
}

QVariant SandboxedDocument::loadResource(int type, const QUrl &name)
{
    const auto bytes = decodeDataUrl(name.adjusted(QUrl::RemoveFragment));
    if (!bytes)
        return {};
    if (type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(*bytes);
    if (type == QTextDocument::UserResource)
        return *bytes;
    if (type != QTextDocument::ImageResource)
        return {};
    QImage image;
    if (!image.loadFromData(*bytes))
        return {};
    addResource(QTextDocument::ImageResource, name, image);
    addResource(QTextDocument::UserResource, encodedImageUrl(name.toString()), *bytes);
    return image;
}

} // namespace richtext

std::unique_ptr<QTextDocument> readRtf(const QByteArray &data)
{
    return parseRtf(data, nullptr);
}

std::unique_ptr<QTextDocument> readRtfd(const QByteArray &data)
{
    const auto files = parseFlatRtfd(data);
    if (!files)
        return nullptr;
    const auto text = files->constFind(QStringLiteral("TXT.rtf"));
    if (text == files->constEnd())
        return nullptr;
    return parseRtf(text.value(), &*files);
}

std::optional<QString> readRichPlainText(const QByteArray &data, bool isRtfd)
{
    if (!isRtfd)
        return parseRtfPlainText(data, nullptr);
    const auto files = parseFlatRtfd(data);
    if (!files)
        return std::nullopt;
    const auto text = files->constFind(QStringLiteral("TXT.rtf"));
    if (text == files->constEnd())
        return std::nullopt;
    return parseRtfPlainText(text.value(), &*files);
}

QString plainRendering(const QTextDocument &document)
{
    QString text = document.toRawText();
    for (QChar &ch : text) {
        const char16_t c = ch.unicode();
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == 0xFDD0 || c == 0xFDD1)
            ch = u'\n';
    }
    return text;
}

QByteArray writeRtf(const QTextDocument &document)
{
    return serializeRtf(document, nullptr);
}

QByteArray writeRtfd(const QTextDocument &document)
{
    Attachments files;
    const QByteArray text = serializeRtf(document, &files);
    files.insert(QStringLiteral("TXT.rtf"), text);
    return serializeFlatRtfd(files);
}

QString toHtml(const QTextDocument &document)
{
    const QList<ImageSpan> spans = imageSpans(document);
    if (spans.isEmpty())
        return document.toHtml();
    std::unique_ptr<QTextDocument> copy(document.clone());
    QHash<QString, QString> dataUrls;
    for (const ImageSpan &span : spans) {
        auto it = dataUrls.find(span.name);
        if (it == dataUrls.end()) {
            QString url;
            if (const auto encoded = encodedImage(document, span.name)) {
                url = QLatin1String(encoded->jpeg ? "data:image/jpeg;base64," : "data:image/png;base64,") +
                      QString::fromLatin1(encoded->bytes.toBase64());
            }
            it = dataUrls.insert(span.name, url);
        }
        QTextCursor cursor(copy.get());
        cursor.setPosition(span.position);
        cursor.setPosition(span.position + 1, QTextCursor::KeepAnchor);
        QTextImageFormat format = cursor.charFormat().toImageFormat();
        if (!cursor.charFormat().isImageFormat()) {
            cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
            format = cursor.charFormat().toImageFormat();
        }
        format.setName(it.value());
        cursor.setCharFormat(format);
    }
    return copy->toHtml();
}

std::unique_ptr<QTextDocument> fromHtml(const QString &html)
{
    auto document = std::make_unique<SandboxedDocument>();
    document->setUndoRedoEnabled(false);
    document->setHtml(html);
    document->setUndoRedoEnabled(true);
    return document;
}

QByteArray rtfFromHtml(const QString &html, const HtmlDefaults &defaults)
{
    return writeRtf(*presentHtml(html, defaults));
}

void copyImageResources(const QTextDocument &from, QTextDocument &to)
{
    QSet<QString> seen;
    for (const ImageSpan &span : imageSpans(from)) {
        if (seen.contains(span.name))
            continue;
        seen.insert(span.name);
        const QUrl url(span.name);
        const QVariant image = from.resource(QTextDocument::ImageResource, url);
        if (image.isValid())
            to.addResource(QTextDocument::ImageResource, url, image);
        const QUrl encoded = encodedImageUrl(span.name);
        const QVariant bytes = from.resource(QTextDocument::UserResource, encoded);
        if (bytes.isValid())
            to.addResource(QTextDocument::UserResource, encoded, bytes);
    }
}

} // namespace tesserine
