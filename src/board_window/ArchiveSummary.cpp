// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board_window/ArchiveSummary.h"

#include "board/model/TileListModel.h"

namespace tesserine {

namespace {

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The placeholder a rich text's plain rendering has for each attachment: nothing to read.
bool isPlaceholder(QChar c)
{
    return c == QChar::ObjectReplacementCharacter;
}

bool isBlank(QChar c)
{
    return c.isSpace() || isPlaceholder(c);
}

} // namespace

// The text is trimmed and cut as a view before anything is copied, so the work of building the
// line is bounded by limit, not by the text's size. A text that isn't blank needs a limit of at
// least 1, because the cut reads the unit at limit - 1.
QString oneLineSummary(QStringView text, qsizetype limit)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    if (begin == end)
        return QStringLiteral(" ");
    QStringView body = text.sliced(begin, end - begin);
    const bool cut = body.size() > limit;
    // Cutting between the two halves of a surrogate pair would leave half a character. With limit
    // 5 and a high surrogate as the fifth unit, only four units are kept.
    if (cut)
        body = body.first(body.at(limit - 1).isHighSurrogate() ? limit - 1 : limit);
    QString line;
    line.reserve(body.size() + 1);
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        // A CR LF pair is one line end.
        if ((c == u'\r' && i + 1 < body.size() && body[i + 1] == u'\n') || isPlaceholder(c))
            continue;
        // The CR of a CR LF pair was skipped above, so its LF alone gives the space: "a\r\nb"
        // becomes "a b", while two separate LFs give two spaces.
        line.append(isLineEnd(c) ? QChar(u' ') : c);
    }
    if (cut)
        line.append(QChar(0x2026));
    return line;
}

QString lastPathComponent(const QString &path)
{
    qsizetype end = path.size();
    // Stopping at one character keeps the root: "///" shrinks to "/" and not to nothing.
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    if (end == 1 && path.at(0) == u'/')
        return QStringLiteral("/");
    // For "/home/a/" end is 7 and slash is 5, so one character from index 6 is taken: "a". Without
    // a slash the index is -1 and the name starts at 0.
    const qsizetype slash = path.lastIndexOf(u'/', end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

QString filesSummary(const QStringList &paths, const QString &emptyText)
{
    if (paths.isEmpty())
        return emptyText;
    const QString name = lastPathComponent(paths.first());
    if (paths.size() == 1)
        return name;
    return name + QStringLiteral(" (") + QString::number(paths.size()) + u')';
}

QString archiveSummaryText(const Tile &tile)
{
    const TileContent &content = tile.content;
    switch (content.kind()) {
    case TileContent::Kind::Plain:
        return oneLineSummary(content.asPlain()->text, TileListModel::previewLength);
    case TileContent::Kind::Rich:
        return oneLineSummary(content.asRich()->plain, TileListModel::previewLength);
    case TileContent::Kind::Image:
        return qtTrId("archive.image");
    case TileContent::Kind::Files:
        return filesSummary(content.asFiles()->paths, qtTrId("archive.file"));
    }
    return QStringLiteral(" ");
}

} // namespace tesserine
