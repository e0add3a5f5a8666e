// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "support/Images.h"

#include <QBuffer>
#include <QImageWriter>

namespace tesserine::test {

QImage filledImage(QSize size, const QColor &color, QImage::Format format)
{
    QImage image(size, format);
    image.fill(color);
    return image;
}

QByteArray encodedImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, format).write(image))
        return {};
    return bytes;
}

QByteArray filledPng(QSize size, const QColor &color, QImage::Format format)
{
    return encodedImage(filledImage(size, color, format), "PNG");
}

} // namespace tesserine::test
