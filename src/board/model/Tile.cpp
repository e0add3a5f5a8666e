// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/Tile.h"

#include "platform/Workspace.h"

#include <algorithm>

namespace tesserine {

// Holds the value rules for tiles: the stored names of formats and sizes, the fixed palette, the
// key that groups tiles by application, the text and PNG helpers and the duplicate test. Colours
// start at tileColors, which prefers the custom colour, then the tile's own slot, then the slot
// found for its app key, and finish in customTileColors or slotColors. sameContent builds on the
// trimming and decomposition helpers. The only state is the palette and the two inks, each built
// on first use and constant afterwards, so no order of calls is needed.
QString richFormatRawValue(RichFormat format)
{
    return format == RichFormat::Rtfd ? QStringLiteral("rtfd") : QStringLiteral("rtf");
}

std::optional<RichFormat> richFormatFromRawValue(const QString &raw)
{
    if (raw == QLatin1String("rtf"))
        return RichFormat::Rtf;
    if (raw == QLatin1String("rtfd"))
        return RichFormat::Rtfd;
    return std::nullopt;
}

QString tileSizeRawValue(TileSize size)
{
    switch (size) {
    case TileSize::small:
        return QStringLiteral("small");
    case TileSize::medium:
        return QStringLiteral("medium");
    case TileSize::large:
        return QStringLiteral("large");
    }
    // Reached only by a value outside the enum, which then gets the name of medium.
    return QStringLiteral("medium");
}

// Tries each size against tileSizeRawValue, so the names are spelled in one place. The match is
// exact: "Small" or an empty text gives none.
std::optional<TileSize> tileSizeFromRawValue(const QString &raw)
{
    for (TileSize size : allTileSizes) {
        if (tileSizeRawValue(size) == raw)
            return size;
    }
    return std::nullopt;
}

namespace {

QColor rgb255(int r, int g, int b)
{
    // Dividing by 255.0 keeps the fraction (142 gives about 0.557); an integer division would turn
    // every component below 255 into 0.
    return QColor::fromRgbF(float(r / 255.0), float(g / 255.0), float(b / 255.0));
}

QList<TileSwatch> makePalette()
{
    struct Row {
        const char *key;
        int fr, fg, fb, br, bg, bb;
        bool light;
    };
    // The position is the slot number: azure is 0, nearBlack 13. Tiles refer to slots by number,
    // so reordering rows recolours them. The row count must equal paletteSize, because
    // normalizedSlot reduces by that constant and slotColors indexes the list with the result.
    static constexpr Row rows[] = {
        {"tile.color.azure", 142, 205, 251, 74, 140, 192, false},
        {"tile.color.blue", 63, 132, 245, 33, 82, 168, false},
        {"tile.color.lavender", 205, 184, 247, 138, 114, 188, false},
        {"tile.color.violet", 164, 107, 242, 106, 56, 176, false},
        {"tile.color.pink", 242, 90, 154, 176, 42, 100, false},
        {"tile.color.coral", 245, 106, 74, 176, 58, 34, false},
        {"tile.color.peach", 249, 194, 156, 184, 131, 92, false},
        {"tile.color.orange", 245, 154, 30, 174, 100, 8, false},
        {"tile.color.yellow", 240, 208, 74, 168, 144, 34, false},
        {"tile.color.mint", 61, 219, 160, 30, 144, 100, false},
        {"tile.color.green", 74, 210, 74, 36, 144, 36, false},
        {"tile.color.turquoise", 58, 212, 232, 26, 144, 160, false},
        {"tile.color.white", 232, 232, 236, 168, 168, 174, false},
        {"tile.color.nearBlack", 28, 28, 30, 99, 99, 102, true},
    };
    QList<TileSwatch> swatches;
    swatches.reserve(paletteSize);
    for (const Row &row : rows) {
        swatches.append(TileSwatch{rgb255(row.fr, row.fg, row.fb), rgb255(row.br, row.bg, row.bb),
                                   QString::fromLatin1(row.key), row.light});
    }
    return swatches;
}

QColor rgbF(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

} // namespace

const QList<TileSwatch> &palette()
{
    static const QList<TileSwatch> swatches = makePalette();
    return swatches;
}

int paletteSlotForNameKey(const QString &nameKey)
{
    const auto &swatches = palette();
    for (int i = 0; i < swatches.size(); ++i) {
        if (swatches[i].nameKey == nameKey)
            return i;
    }
    return -1;
}

const QColor &lightInk()
{
    static const QColor ink = rgbF(0.96, 0.96, 0.97);
    return ink;
}

const QColor &darkInk()
{
    static const QColor ink = rgbF(0.12, 0.12, 0.14);
    return ink;
}

// The identifier wins; the name counts only when the identifier is missing or empty. The prefix
// keeps names apart from identifiers and from the fallback: an application called "unknown" gets
// "name:unknown".
QString appKey(const std::optional<QString> &bundleIdentifier, const std::optional<QString> &appName)
{
    if (bundleIdentifier && !bundleIdentifier->isEmpty())
        return *bundleIdentifier;
    if (appName && !appName->isEmpty())
        return QStringLiteral("name:") + *appName;
    return QStringLiteral("unknown");
}

QString appKey(const Tile &tile)
{
    return appKey(tile.sourceBundleIdentifier, tile.sourceAppName);
}

QString appKey(const std::optional<RunningApplication> &app)
{
    if (!app)
        return appKey(std::nullopt, std::nullopt);
    return appKey(app->bundleIdentifier, app->localizedName);
}

namespace {
bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}
} // namespace

QString trimmedWhitespaceAndNewlines(const QString &text)
{
    return text.trimmed();
}

namespace {
// A character before which a text can be cut for normalising: a starter that does not
// decompose, or a Hangul syllable (whose decomposition starts with one). Canonical reordering
// never moves anything across it, so both sides normalise on their own.
bool normalizesApart(char32_t c)
{
    // "é" (U+00E9) fails because it decomposes, the combining acute U+0301 because its combining
    // class is not 0. The ASCII test only spares common text the table lookups.
    return c < 0x80 || (c >= 0xAC00 && c <= 0xD7A3) ||
           (QChar::combiningClass(c) == 0 && QChar::decompositionTag(c) == QChar::NoDecomposition);
}
} // namespace

QString textPreview(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // at(limit - 1) below needs a limit of at least 1.
    if (limit <= 0)
        return {};
    // If the last kept unit is the first half of a surrogate pair, the cut moves one unit back:
    // "ab" plus an emoji plus more text, with limit 3, gives "ab…". The ellipsis comes on top of
    // the limit, so "abcdef" with limit 3 becomes "abc…".
    const qsizetype cut = text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
    return text.left(cut) + QChar(0x2026);
}

QString decomposedText(QStringView text)
{
    // Normalised in pieces of a few thousand units, each cut before a character that
    // normalises apart.
    constexpr qsizetype piece = 4096;
    if (text.size() <= piece)
        return text.toString().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype to = std::min(text.size(), from + piece);
        // Moves the cut on from 4096 units to the next character that may start a piece; without
        // one, the piece runs to the end of the text. Cutting inside a run of combining marks
        // would order the marks of each side separately and give a different result from
        // normalising the whole.
        while (to < text.size()) {
            char32_t c = text[to].unicode();
            if (QChar::isHighSurrogate(c) && to + 1 < text.size() && text[to + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(text[to], text[to + 1]);
            // A low surrogate is never a cut point, as that would split its pair.
            if (!QChar::isLowSurrogate(c) && normalizesApart(c))
                break;
            ++to;
        }
        out += text.sliced(from, to - from).toString().normalized(QString::NormalizationForm_D);
        from = to;
    }
    return out;
}

QSize pngPixelSize(QByteArrayView head)
{
    // Signature, then the IHDR chunk: length 13, type, big-endian width and height.
    static constexpr char start[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
    // The size is tested first because the reads below go up to byte 23. The length 16 is given
    // explicitly since the signature contains zero bytes.
    if (head.size() < pngHeaderBytes || head.first(16) != QByteArrayView(start, 16))
        return QSize();
    const auto number = [&](qsizetype at) {
        quint32 value = 0;
        // The cast to quint8 stops a byte of 0x80 or more from being sign-extended over the higher
        // bits. The bytes 00 00 02 80 give 2 * 256 + 128 = 640.
        for (qsizetype i = at; i < at + 4; ++i)
            value = value << 8 | quint8(head[i]);
        return value;
    };
    const quint32 width = number(16);
    const quint32 height = number(20);
    // PNG limits both to 2^31 - 1; zero is not allowed.
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        return QSize();
    return QSize(int(width), int(height));
}

bool sameContent(const TileContent &existing, const TileContent &newContent,
                 const std::function<std::optional<QByteArray>()> &existingImageBytes)
{
    // The same words as plain and as rich text are different contents. Equal kinds also guarantee
    // that the pointers dereferenced below are not null.
    if (existing.kind() != newContent.kind())
        return false;
    switch (existing.kind()) {
    case TileContent::Kind::Plain: {
        // Canonically equivalent texts are equal: compare one normal form of each.
        const QString a = trimmedWhitespaceAndNewlines(existing.asPlain()->text);
        const QString b = trimmedWhitespaceAndNewlines(newContent.asPlain()->text);
        if (a == b)
            return true;
        // ASCII text is already in every normal form, so two unequal ASCII texts stay unequal;
        // skipping the normalisation keeps a capture cheap next to long texts on the board.
        if (isAscii(a) && isAscii(b))
            return false;
        return decomposedText(a) == decomposedText(b);
    }
    case TileContent::Kind::Rich:
        // Only the document bytes count, so equal words with other formatting are not a duplicate.
        return existing.asRich()->data == newContent.asRich()->data;
    case TileContent::Kind::Image: {
        const ImageContent &a = *existing.asImage();
        const ImageContent &b = *newContent.asImage();
        // Both values are held in memory, so most differing images are told apart without reading
        // a file.
        if (a.byteCount != b.byteCount || a.pixelSize != b.pixelSize)
            return false;
        if (a.holdsBytes() && b.holdsBytes())
            return a.data == b.data;
        // Here at least one side lacks its bytes. Only the existing image has a reader for them,
        // so a new image without bytes never matches.
        if (!b.holdsBytes() || !existingImageBytes)
            return false;
        const std::optional<QByteArray> bytes = existingImageBytes();
        return bytes && *bytes == b.data;
    }
    case TileContent::Kind::Files:
        // The order of the paths matters, while bookmarks are ignored.
        return existing.asFiles()->paths == newContent.asFiles()->paths;
    }
    return false;
}

// The luminance weights are applied to the components as they are. Below 0.28 the border is
// lighter than the fill and the ink light; otherwise the border is 62 % of the fill and the ink
// dark. Pure blue has 0.0722, so its border is (0.28, 0.28, 1); pure green has 0.7152 and gets (0,
// 0.62, 0).
TileColors customTileColors(const TileColor &c)
{
    const double luminance = 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
    TileColors colors;
    colors.fill = rgbF(c.red, c.green, c.blue);
    if (luminance < 0.28) {
        colors.border = rgbF(std::min(1.0, c.red + 0.28), std::min(1.0, c.green + 0.28), std::min(1.0, c.blue + 0.28));
        colors.ink = lightInk();
    } else {
        colors.border = rgbF(0.62 * c.red, 0.62 * c.green, 0.62 * c.blue);
        colors.ink = darkInk();
    }
    return colors;
}

int normalizedSlot(qint64 slot)
{
    // The C++ remainder keeps the sign, hence the second step: -1 gives -1, then 13; 15 gives 1,
    // then 15, then 1.
    return static_cast<int>(((slot % paletteSize) + paletteSize) % paletteSize);
}

TileColors slotColors(qint64 slot)
{
    const TileSwatch &swatch = palette()[normalizedSlot(slot)];
    return TileColors{swatch.fill, swatch.border, swatch.usesLightText ? lightInk() : darkInk()};
}

// An assigned slot wins over the position in colorOrder, which wraps: index 14 shares slot 0 with
// index 0. An unknown key gets 0. A negative assigned slot stays negative here, and slotColors
// brings it into range: -3 becomes 11.
qint64 appColorSlot(const QString &key, const QHash<QString, qint64> &appColorSlots, const QStringList &colorOrder)
{
    const auto it = appColorSlots.constFind(key);
    if (it != appColorSlots.constEnd())
        return *it % paletteSize;
    const qsizetype index = colorOrder.indexOf(key);
    if (index >= 0)
        return index % paletteSize;
    return 0;
}

TileColors tileColors(const Tile &tile, const QHash<QString, qint64> &appColorSlots, const QStringList &colorOrder)
{
    if (tile.customColor)
        return customTileColors(*tile.customColor);
    const qint64 slot = tile.colorSlot ? *tile.colorSlot : appColorSlot(appKey(tile), appColorSlots, colorOrder);
    return slotColors(slot);
}

} // namespace tesserine
