// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/capture/CopyBack.h"

#include "board/BoardLogging.h"
#include "board/capture/PasteboardWatcher.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/BoardPreferences.h"
#include "board/storage/BoardStorage.h"
#include "platform/MainScheduler.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPointer>

namespace tesserine {

namespace {

std::function<void()> &promptHook()
{
    static std::function<void()> hook;
    return hook;
}

// Bookmarks cannot be made on this platform, so none resolves; a stored one (from an older or
// foreign document) falls back to its path like an empty one.
std::optional<QUrl> resolveBookmark(const QByteArray &bookmark)
{
    Q_UNUSED(bookmark);
    return std::nullopt;
}

std::optional<QByteArray> tiffFromPNG(const QByteArray &png)
{
    const QImage image = QImage::fromData(png);
    if (image.isNull()) {
        qCWarning(lcCapture) << "copy back: no TIFF for a program that asked, the tile's PNG of" << png.size()
                             << "bytes cannot be decoded";
        return std::nullopt;
    }
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    if (!writer.write(image) || tiff.isEmpty()) {
        qCWarning(lcCapture) << "copy back: cannot encode TIFF:" << writer.errorString();
        return std::nullopt;
    }
    return tiff;
}

// The flavours the clipboard refused, for the log. An image's bytes are read from its data file in
// directory when a program asks for them.
QStringList writeContent(Pasteboard &pasteboard, const QString &directory, const QUuid &id, const TileContent &content,
                         bool copiesPlainText)
{
    QStringList refused;
    const auto check = [&refused](bool written, const QString &type) {
        if (!written)
            refused.append(type);
    };
    switch (content.kind()) {
    case TileContent::Kind::Plain:
        check(pasteboard.setString(content.asPlain()->text, PasteboardType::string), PasteboardType::string);
        break;
    case TileContent::Kind::Rich: {
        const RichContent &rich = *content.asRich();
        if (!copiesPlainText) {
            const QString &type = rich.format == RichFormat::Rtfd ? PasteboardType::rtfd : PasteboardType::rtf;
            check(pasteboard.setData(rich.data, type), type);
        }
        check(pasteboard.setString(rich.plain, PasteboardType::string), PasteboardType::string);
        break;
    }
    case TileContent::Kind::Image: {
        // Read on the serving thread, so the board holds no copy of the bytes while it owns the
        // clipboard and nobody asks.
        const auto read = [directory, id, image = *content.asImage()] { return imageBytes(directory, id, image); };
        check(pasteboard.setDataLater(read, PasteboardType::png), PasteboardType::png);
        // Decoding a screenshot and encoding it again takes tens of milliseconds: done only for
        // a program that asks for TIFF.
        check(pasteboard.setDataLater(
                  [read]() -> std::optional<QByteArray> {
                      const std::optional<QByteArray> png = read();
                      return png ? tiffFromPNG(*png) : std::nullopt;
                  },
                  PasteboardType::tiff),
              PasteboardType::tiff);
        break;
    }
    case TileContent::Kind::Files: {
        const FilesContent &files = *content.asFiles();
        const QList<QUrl> urls = resolveFileURLs(files.paths, files.bookmarks);
        if (urls.isEmpty())
            refused.append(QStringLiteral("%1 (no file path to offer)").arg(PasteboardType::fileURL));
        else
            check(pasteboard.writeURLs(urls), PasteboardType::fileURL);
        break;
    }
    }
    return refused;
}

} // namespace

QList<QUrl> resolveFileURLs(const QStringList &paths, const QList<QByteArray> &bookmarks)
{
    QList<QUrl> urls;
    const qsizetype count = std::max(paths.size(), bookmarks.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (i < bookmarks.size() && !bookmarks[i].isEmpty()) {
            if (const auto url = resolveBookmark(bookmarks[i])) {
                urls.append(*url);
                continue;
            }
        }
        if (i < paths.size() && !paths[i].isEmpty())
            urls.append(QUrl::fromLocalFile(paths[i]));
    }
    return urls;
}

void dropTileWithoutData(BoardModel &model, const QUuid &id)
{
    QPointer<BoardModel> weak(&model);
    // On a later turn: the caller may be the tile's own view.
    const auto drop = [weak, id] {
        if (!weak)
            return;
        const int index = weak->tileIndex(id);
        if (index < 0)
            return;
        const ImageContent *image = weak->tiles().at(index).content.asImage();
        if (!image || imageFileIsReadable(boardDirectory(*weak), id, *image))
            return;
        qCWarning(lcCapture) << "dropped tile" << id << ": its data file cannot be read";
        removeTile(*weak, id);
    };
    if (MainScheduler *scheduler = model.environment().scheduler)
        scheduler->nextTurn(drop);
    else
        QMetaObject::invokeMethod(&model, drop, Qt::QueuedConnection);
}

bool copyTileToPasteboard(BoardModel &model, const QUuid &id)
{
    const int index = model.tileIndex(id);
    Pasteboard *pasteboard = model.environment().pasteboard;
    if (index < 0 || !pasteboard) {
        qCDebug(lcCapture) << "copy back of tile" << id
                           << "skipped:" << (index < 0 ? "no such tile on the board" : "no clipboard");
        return false;
    }
    // A copy: the write below must not depend on the model staying as it is.
    const TileContent content = model.tiles().at(index).content;
    const BoardPreferences *preferences = model.environment().preferences;
    const bool copiesPlainText = preferences && preferences->copiesPlainText();
    const QString directory = boardDirectory(model);

    // An image whose data file is gone cannot be pasted: the clipboard keeps what it had rather
    // than offer an image nobody can get, and the tile goes as it would at the next launch.
    if (const ImageContent *image = content.asImage(); image && !imageFileIsReadable(directory, id, *image)) {
        qCWarning(lcCapture) << "copy back of tile" << id << "refused: its data file is missing or changed";
        dropTileWithoutData(model, id);
        return false;
    }

    pasteboard->clearContents();
    if (const QStringList refused = writeContent(*pasteboard, directory, id, content, copiesPlainText);
        !refused.isEmpty())
        qCWarning(lcCapture) << "copy back of tile" << id << "incomplete, the clipboard refused" << refused;
    // Offered to other programs only now, whole.
    pasteboard->publishContents();
    // Read right after the write, in the same turn, so no poll can see the own write as a copy.
    noteOwnPasteboardWrite(model);

    if (UserDefaults *defaults = model.environment().defaults)
        defaults->write(DefaultsKeys::significantActionCount,
                        defaults->integerForKey(DefaultsKeys::significantActionCount.name) + 1);

    // A copy, so a hook that replaces itself while running stays alive until it returns.
    if (const std::function<void()> hook = promptHook())
        hook();
    return true;
}

void setCopyBackPromptHook(std::function<void()> hook)
{
    promptHook() = std::move(hook);
}

} // namespace tesserine
