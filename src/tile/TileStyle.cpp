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
