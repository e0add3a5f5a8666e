// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/capture/ContentCapture.h"

#include "board/BoardLogging.h"
#include "board/capture/PasteboardSnapshot.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardPreferences.h"
#include "platform/Pasteboard.h"
#include "platform/PngCheck.h"
#include "platform/richtext/RichText.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPdfDocument>
#include <QtMath>

#include <cmath>
#include <limits>

namespace tesserine {

namespace {

// Decoding a 50-million-pixel image needs more than Qt's default allocation limit (256 MB):
// 8 bytes a pixel for 16-bit images, and an over-limit image must still decode to be redrawn.
constexpr int imageAllocationLimitMB = 1024;

void raiseAllocationLimit()
{
    static const bool raised = [] {
        if (QImageReader::allocationLimit() < imageAllocationLimitMB)
            QImageReader::setAllocationLimit(imageAllocationLimitMB);
        return true;
    }();
    (void)raised;
}

// "Larger than 1 × 1 point": both sides, in device-independent pixels.
bool isLargerThanOnePoint(QSizeF size)
{
    return size.width() > 1 && size.height() > 1;
}

// Image flavours found undecodable, with the change they came with. A copy capture cannot use
// stays on the pasteboard and is read again on every poll: decoding it, and Qt's warning about
// it, once per change is enough.
struct UndecodableImage {
    const Pasteboard *pasteboard; // compared, never used
    qint64 changeCount;
    QString type;
    QByteArray bytes;
};

// Capture runs on its worker thread, and tests read pasteboards on the main thread.
QMutex &undecodableImagesMutex()
{
    static QMutex mutex;
    return mutex;
}

QList<UndecodableImage> &undecodableImages()
{
    static QList<UndecodableImage> images;
    return images;
}

// A snapshot stands for the pasteboard it was taken of: each poll takes a new one.
bool isKnownUndecodable(const Pasteboard &pasteboard, const QString &type, const QByteArray &bytes)
{
    const Pasteboard *identity = pasteboardIdentity(pasteboard);
    const qint64 count = pasteboard.changeCount();
    QMutexLocker lock(&undecodableImagesMutex());
    const QList<UndecodableImage> &images = undecodableImages();
    return std::any_of(images.begin(), images.end(), [&](const UndecodableImage &image) {
        return image.pasteboard == identity && image.changeCount == count && image.type == type && image.bytes == bytes;
    });
}

void rememberUndecodable(const Pasteboard &pasteboard, const QString &type, const QByteArray &bytes)
{
    const Pasteboard *identity = pasteboardIdentity(pasteboard);
    const qint64 count = pasteboard.changeCount();
    QMutexLocker lock(&undecodableImagesMutex());
    QList<UndecodableImage> &images = undecodableImages();
    images.removeIf([&](const UndecodableImage &image) {
        return image.pasteboard != identity || image.changeCount != count || image.type == type;
    });
    images.append(UndecodableImage{identity, count, type, bytes});
}

// Whether the whole PNG decodes, as a tile will need it to: the header alone says nothing of a
// file cut short. The structural check was made as the bytes arrived where the pasteboard did
// so, else it is made now; what it cannot settle is decoded into a thumbnail, so no full-size
// image is made.
bool pngDecodes(const Pasteboard &pasteboard, const QString &type, const QByteArray &data, QSize size)
{
    const std::optional<PngVerdict> checked = pasteboard.arrivalPngCheck(type, data);
    if (const PngVerdict check = checked ? *checked : checkPngStructure(data); check != PngVerdict::undecided)
        return check == PngVerdict::whole;
    raiseAllocationLimit();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setScaledSize(QSize(std::min(size.width(), 16), std::min(size.height(), 16)));
    return !reader.read().isNull();
}

std::optional<TileContent> readRich(const Pasteboard &pasteboard, const QString &type, RichFormat format,
                                    bool acceptsHugeCopies)
{
    const std::optional<QByteArray> data = pasteboard.dataForType(type);
    if (!data)
        return std::nullopt;
    if (!acceptsHugeCopies && data->size() > hugeCopyByteLimit) {
        qCDebug(lcCapture) << "skipping" << type << "of" << data->size() << "bytes: over the size limit";
        return std::nullopt;
    }
    // Only the plain rendering is kept; building the document would cost several times the parse.
    std::optional<QString> plain = readRichPlainText(*data, format == RichFormat::Rtfd);
    if (!plain || trimmedWhitespaceAndNewlines(*plain).isEmpty()) {
        qCDebug(lcCapture) << "skipping" << type << "of" << data->size()
                           << "bytes:" << (plain ? "no text" : "unreadable");
        return std::nullopt;
    }
    return TileContent::rich(*data, std::move(*plain), format);
}

} // namespace

TransferLimits captureTransferLimits(bool acceptsHugeCopies)
{
    if (acceptsHugeCopies)
        return {hugeCopyTransferLimit, hugeCopyTransferLimit, std::numeric_limits<qint64>::max()};
    return {hugeCopyByteLimit, defaultPictureTransferLimit, hugeImagePixelLimit};
}

const QSet<QString> &ignoredPasteboardTypes()
{
    static const QSet<QString> types = {PasteboardType::concealed, PasteboardType::transient,
                                        PasteboardType::autoGenerated, PasteboardType::onePassword};
    return types;
}

bool carriesIgnoredType(const Pasteboard &pasteboard)
{
    const QStringList types = pasteboard.types();
    return std::any_of(types.begin(), types.end(),
                       [](const QString &type) { return ignoredPasteboardTypes().contains(type); });
}

bool isRejectedCopy(const BoardModel &model, const Pasteboard &pasteboard,
                    const std::optional<RunningApplication> &source)
{
    if (const QString key = appKey(source); model.excludedAppKeys().contains(key)) {
        qCDebug(lcCapture) << "copy refused: its application" << key << "is excluded";
        return true;
    }
    if (!carriesIgnoredType(pasteboard))
        return false;
    qCDebug(lcCapture) << "copy refused: it carries a concealed, transient, generated or password-manager marker";
    return true;
}

std::optional<TileContent> readPasteboardContent(const Pasteboard &pasteboard, bool acceptsHugeCopies)
{
    if (std::optional<TileContent> files = readFileList(pasteboard)) {
        // A copy that carries both file URLs and image data becomes an image tile.
        if (std::optional<TileContent> image = readImageContent(pasteboard, acceptsHugeCopies))
            return image;
        return files;
    }
    if (auto rich = readRich(pasteboard, PasteboardType::rtfd, RichFormat::Rtfd, acceptsHugeCopies))
        return rich;
    if (auto rich = readRich(pasteboard, PasteboardType::rtf, RichFormat::Rtf, acceptsHugeCopies))
        return rich;
    if (std::optional<QByteArray> png = imageData(pasteboard, PasteboardType::png, acceptsHugeCopies))
        return TileContent::image(std::move(*png));
    if (std::optional<QString> text = pasteboard.stringForType(PasteboardType::string)) {
        const qsizetype bytes = acceptsHugeCopies ? 0 : text->toUtf8().size();
        const bool fits = acceptsHugeCopies || bytes <= hugeCopyByteLimit;
        if (fits && !trimmedWhitespaceAndNewlines(*text).isEmpty())
            return TileContent::plain(std::move(*text));
        if (!fits)
            qCDebug(lcCapture) << "skipping text of" << bytes << "bytes: over the size limit";
    }
    if (std::optional<QByteArray> tiff = imageData(pasteboard, PasteboardType::tiff, acceptsHugeCopies))
        return TileContent::image(std::move(*tiff));
    if (std::optional<QByteArray> pdf = pasteboard.dataForType(PasteboardType::pdf)) {
        if (std::optional<QImage> page = loadPdfImage(*pdf)) {
            if (std::optional<QByteArray> png = pngData(*page, acceptsHugeCopies))
                return TileContent::image(std::move(*png));
        }
    }
    if (pasteboard.canReadImages()) {
        const QList<QImage> images = pasteboard.readImages();
        if (!images.isEmpty() && isLargerThanOnePoint(images.first().deviceIndependentSize())) {
            if (std::optional<QByteArray> png = pngData(images.first(), acceptsHugeCopies))
                return TileContent::image(std::move(*png));
        }
    }
    return std::nullopt;
}

std::optional<TileContent> readPasteboardContent(const Pasteboard &pasteboard, const BoardPreferences &preferences)
{
    return readPasteboardContent(pasteboard, preferences.acceptsHugeCopies());
}

std::optional<TileContent> readFileList(const Pasteboard &pasteboard)
{
    const QList<PasteboardItem> items = pasteboard.pasteboardItems();
    const bool offersFiles = std::any_of(items.begin(), items.end(), [](const PasteboardItem &item) {
        return item.types.contains(PasteboardType::fileURL);
    });
    if (!offersFiles)
        return std::nullopt;
    QStringList paths;
    QList<QByteArray> bookmarks;
    for (const QUrl &url : pasteboard.readURLs()) {
        if (!url.isLocalFile())
            continue;
        paths.append(url.toLocalFile());
        // No security-scoped bookmarks exist here; the path is what resolves the file later.
        bookmarks.append(QByteArray());
    }
    if (paths.isEmpty())
        return std::nullopt;
    return TileContent::files(std::move(paths), std::move(bookmarks));
}

std::optional<TileContent> readImageContent(const Pasteboard &pasteboard, bool acceptsHugeCopies)
{
    if (std::optional<QByteArray> png = imageData(pasteboard, PasteboardType::png, acceptsHugeCopies))
        return TileContent::image(std::move(*png));
    if (std::optional<QByteArray> tiff = imageData(pasteboard, PasteboardType::tiff, acceptsHugeCopies))
        return TileContent::image(std::move(*tiff));
    if (std::optional<QByteArray> pdf = pasteboard.dataForType(PasteboardType::pdf)) {
        if (std::optional<QImage> page = loadPdfImage(*pdf)) {
            if (std::optional<QByteArray> png = pngData(*page, acceptsHugeCopies))
                return TileContent::image(std::move(*png));
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> imageData(const Pasteboard &pasteboard, const QString &type, bool acceptsHugeCopies)
{
    const std::optional<QByteArray> data = pasteboard.dataForType(type);
    if (!data || data->isEmpty())
        return std::nullopt;
    if (isKnownUndecodable(pasteboard, type, *data))
        return std::nullopt;
    if (type == PasteboardType::png) {
        // A PNG within the limits is kept as copied; its size comes from the header, so the
        // pixels are never decoded into a full image on this path.
        const QSize size = encodedImageSize(*data, "png");
        if (!size.isValid() || !isLargerThanOnePoint(size)) {
            qCDebug(lcCapture) << "skipping" << type << "of" << data->size()
                               << "bytes:" << (size.isValid() ? "one point or smaller" : "unreadable image");
            if (!size.isValid())
                rememberUndecodable(pasteboard, type, *data);
            return std::nullopt;
        }
        const bool bytesFit = acceptsHugeCopies || data->size() <= hugeCopyByteLimit;
        const bool pixelsFit = acceptsHugeCopies || qint64(size.width()) * size.height() <= hugeImagePixelLimit;
        if (bytesFit && pixelsFit) {
            if (pngDecodes(pasteboard, type, *data, size))
                return data;
            qCDebug(lcCapture) << "skipping" << type << size << "of" << data->size()
                               << "bytes: unreadable image (cut short or damaged)";
            rememberUndecodable(pasteboard, type, *data);
            return std::nullopt;
        }
        qCDebug(lcCapture) << type << size << "of" << data->size() << "bytes is over the size limit: redrawn smaller";
    }
    const std::optional<QImage> image = loadImage(*data);
    if (!image || !isLargerThanOnePoint(image->deviceIndependentSize())) {
        qCDebug(lcCapture) << "skipping" << type << "of" << data->size()
                           << "bytes:" << (image ? "one point or smaller" : "unreadable image");
        if (!image)
            rememberUndecodable(pasteboard, type, *data);
        return std::nullopt;
    }
    std::optional<QByteArray> png = pngData(*image, acceptsHugeCopies);
    if (!png)
        qCDebug(lcCapture) << "skipping" << type << image->size() << ": cannot be made to fit the size limit";
    return png;
}

std::optional<QByteArray> pngData(const QImage &image, bool acceptsHugeCopies)
{
    if (acceptsHugeCopies)
        return encodePNG(image);
    if (pixelCount(image) <= hugeImagePixelLimit) {
        std::optional<QByteArray> png = encodePNG(image);
        if (png && png->size() <= hugeCopyByteLimit)
            return png;
    }
    return renderPNG(image, acceptsHugeCopies);
}

std::optional<QByteArray> renderPNG(const QImage &image, bool acceptsHugeCopies)
{
    return renderPNG(image, acceptsHugeCopies, hugeCopyByteLimit, hugeImagePixelLimit);
}

std::optional<QByteArray> renderPNG(const QImage &image, bool acceptsHugeCopies, qint64 byteLimit, qint64 pixelLimit)
{
    if (image.isNull())
        return std::nullopt;
    const QSize largest = largestPixelSize(image);
    qint64 w = largest.width();
    qint64 h = largest.height();
    if (!acceptsHugeCopies && w * h > pixelLimit) {
        const double s = std::sqrt(double(pixelLimit) / double(w * h));
        w = std::max<qint64>(1, qint64(std::floor(double(w) * s)));
        h = std::max<qint64>(1, qint64(std::floor(double(h) * s)));
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Qt's smooth scaling averages the covered source pixels, as drawing into the smaller
        // bitmap does, and is several times faster than a painter on images this size.
        QImage canvas = QSize(int(w), int(h)) == image.size()
                            ? image
                            : image.scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (canvas.isNull())
            break;
        // 8 bits a sample. An opaque image keeps no alpha channel: every pixel would be opaque
        // anyway, and the PNG is smaller and much faster to write.
        const QImage::Format format = canvas.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        if (canvas.format() != format && canvas.format() != QImage::Format_ARGB32_Premultiplied)
            canvas = canvas.convertToFormat(format);
        if (canvas.isNull())
            break;
        const std::optional<QByteArray> png = encodePNG(canvas);
        if (!png)
            break;
        if (acceptsHugeCopies || png->size() <= byteLimit)
            return png;
        if (w == 1 && h == 1)
            break;
        w = std::max<qint64>(1, w / 2);
        h = std::max<qint64>(1, h / 2);
    }
    return std::nullopt;
}

QSize largestPixelSize(const QImage &image)
{
    // A QImage is a single representation whose pixels are its own.
    if (image.width() > 1 && image.height() > 1)
        return image.size();
    const QSizeF points = image.deviceIndependentSize();
    return QSize(std::max(1, int(std::floor(points.width()))), std::max(1, int(std::floor(points.height()))));
}

qint64 pixelCount(const QImage &image)
{
    const qint64 pixels = qint64(image.width()) * image.height();
    if (!image.isNull() && pixels > 1)
        return pixels;
    const QSizeF points = image.deviceIndependentSize();
    return std::max<qint64>(1, qint64(std::floor(points.width() * points.height())));
}

std::optional<QImage> loadImage(const QByteArray &data)
{
    raiseAllocationLimit();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Orientation is part of how the copying program showed the image.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QImage> loadPdfImage(const QByteArray &data)
{
    // QtPdf leaks on every document it fails to parse; keep what is plainly not a whole PDF
    // (no header, or cut off before its end marker) away from it.
    if (!data.left(1024).contains("%PDF-") || !data.right(1024).contains("%%EOF"))
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return std::nullopt;
    // One pixel per point, as the page's own size.
    const QSizeF points = document.pagePointSize(0);
    const QSize size(qCeil(points.width()), qCeil(points.height()));
    if (size.isEmpty() || qint64(size.width()) * size.height() > qint64(imageAllocationLimitMB) * 1024 * 256)
        return std::nullopt;
    const QImage render = document.render(0, size);
    if (render.isNull())
        return std::nullopt;
    // Pages render transparent where nothing is drawn; paper is white.
    QImage page(render.size(), QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.drawImage(0, 0, render);
    }
    return page;
}

QSize encodedImageSize(const QByteArray &data, const QByteArray &format)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    if (!reader.canRead())
        return {};
    return reader.size();
}

std::optional<QByteArray> encodePNG(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Capture must not keep a copy waiting long: Qt's default PNG effort takes ~11 s for a 4K photo, this
    // level (zlib 2) under 2 s at a similar size. 90 and above would store uncompressed.
    writer.setQuality(70);
    if (!writer.write(image))
        return std::nullopt;
    return png;
}

} // namespace tesserine
