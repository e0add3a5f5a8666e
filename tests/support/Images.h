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

} // namespace tesserine::test
