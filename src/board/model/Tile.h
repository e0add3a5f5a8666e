// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/Date.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtCore/qobjectdefs.h>
#include <functional>
#include <optional>
#include <variant>

namespace tesserine {

struct RunningApplication;

// What was copied. Exactly one of the four kinds.
struct PlainContent {
    QString text; // as copied, not trimmed
    bool operator==(const PlainContent &) const = default;
};
struct RichContent {
    Q_GADGET

public:
    // The enums the views read are capitalised: QML reaches enum values by capital names only.
    enum class Format { Rtf, Rtfd };
    Q_ENUM(Format)

    QByteArray data; // the RTF or RTFD document as it was on the pasteboard
    QString plain;   // the document's plain rendering (attachments as U+FFFC)
    Format format = Format::Rtf;
    bool operator==(const RichContent &) const = default;
};
using RichFormat = RichContent::Format;
// The stored name, which is also the data file's extension: "rtf" or "rtfd".
QString richFormatRawValue(RichFormat format);
std::optional<RichFormat> richFormatFromRawValue(const QString &raw);

// A PNG. Its bytes are held only until the tile's data file (blobs/<ID>.png) is written: the
// model then keeps what finds and compares them, and users of the bytes read the file (see
// imageBytes in BoardStorage.h).
struct ImageContent {
    QByteArray data; // the PNG while it is captured; empty once the data file holds it
    qint64 byteCount = 0;
    QSize pixelSize; // from the PNG header; invalid when it has none
    bool holdsBytes() const { return !data.isEmpty() || byteCount == 0; }
    // Bytes are compared only when both sides hold them; a tile's data file never changes.
    bool operator==(const ImageContent &other) const
    {
        return byteCount == other.byteCount && pixelSize == other.pixelSize &&
               (data.isEmpty() || other.data.isEmpty() || data == other.data);
    }
    // The same image with its bytes left to the data file.
    ImageContent onDisk() const { return ImageContent{QByteArray(), byteCount, pixelSize}; }
};
// The pixel size a PNG's header announces; invalid when head is not the start of a PNG.
QSize pngPixelSize(QByteArrayView head);
inline constexpr qsizetype pngHeaderBytes = 24;
struct FilesContent {
    QStringList paths;
    QList<QByteArray> bookmarks; // position by position; empty when none could be made
    bool operator==(const FilesContent &) const = default;
};

class TileContent {
    Q_GADGET

public:
    enum class Kind { Plain, Rich, Image, Files };
    Q_ENUM(Kind)

    TileContent() : m_value(PlainContent{}) {}
    TileContent(PlainContent c) : m_value(std::move(c)) {}
    TileContent(RichContent c) : m_value(std::move(c)) {}
    TileContent(ImageContent c) : m_value(std::move(c)) {}
    TileContent(FilesContent c) : m_value(std::move(c)) {}

    static TileContent plain(QString text) { return PlainContent{std::move(text)}; }
    static TileContent rich(QByteArray data, QString plain, RichFormat format)
    {
        return RichContent{std::move(data), std::move(plain), format};
    }
    // An image holding its bytes, as a capture makes it.
    static TileContent image(QByteArray png)
    {
        const qint64 count = png.size();
        const QSize size = pngPixelSize(png);
        return ImageContent{std::move(png), count, size};
    }
    static TileContent files(QStringList paths, QList<QByteArray> bookmarks)
    {
        return FilesContent{std::move(paths), std::move(bookmarks)};
    }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool isPlain() const { return kind() == Kind::Plain; }
    bool isRich() const { return kind() == Kind::Rich; }
    bool isImage() const { return kind() == Kind::Image; }
    bool isFiles() const { return kind() == Kind::Files; }

    // Null when the content is of another kind.
    const PlainContent *asPlain() const { return std::get_if<PlainContent>(&m_value); }
    const RichContent *asRich() const { return std::get_if<RichContent>(&m_value); }
    const ImageContent *asImage() const { return std::get_if<ImageContent>(&m_value); }
    const FilesContent *asFiles() const { return std::get_if<FilesContent>(&m_value); }

    // Structural equality (every payload field); for the duplicate rule use sameContent.
    bool operator==(const TileContent &) const = default;

private:
    std::variant<PlainContent, RichContent, ImageContent, FilesContent> m_value;
};

// A custom colour, sRGB components 0...1; alpha is always 1.
struct TileColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const TileColor &) const = default;
    QColor toQColor() const { return QColor::fromRgbF(float(red), float(green), float(blue)); }
};

enum class TileSize { small, medium, large };
QString tileSizeRawValue(TileSize size);
std::optional<TileSize> tileSizeFromRawValue(const QString &raw);
inline constexpr TileSize allTileSizes[] = {TileSize::small, TileSize::medium, TileSize::large};

struct TileSwatch {
    QColor fill;
    QColor border;
    QString nameKey;
    bool usesLightText = false;
};

// The 14 palette entries, in slot order.
const QList<TileSwatch> &palette();
inline constexpr int paletteSize = 14;
// Slot of the swatch with that name key, or -1.
int paletteSlotForNameKey(const QString &nameKey);

const QColor &lightInk();
const QColor &darkInk();

// One board or archive entry; a value type.
struct Tile {
    QUuid id;
    Date createdAt;
    double centerX = 0.5;
    double centerY = 0.5;
    qint64 zRank = 0;
    std::optional<QString> sourceAppName;
    std::optional<QString> sourceBundleIdentifier;
    std::optional<qint64> colorSlot;
    std::optional<TileColor> customColor;
    bool pinned = false;
    std::optional<double> width;
    std::optional<double> height;
    TileContent content;

    bool operator==(const Tile &) const = default;
};

struct TileColors {
    QColor fill;
    QColor border;
    QColor ink;
};

// The key that groups tiles by source application.
QString appKey(const std::optional<QString> &bundleIdentifier, const std::optional<QString> &appName);
QString appKey(const Tile &tile);
QString appKey(const std::optional<RunningApplication> &app);

// The duplicate rule: is newContent a copy of existing? An existing image whose bytes are on disk
// is read through existingImageBytes when sizes match; without it, or when it cannot be read, it
// counts as another image.
bool sameContent(const TileContent &existing, const TileContent &newContent,
                 const std::function<std::optional<QByteArray>()> &existingImageBytes = {});

// Whitespace-and-newline trimming as the duplicate and emptiness rules use it.
QString trimmedWhitespaceAndNewlines(const QString &text);
// What a view shows of a text: at most limit units, cut short with "…" (never inside a surrogate
// pair). Laying out a copied log of megabytes takes seconds; a card shows a few hundred lines.
QString textPreview(const QString &text, qsizetype limit);
// The canonical decomposition (NFD) of text. Unlike QString::normalized, which shifts the rest of
// the text for every decomposed character, it stays linear on texts of megabytes.
QString decomposedText(QStringView text);

TileColors customTileColors(const TileColor &color);
// Fill, border and ink for a palette slot (any integer; reduced to 0...13).
TileColors slotColors(qint64 slot);
int normalizedSlot(qint64 slot);

qint64 appColorSlot(const QString &appKey, const QHash<QString, qint64> &appColorSlots, const QStringList &colorOrder);
TileColors tileColors(const Tile &tile, const QHash<QString, qint64> &appColorSlots, const QStringList &colorOrder);

} // namespace tesserine
