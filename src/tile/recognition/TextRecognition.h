// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

namespace tesserine {

// Lines below this confidence (0…1) are left out of the recognised text.
inline constexpr double minimumLineConfidence = 0.4;
// Lines whose vertical midpoints are closer than this (as a fraction of the image height) are
// read as one line, left to right.
inline constexpr double sameLineTolerance = 0.015;

// One line found in an image. The box is in normalised image coordinates: 0…1 on both axes with
// the origin at the bottom-left and y growing upward, so box.y() is the bottom edge.
struct RecognizedLine {
    QRectF box;
    double confidence = 0;
    QString text;
};

// Whether the line in box a is read before the one in box b: the higher one first, and on the
// same line the one further left. Not transitive for lines of slightly different heights; any
// standard sort with it is acceptable.
bool readingOrder(const QRectF &a, const QRectF &b);
// Whether a line belongs in the text: confident enough and not blank once trimmed.
bool keepsRecognizedLine(const RecognizedLine &line);
// The kept lines in reading order, each trimmed, joined by "\n".
QString recognizedLinesText(QList<RecognizedLine> lines);

// The folder of Tesseract's trained data: $TESSDATA_PREFIX (the folder itself or its tessdata
// subfolder), then Debian's. Empty when none of them holds any trained data.
QString tessdataDirectory();
// Tesseract's code for a locale's language ("deu", "chi_tra"); empty when it has none.
QString tesseractLanguageCode(const QLocale &locale);
// The languages to recognise, in Tesseract's "eng+deu" form: English, then every UI language
// whose trained data the folder holds. Empty when the folder holds none of them.
QString recognitionLanguages(const QString &tessdataDir, const QStringList &uiLanguages);

// Screen text is small, and Tesseract misreads text of 9 or 10 pixels: images of up to this many
// pixels are enlarged twice before recognition. Whole screens are not, as that doubles the time.
inline constexpr qint64 smallImagePixels = 1000 * 1000;
// Time and memory grow with the pixels; larger images than a 4K screen are reduced to its size.
inline constexpr qint64 largeImagePixels = 3840 * 2160;
double recognitionScale(QSize size);
// The decoded image as Tesseract gets it: transparency flattened onto white, light text on a dark
// background turned dark on light, scaled by scale, 8-bit grey when the image has no colour and
// RGB otherwise.
QImage recognitionImage(const QImage &decoded, double scale);

// One recognition engine with its language models loaded. Not thread-safe: one per worker.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;
    // The text in the image data, "" on every failure. Gives up early once cancel is set.
    virtual QString recognize(const QByteArray &imageData, const std::atomic<bool> &cancel) = 0;
};

// The Tesseract engine for the trained data and the user's UI languages found now. Loads its
// models on first use.
std::unique_ptr<TextRecognizer> makeTesseractRecognizer();
// An engine for the given data and languages; scale, when given, replaces recognitionScale (for
// measuring what the enlargement brings).
std::unique_ptr<TextRecognizer> makeTesseractRecognizer(const QString &tessdataDir, const QString &languages,
                                                        std::optional<double> scale = std::nullopt);

// The recognised text of image data with a fresh engine, "" on every failure. Takes seconds for
// a screenshot: never call it on the GUI thread.
QString recognizeText(const QByteArray &imageData);

} // namespace tesserine
