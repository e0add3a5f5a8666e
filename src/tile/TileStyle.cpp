// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/TileStyle.h"

#include "platform/Symbols.h"
#include "tile/Theme.h"

namespace tesserine {

// An invalid ink gets the light shadow, the same as a dark one.
QColor copyBurstShadowColor(const QColor &ink)
{
    const QColor rgb = ink.isValid() ? ink.toRgb() : QColor();
    if (rgb.isValid()) {
        // Brightness as HSB has it: the largest component.
        const float brightness = std::max({rgb.redF(), rgb.greenF(), rgb.blueF()});
        // The comparison is strict, so a brightness of exactly 0.5 takes the light shadow. An ink
        // of (0.2, 0.6, 0.1) has brightness 0.6 and takes the dark one.
        if (brightness > 0.5f)
            return QColor::fromRgbF(0, 0, 0, 0.45f);
    }
    return QColor::fromRgbF(1, 1, 1, 0.70f);
}

QString TileStyle::symbolFamily() const
{
    return tesserine::symbolFontFamily();
}

QString TileStyle::glyph(const QString &symbolName) const
{
    return symbolGlyph(symbolName);
}

QString TileStyle::text(const QString &key) const
{
    // The temporary byte array lives until the end of the full expression, long enough for the
    // lookup to read its characters.
    return qtTrId(key.toUtf8().constData());
}

} // namespace tesserine

#include <QPainter>
#include <QPainterPath>

namespace tesserine {

namespace {

// Three box blurs of the alpha channel approximate a Gaussian of the given radius. Each box sums
// the 2 * box + 1 neighbours clamped to the edge, kept as a running sum along the row or column.
void boxBlurAlpha(QImage &image, int radius)
{
    // The image must have 32-bit pixels, as its lines are read as QRgb.
    const int width = image.width();
    const int height = image.height();
    // A radius of 12 gives boxes of 4 neighbours on both sides, 9 values in all; a radius below 6
    // still blurs with one neighbour.
    const int box = std::max(1, radius / 3);
    const int span = 2 * box + 1;
    QList<int> alphaValues(width * height);
    QList<int> scratchValues(width * height);
    int *alpha = alphaValues.data();
    int *scratch = scratchValues.data();
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[y * width + x] = qAlpha(line[x]);
    }
    // from[i * step] for i in [0, count), box-summed into to[i * step].
    const auto boxSum = [box, span](const int *from, int *to, int count, int step) {
        // The first window is centred on index 0, with the positions before it repeating the edge
        // value. After that a step adds the value entering and subtracts the one leaving, so the
        // cost does not grow with the radius.
        int sum = 0;
        for (int k = -box; k <= box; ++k)
            sum += from[std::clamp(k, 0, count - 1) * step];
        for (int i = 0; i < count; ++i) {
            to[i * step] = sum / span;
            sum += from[std::min(i + box + 1, count - 1) * step] - from[std::max(i - box, 0) * step];
        }
    };
    // Rows go into scratch and columns come back into alpha, so a pass ends with its result in
    // alpha. The buffers must differ, because the running sum still reads values behind the one
    // just written.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            boxSum(alpha + y * width, scratch + y * width, width, 1);
        for (int x = 0; x < width; ++x)
            boxSum(scratch + x, alpha + x, height, width);
    }
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qPremultiply(qRgba(0, 0, 0, alpha[y * width + x]));
    }
}

} // namespace

QImage blurredCardShadow(double opacity)
{
    constexpr int pad = Theme::cardShadowPadding;
    // The corners take up two radii of the side, which leaves a straight stretch of two radii
    // between them.
    constexpr int inner = 4 * int(Theme::cornerRadius);
    QImage image(inner + 2 * pad, inner + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(pad, pad, inner, inner), Theme::cornerRadius, Theme::cornerRadius);
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, float(opacity)));
    // Painting has to end before the blur reads and writes the pixels directly.
    painter.end();
    boxBlurAlpha(image, Theme::cardShadowBlur);
    return image;
}

QImage ShadowImageProvider::requestImage(const QString &, QSize *size, const QSize &)
{
    // Built on the first request and kept; later requests share its pixels. The id and the
    // requested size do not change the result.
    static const QImage shadow = blurredCardShadow(Theme::cardShadowOpacity);
    if (size)
        *size = shadow.size();
    return shadow;
}

} // namespace tesserine
