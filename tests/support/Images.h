// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace tesserine::test {

// An image of one colour.
QImage filledImage(QSize size, const QColor &color, QImage::Format format = QImage::Format_ARGB32);
// The image in an encoded format ("PNG", "TIFF", "BMP" …); empty when Qt cannot write it.
QByteArray encodedImage(const QImage &image, const char *format = "PNG");
// PNG bytes of an image of one colour.
QByteArray filledPng(QSize size, const QColor &color, QImage::Format format = QImage::Format_ARGB32);

// PNGs a pasteboard checks as they arrive: a photo-like one (random pixels, so it barely
// compresses), the same with a bit flipped in the middle, cut short by 100 bytes, and with a header
// announcing 10,000 × 10,000 pixels (more than capture keeps as copied).
struct ArrivingPngs {
    QByteArray photo;
    QByteArray damaged;
    QByteArray cutShort;
    QByteArray tooManyPixels;
};
ArrivingPngs arrivingPngs(QSize size, quint32 seed);

} // namespace tesserine::test
