// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/geometry/ContentSizing.h"

#include "board/geometry/BoardGeometry.h"
#include "board/geometry/BoardPlacement.h"
#include "platform/richtext/RichText.h"

#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace tesserine {

namespace {

// Works out how large a new tile must be for its content. Text and documents are laid out in a
// QTextDocument at the cell's inner width, images are scaled by their pixel size, and file lists
// are measured as their summary text; padding is then added and the height limited to the cell.
// Laying out rich content can be slow, so measureContentAhead may do it early and leave the result
// in a single slot guarded by a mutex. contentTileSize looks there first and lays the document out
// itself if the slot holds something else.
QFont measuringFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(15);
    return font;
}

double layoutHeight(QTextDocument &document, double width)
{
    // Changes the caller's document for good: margin, wrap mode and text width stay as set here.
    // The margin is zero because contentTileSize adds its own padding.
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    // A word longer than the line, such as a long URL, is broken instead of running past the
    // width, so its extra lines count towards the height.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setTextWidth(width);
    return document.size().height();
}

} // namespace

double measuredTextHeight(const QString &text, double width, double enough)
{
    auto measure = [width](const QString &plain) {
        QTextDocument document;
        document.setDefaultFont(measuringFont());
        document.setPlainText(plain);
        return layoutHeight(document, width);
    };
    // Appending text never makes the lines before it shorter, so a beginning that is tall enough
    // answers for the whole text.
    constexpr qsizetype beginning = 4096;
    if (text.size() > beginning && std::isfinite(enough)) {
        // Never cuts between the two halves of a surrogate pair: if the 4096th unit is a high
        // surrogate, the beginning ends one unit earlier.
        const qsizetype cut = text.at(beginning - 1).isHighSurrogate() ? beginning - 1 : beginning;
        const double height = measure(text.left(cut));
        // This may be less than the height of the whole text, so a caller that passes a limit must
        // treat any result at or above it as merely tall enough.
        if (height >= enough)
            return height;
    }
    return measure(text);
}

double measuredDocumentHeight(QTextDocument &document, double width)
{
    return layoutHeight(document, width);
}

QString filesSummaryText(const QStringList &paths)
{
    QStringList lines;
    for (const QString &path : paths.mid(0, 3)) {
        // The last path component, as a path with trailing slashes still names its folder.
        QString trimmed = path;
        // Stops at one character, so that the root path "/" stays as it is; "/data/docs/" becomes
        // "/data/docs" and then "docs".
        while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
            trimmed.chop(1);
        const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
        lines.append(slash < 0 || trimmed.size() == 1 ? trimmed : trimmed.mid(slash + 1));
    }
    QString summary = lines.join(QLatin1Char('\n'));
    // The count is the total, not the remainder: five paths give three names and a line for 5
    // files.
    if (paths.size() > 3) {
        //% "%n files"
        summary += QLatin1Char('\n') + qtTrId("tile.filesCount", int(paths.size()));
    }
    return summary;
}

namespace {

// The rich content last sized ahead. The bytes are held, so an equal buffer is the same document.
struct MeasuredRich {
    QByteArray data;
    RichFormat format = RichFormat::Rtf;
    TileSize preset = TileSize::medium;
    QSizeF size;
};

// Guards measuredRich, which may be used from several threads. The reference that measuredRich
// returns must only be touched while this is locked.
QMutex &measuredMutex()
{
    static QMutex mutex;
    return mutex;
}

std::optional<MeasuredRich> &measuredRich()
{
    static std::optional<MeasuredRich> measured;
    return measured;
}

std::optional<QSizeF> measuredAhead(const RichContent &rich, TileSize preset)
{
    QMutexLocker lock(&measuredMutex());
    const std::optional<MeasuredRich> &measured = measuredRich();
    // Preset, format and bytes must all match, as each of them can change the size. The cheap
    // comparisons come first and the bytes last.
    if (!measured || measured->preset != preset || measured->format != rich.format || measured->data != rich.data)
        return std::nullopt;
    return measured->size;
}

} // namespace

void measureContentAhead(const TileContent &content, TileSize preset)
{
    const RichContent *rich = content.asRich();
    if (!rich || measuredAhead(*rich, preset))
        return;
    // Measured without holding the lock: contentTileSize takes the same non-recursive mutex
    // through measuredAhead and would deadlock, and other threads would wait for the whole layout.
    // If two threads measure at once, the later result replaces the earlier.
    const QSizeF size = contentTileSize(content, preset);
    QMutexLocker lock(&measuredMutex());
    measuredRich() = MeasuredRich{rich->data, rich->format, preset, size};
}

QSizeF contentTileSize(const TileContent &content, TileSize preset)
{
    const QSizeF cell = cellSize(preset);
    const double cw = cell.width();
    const double ch = cell.height();
    // The upper limit is applied last, so a cell lower than 56 points wins over the minimum.
    // std::clamp would not be defined for such a reversed range.
    auto clampBelow = [&](double value) { return std::min(std::max(value, 56.0), ch); };

    switch (content.kind()) {
    case TileContent::Kind::Plain: {
        // With a cell of 204 by 141 the text is laid out 172 wide, and 109 is tall enough. A
        // measured 50.2 gives 51 + 32 = 83, a measured 20 gives 52 and is raised to 56, and 300 is
        // cut to 141.
        const double measured = measuredTextHeight(content.asPlain()->text, std::max(1.0, cw - 32), ch - 32);
        return QSizeF(cw, clampBelow(std::ceil(std::ceil(measured) + 32)));
    }
    case TileContent::Kind::Rich: {
        const RichContent &rich = *content.asRich();
        if (const std::optional<QSizeF> size = measuredAhead(rich, preset))
            return *size;
        const double width = std::max(1.0, cw - 16);
        double measured = 0;
        std::unique_ptr<QTextDocument> document = readRichDocument(rich.data, rich.format == RichFormat::Rtfd);
        // A document holds one paragraph separator even when it is empty.
        if (document && document->characterCount() > 1)
            measured = measuredDocumentHeight(*document, width);
        else
            measured = measuredTextHeight(rich.plain, width, ch - 16);
        return QSizeF(cw, clampBelow(std::ceil(std::ceil(measured) + 16)));
    }
    case TileContent::Kind::Image: {
        // The header's size, read when the image was made; the pixels are never decoded here.
        const QSize size = content.asImage()->pixelSize;
        // Without a real width and height there is no useful proportion, so the tile gets a full
        // cell. This also keeps a zero width out of the division below.
        if (!size.isValid() || size.width() <= 1 || size.height() <= 1)
            return cell;
        // In a cell 204 wide, an image of 1600 by 800 is shown 180 wide and 90 high, which makes
        // the tile 114 high.
        const double scaled = double(size.height()) / size.width() * std::max(1.0, cw - 24) + 24;
        return QSizeF(cw, clampBelow(std::ceil(scaled)));
    }
    case TileContent::Kind::Files: {
        // No limit is passed, as the summary names at most three files and is cheap to lay out in
        // full.
        const double measured = measuredTextHeight(filesSummaryText(content.asFiles()->paths), std::max(1.0, cw - 32));
        const double text = clampBelow(std::ceil(std::ceil(measured) + 32));
        // The text part is raised to 56 before the extra 30 is added, so a single short name gives
        // 86 rather than 82, if the cell is that high.
        return QSizeF(cw, clampBelow(std::ceil(text + 30)));
    }
    }
    return cell;
}

QSizeF contentTileSize(const BoardModel &model, const TileContent &content)
{
    return contentTileSize(content, boardTileSize(model));
}

} // namespace tesserine
