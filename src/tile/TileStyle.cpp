#include "tile/TileStyle.h"

#include "platform/Symbols.h"

namespace tesserine {

QColor copyBurstShadowColor(const QColor &ink)
{
    const QColor rgb = ink.isValid() ? ink.toRgb() : QColor();
    if (rgb.isValid()) {
        // Brightness as HSB has it: the largest component.
        const float brightness = std::max({rgb.redF(), rgb.greenF(), rgb.blueF()});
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
    return qtTrId(key.toUtf8().constData());
}

} // namespace tesserine

#include <QPainter>
#include <QPainterPath>

namespace tesserine {

namespace {

// Three box blurs of the alpha channel approximate a Gaussian of the given radius.
void boxBlurAlpha(QImage &image, int radius)
{
    const int width = image.width();
    const int height = image.height();
    const int box = std::max(1, radius / 3);
    QList<int> alpha(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            alpha[y * width + x] = qAlpha(image.pixel(x, y));
    QList<int> scratch(alpha.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int sum = 0;
                for (int k = -box; k <= box; ++k)
                    sum += alpha[y * width + std::clamp(x + k, 0, width - 1)];
                scratch[y * width + x] = sum / (2 * box + 1);
            }
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int sum = 0;
                for (int k = -box; k <= box; ++k)
                    sum += scratch[std::clamp(y + k, 0, height - 1) * width + x];
                alpha[y * width + x] = sum / (2 * box + 1);
            }
        }
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qPremultiply(qRgba(0, 0, 0, alpha[y * width + x])));
}

} // namespace

QImage blurredCardShadow(double opacity)
{
    constexpr int pad = ShadowImageProvider::padding;
    constexpr int inner = 4 * ShadowImageProvider::cornerRadius;
    QImage image(inner + 2 * pad, inner + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(pad, pad, inner, inner), ShadowImageProvider::cornerRadius,
                        ShadowImageProvider::cornerRadius);
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, float(opacity)));
    painter.end();
    boxBlurAlpha(image, ShadowImageProvider::blurRadius);
    return image;
}

QImage ShadowImageProvider::requestImage(const QString &, QSize *size, const QSize &)
{
    static const QImage shadow = blurredCardShadow(0.22);
    if (size)
        *size = shadow.size();
    return shadow;
}

} // namespace tesserine
