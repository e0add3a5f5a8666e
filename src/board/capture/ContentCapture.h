// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/Tile.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QString>
#include <optional>

namespace tesserine {

class BoardModel;
class BoardPreferences;

// Without huge copies: the largest document, text or PNG kept, and the largest image kept at
// its own size.
inline constexpr qint64 hugeCopyByteLimit = 25 * 1024 * 1024;
inline constexpr qint64 hugeImagePixelLimit = defaultKeptPngPixels;
// With huge copies: no flavour bigger than this is fetched at all.
inline constexpr qint64 hugeCopyTransferLimit = qint64(1) << 30;
static_assert(hugeCopyByteLimit == defaultTransferLimit, "pasteboards fetch what capture keeps by default");

// The most bytes of one pasteboard flavour capture can use with or without huge copies: the
// pasteboard need fetch no more (a bigger flavour is dropped as too large). Without huge copies a
// document or text over the byte limit is never kept, while a picture over it is still redrawn
// smaller, so pictures are fetched up to a larger bound that keeps a hostile owner in check.
TransferLimits captureTransferLimits(bool acceptsHugeCopies);

// Marker types of copies that must never be kept (passwords, transient or generated data).
const QSet<QString> &ignoredPasteboardTypes();
// True when any offered type is one of the ignored markers.
bool carriesIgnoredType(const Pasteboard &pasteboard);
// The watcher's test before reading: the source application is excluded, or the copy is marked.
bool isRejectedCopy(const BoardModel &model, const Pasteboard &pasteboard,
                    const std::optional<RunningApplication> &source);

// The pasteboard as one tile content, richest representation first; none while nothing usable
// is there (yet).
std::optional<TileContent> readPasteboardContent(const Pasteboard &pasteboard, bool acceptsHugeCopies);
std::optional<TileContent> readPasteboardContent(const Pasteboard &pasteboard, const BoardPreferences &preferences);

// The file URLs of the first item that offers any, as a files content. Bookmarks are empty on
// Linux: files resolve by path.
std::optional<TileContent> readFileList(const Pasteboard &pasteboard);
// PNG, else TIFF, else the first page of a PDF, as an image content.
std::optional<TileContent> readImageContent(const Pasteboard &pasteboard, bool acceptsHugeCopies);
// PNG bytes for the image offered under type: a PNG within the limits byte for byte once it has
// been found to decode in full, anything else re-encoded within the limits. Bytes that do not
// decode are tried once per pasteboard change.
std::optional<QByteArray> imageData(const Pasteboard &pasteboard, const QString &type, bool acceptsHugeCopies);
// The image as PNG within the limits, redrawn smaller when it breaks them.
std::optional<QByteArray> pngData(const QImage &image, bool acceptsHugeCopies);
// Redraws the image at most 8 times, halving each time, until its PNG fits the byte limit.
std::optional<QByteArray> renderPNG(const QImage &image, bool acceptsHugeCopies);
// The same with explicit limits (the ones above in production).
std::optional<QByteArray> renderPNG(const QImage &image, bool acceptsHugeCopies, qint64 byteLimit, qint64 pixelLimit);
QSize largestPixelSize(const QImage &image);
qint64 pixelCount(const QImage &image);

// Decoders used by capture. loadImage decodes any format Qt reads, with an allocation limit
// that fits the pixel limit; loadPdfImage renders the first page of a PDF on white.
std::optional<QImage> loadImage(const QByteArray &data);
std::optional<QImage> loadPdfImage(const QByteArray &data);
// Width and height of encoded image data read from its header only; invalid when unreadable.
QSize encodedImageSize(const QByteArray &data, const QByteArray &format = {});
// The plain PNG encoding of an image; none when encoding fails.
std::optional<QByteArray> encodePNG(const QImage &image);

} // namespace tesserine
