// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "support/Images.h"

#include <QBuffer>
#include <QImageWriter>
#include <QRandomGenerator>

namespace tesserine::test {

// Makes test pictures and their encoded bytes in memory, so a test needs no image files: plain
// one-colour images, their PNG form, and a family of PNGs that all derive from one random image.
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

ArrivingPngs arrivingPngs(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    // The same seed and size give the same pixels on each run; the OR sets the top byte, which
    // RGB32 expects to be 0xff.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    ArrivingPngs pngs;
    pngs.photo = encodedImage(image, "PNG");
    pngs.damaged = pngs.photo;
    pngs.damaged[pngs.photo.size() / 2] = char(pngs.damaged[pngs.photo.size() / 2] ^ 0x40);
    pngs.cutShort = pngs.photo.left(pngs.photo.size() - 100);
    pngs.tooManyPixels = pngs.photo;
    const char side[4] = {0, 0, char(0x27), char(0x10)}; // 10,000
    // After the 8-byte signature and the 8-byte chunk head, a PNG holds width at offset 16 and
    // height at 20, both big-endian: 0x2710 is 10,000.
    pngs.tooManyPixels.replace(16, 4, side, 4).replace(20, 4, side, 4);
    return pngs;
}

} // namespace tesserine::test
