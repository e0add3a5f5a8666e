// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// libFuzzer target for the RTF reader; also writes what it read and reads that back, which must
// give the same text. The text-only path must agree with the document's rendering, also when the
// bytes are taken as the RTF of a flat RTFD whose attachments are a PNG and undecodable bytes.
#include "platform/richtext/RichText.h"
#include "platform/richtext/RichTextInternal.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <cstdlib>

using namespace tesserine;

namespace {

QByteArray tinyPng()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void checkPlainPathAgrees(const QByteArray &data, bool isRtfd)
{
    const auto document = readRichDocument(data, isRtfd);
    const std::optional<QString> plain = readRichPlainText(data, isRtfd);
    if (bool(document) != bool(plain) || (document && plainRendering(*document) != *plain))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    checkPlainPathAgrees(bytes, false);
    static const QByteArray png = tinyPng();
    checkPlainPathAgrees(richtext::serializeFlatRtfd({{QStringLiteral("TXT.rtf"), bytes},
                                                      {QStringLiteral("a.png"), png},
                                                      {QStringLiteral("b.png"), QByteArray("not an image")}}),
                         true);

    const auto document = readRtf(bytes);
    if (!document)
        return 0;
    const QString plain = plainRendering(*document);
    const auto again = readRtf(writeRtf(*document));
    if (!again || plainRendering(*again) != plain)
        __builtin_trap();
    return 0;
}
