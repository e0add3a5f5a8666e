// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "RichText.h"
#include "RichTextInternal.h"

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

namespace tesserine {

using namespace richtext;

namespace {

// Splits "data:[type][;base64],payload".
std::optional<QByteArray> decodeDataUrl(const QUrl &url)
{
    // Schemes match whatever their case. Anything but a data URL gives nullopt, and loadResource
    // turns that into an invalid QVariant.
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // Removing the scheme turns data:text/css;base64,QUJD into text/css;base64,QUJD. The first
    // comma ends the header, so later commas belong to the payload.
    const QByteArray encoded = url.toEncoded(QUrl::RemoveScheme);
    const qsizetype comma = encoded.indexOf(',');
    if (comma < 0)
        return std::nullopt;
    const QByteArray header = encoded.left(comma);
    // Percent escapes are undone before the base64 step, so %2B and %3D come back as + and = and
    // take part in the decoding.
    const QByteArray payload = QByteArray::fromPercentEncoding(encoded.mid(comma + 1));
    if (header.endsWith(";base64"))
        return QByteArray::fromBase64(payload);
    return payload;
}

// One image character: its absolute position in the document and the resource name in its format.
// Positions go stale as soon as text before them changes length.
struct ImageSpan {
    int position;
    QString name;
};

// Walks the blocks and their fragments in document order, so the spans come out sorted by
// position; blocks inside table cells are visited too.
QList<ImageSpan> imageSpans(const QTextDocument &document)
{
    QList<ImageSpan> spans;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            const QString name = fragment.charFormat().toImageFormat().name();
            // Neighbouring image characters with equal formats share one fragment. A fragment of
            // length 3 at position 10 gives spans at 10, 11 and 12, all with the same name.
            for (int i = 0; i < fragment.length(); ++i)
                spans.append({fragment.position() + i, name});
        }
    }
    return spans;
}

// A paragraph that lays its text out at tab stops: HTML has no tab stops, and its readers (the
// tile view among them) would put every cell one space or a default tab after the last.
bool tabulated(const QTextBlock &block)
{
    // Both tab stops and a tab in the text are needed. List items and blocks already in a table
    // are excluded, because the new table could not stand in for them.
    return !block.blockFormat().tabPositions().isEmpty() && !block.textList() &&
           block.text().contains(QLatin1Char('\t')) && !QTextCursor(block).currentTable();
}

constexpr qsizetype kMaxTables = 50;
// Counts rows over all chosen tables together, not per table.
constexpr int kMaxTableRows = 2000;

// Turns each run of paragraphs with the same tab stops into a borderless table whose columns
// start at those stops, so HTML keeps the columns.
void tabulate(QTextDocument &document)
{
    // Block numbers of the first and last paragraph, both inclusive.
    struct Run {
        int first;
        int last;
    };
    QList<Run> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!tabulated(block))
            continue;
        const int number = block.blockNumber();
        // A run grows when the block directly follows it and has the same stops as its last block.
        // Blocks 4, 5 and 6 with equal stops become {4, 6}; block 7 with other stops starts {7,
        // 7}.
        if (!runs.isEmpty() && runs.last().last + 1 == number &&
            document.findBlockByNumber(runs.last().last).blockFormat().tabPositions() ==
                block.blockFormat().tabPositions())
            runs.last().last = number;
        else
            runs.append({number, number});
    }
    // Qt rescans every frame of the document after a table goes in, so each table costs the
    // whole document: past a budget (a long export, not a page) paragraphs keep their tabs.
    QList<Run> chosen;
    int rows = 0;
    for (const Run &run : std::as_const(runs)) {
        const int length = run.last - run.first + 1;
        if (chosen.size() == kMaxTables)
            break;
        // A run that does not fit is passed over without ending the search. With 1900 rows taken,
        // a run of 150 is skipped and a later one of 100 still fits exactly.
        if (rows + length > kMaxTableRows)
            continue;
        rows += length;
        chosen.append(run);
    }
    // From the end, so the blocks of earlier runs keep their numbers.
    for (auto run = chosen.crbegin(); run != chosen.crend(); ++run) {
        const QTextBlock first = document.findBlockByNumber(run->first);
        const QTextBlock last = document.findBlockByNumber(run->last);
        // The first paragraph's format stands for the whole run: its indents, top margin and stops
        // shape the table. It is copied here because the paragraph itself is removed further down.
        const QTextBlockFormat format = first.blockFormat();
        const QList<QTextOption::Tab> tabs = format.tabPositions();
        QList<QList<QTextDocumentFragment>> rows;
        qsizetype columns = 1;
        // Cell contents are copied out as fragments, which keep character formats, before the
        // paragraphs they come from are deleted.
        for (QTextBlock block = first; block.isValid() && block.blockNumber() <= run->last; block = block.next()) {
            QList<QTextDocumentFragment> cells;
            const QString text = block.text();
            // A text with n tabs gives n + 1 cells: "a", tab, "b" selects offsets 0 to 1 and 2 to
            // 3. A trailing tab gives an empty last cell.
            qsizetype start = 0;
            for (;;) {
                const qsizetype tab = text.indexOf(QLatin1Char('\t'), start);
                const qsizetype end = tab < 0 ? text.size() : tab;
                QTextCursor cell(&document);
                cell.setPosition(block.position() + int(start));
                cell.setPosition(block.position() + int(end), QTextCursor::KeepAnchor);
                cells.append(cell.selection());
                if (tab < 0)
                    break;
                start = tab + 1;
            }
            // Rows may hold different numbers of tabs. The table is as wide as the longest row,
            // and shorter rows leave their last cells empty.
            columns = std::max(columns, cells.size());
            rows.append(cells);
        }

        QTextTableFormat table;
        table.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        table.setBorder(0);
        table.setCellPadding(0);
        table.setCellSpacing(0);
        // This is where the first line of text started. Margin 40 with indent -10 gives 30; an
        // indent of -60 is cut to -40 and gives 0, so the table does not start left of its frame.
        table.setLeftMargin(format.leftMargin() + std::max(format.textIndent(), -format.leftMargin()));
        // Qt's layout leaves out a paragraph's bottom margin before a frame: the table keeps it.
        const QTextBlock previous = first.previous();
        // True when the block before the run lies in the same frame. It is false at the start of
        // the document or a frame, and directly behind another table.
        const bool afterPrevious =
            previous.isValid() && QTextCursor(previous).currentFrame() == QTextCursor(first).currentFrame();
        table.setTopMargin(
            std::max(format.topMargin(), afterPrevious ? previous.blockFormat().bottomMargin() : qreal(0)));
        table.setBottomMargin(last.blockFormat().bottomMargin());
        QList<QTextLength> widths;
        // Stops are distances from the line start, while widths are distances between stops. Stops
        // 100 and 250 with three columns give fixed widths 100 and 150 and a variable one. A stop
        // that does not advance also gives a variable width.
        qreal stop = 0;
        for (qsizetype column = 0; column < columns; ++column) {
            if (column < tabs.size() && tabs.at(column).position > stop) {
                widths.append(QTextLength(QTextLength::FixedLength, tabs.at(column).position - stop));
                stop = tabs.at(column).position;
            } else {
                widths.append(QTextLength());
            }
        }
        table.setColumnWidthConstraints(widths);

        // Cell paragraphs keep the alignment and other properties of the run. Margins and indent
        // are cleared because the table carries them now, and would otherwise count twice.
        QTextBlockFormat plain = format;
        plain.clearProperty(QTextFormat::TabPositions);
        plain.setTopMargin(0);
        plain.setBottomMargin(0);
        plain.setLeftMargin(0);
        plain.setTextIndent(0);
        // The paragraph after the rows, unless a frame (the table of another run) comes first.
        QTextBlock next = last.next();
        if (next.isValid() && QTextCursor(next).currentFrame() != QTextCursor(last).currentFrame())
            next = QTextBlock();
        // Copied before the edits below, which join and split blocks and could change the formats
        // read here.
        const QTextBlockFormat nextFormat = next.blockFormat();
        const QTextCharFormat nextCharFormat = next.charFormat();

        // The rows go, and the table takes their place at the end of the paragraph before them
        // (a table at the start of a frame needs an empty paragraph before it).
        QTextCursor cursor(&document);
        // Starting one position earlier takes in the separator that ends the previous paragraph,
        // so no empty line stays between that paragraph and the table.
        cursor.setPosition(afterPrevious ? first.position() - 1 : first.position());
        cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // With no paragraph before it, one emptied block stays in front of the table. It loses its
        // margins and tab stops here so that it adds no spacing of its own.
        if (!afterPrevious)
            cursor.setBlockFormat(plain);
        QTextTable *inserted = cursor.insertTable(int(rows.size()), int(columns), table);
        for (int row = 0; row < rows.size(); ++row) {
            for (int column = 0; column < rows.at(row).size(); ++column) {
                QTextCursor cell = inserted->cellAt(row, column).firstCursorPosition();
                cell.setBlockFormat(plain);
                cell.insertFragment(rows.at(row).at(column));
            }
        }
        // Behind the table Qt leaves an empty paragraph; the one after the rows moves into it.
        QTextCursor after = inserted->lastCursorPosition();
        // lastCursorPosition() is still inside the last cell; the next block is the first one
        // behind the table.
        after.movePosition(QTextCursor::NextBlock);
        if (next.isValid() && after.block().text().isEmpty()) {
            // Selects the separator of the empty block. Deleting it joins the following paragraph
            // to this place, and the two saved formats are then set again on the joined block.
            after.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            after.removeSelectedText();
            after.setBlockFormat(nextFormat);
            after.setBlockCharFormat(nextCharFormat);
        } else {
            after.setBlockFormat(plain);
        }
    }
}
} // namespace

namespace richtext {

// "image-1" becomes "image-1#encoded". A fragment already in the name is replaced, so names that
// differ in their fragment alone share one key.
QUrl encodedImageUrl(const QString &imageName)
{
    QUrl url(imageName);
    url.setFragment(QStringLiteral("encoded"));
    return url;
}

// QTextDocument calls this for a resource it does not hold yet. Results for images are stored on
// the document, so a later lookup finds them without decoding again.
QVariant SandboxedDocument::loadResource(int type, const QUrl &name)
{
    // The fragment is dropped first, so a data URL and the same URL with the fragment "encoded"
    // decode to the same bytes.
    const auto bytes = decodeDataUrl(name.adjusted(QUrl::RemoveFragment));
    if (!bytes)
        return {};
    if (type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(*bytes);
    if (type == QTextDocument::UserResource)
        return *bytes;
    if (type != QTextDocument::ImageResource)
        return {};
    QImage image;
    // No format is named, so Qt detects it from the content. Bytes that are no readable image give
    // an invalid QVariant and store nothing.
    if (!image.loadFromData(*bytes))
        return {};
    addResource(QTextDocument::ImageResource, name, image);
    addResource(QTextDocument::UserResource, encodedImageUrl(name.toString()), *bytes);
    return image;
}

} // namespace richtext

std::unique_ptr<QTextDocument> readRtf(const QByteArray &data)
{
    // Without attachments, \NeXTGraphic references bring in no image, while pictures embedded with
    // \pict are still read.
    return parseRtf(data, nullptr);
}

std::unique_ptr<QTextDocument> readRtfd(const QByteArray &data)
{
    const auto files = parseFlatRtfd(data);
    if (!files)
        return nullptr;
    const auto text = files->constFind(QStringLiteral("TXT.rtf"));
    if (text == files->constEnd())
        return nullptr;
    return parseRtf(text.value(), &*files);
}

// Follows readRtf and readRtfd branch by branch, with nullopt wherever they return nullptr. A
// change to the conditions in one has to be made in the other.
std::optional<QString> readRichPlainText(const QByteArray &data, bool isRtfd)
{
    if (!isRtfd)
        return parseRtfPlainText(data, nullptr);
    const auto files = parseFlatRtfd(data);
    if (!files)
        return std::nullopt;
    const auto text = files->constFind(QStringLiteral("TXT.rtf"));
    if (text == files->constEnd())
        return std::nullopt;
    return parseRtfPlainText(text.value(), &*files);
}

QString plainRendering(const QTextDocument &document)
{
    // toRawText() leaves no-break spaces as they are, but also Qt's own separators, including
    // U+FDD0 and U+FDD1, which mark frame and cell boundaries. PlainSink::finish maps the same
    // four characters, and the two must agree.
    QString text = document.toRawText();
    for (QChar &ch : text) {
        const char16_t c = ch.unicode();
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == 0xFDD0 || c == 0xFDD1)
            ch = u'\n';
    }
    return text;
}

QByteArray writeRtf(const QTextDocument &document)
{
    return serializeRtf(document, nullptr);
}

QByteArray writeRtfd(const QTextDocument &document)
{
    Attachments files;
    // Serialising comes first because it fills files with the attachments that the text refers to.
    // The text itself is then added as one more entry.
    const QByteArray text = serializeRtf(document, &files);
    files.insert(QStringLiteral("TXT.rtf"), text);
    return serializeFlatRtfd(files);
}

QString toHtml(const QTextDocument &document)
{
    // Finds out whether anything needs rewriting. A document with neither tabulated paragraphs nor
    // images goes straight to Qt without being cloned.
    bool tabs = false;
    for (QTextBlock block = document.begin(); block.isValid() && !tabs; block = block.next())
        tabs = tabulated(block);
    if (!tabs && imageSpans(document).isEmpty())
        return document.toHtml();
    std::unique_ptr<QTextDocument> copy(document.clone());
    if (tabs)
        tabulate(*copy);
    // Collected after tabulate, because inserting tables moves the characters behind them.
    const QList<ImageSpan> spans = imageSpans(*copy);
    if (spans.isEmpty())
        return copy->toHtml();
    QHash<QString, QString> dataUrls;
    for (const ImageSpan &span : spans) {
        // An image used several times is encoded once. A failed encoding is remembered too, as an
        // empty URL.
        auto it = dataUrls.find(span.name);
        if (it == dataUrls.end()) {
            QString url;
            if (const auto encoded = encodedImage(document, span.name)) {
                url = QLatin1String(encoded->jpeg ? "data:image/jpeg;base64," : "data:image/png;base64,") +
                      QString::fromLatin1(encoded->bytes.toBase64());
            }
            it = dataUrls.insert(span.name, url);
        }
        QTextCursor cursor(copy.get());
        // Changing a format leaves the text length alone, so the remaining spans keep their
        // positions through this loop.
        cursor.setPosition(span.position);
        cursor.setPosition(span.position + 1, QTextCursor::KeepAnchor);
        QTextImageFormat format = cursor.charFormat().toImageFormat();
        if (!cursor.charFormat().isImageFormat()) {
            cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
            format = cursor.charFormat().toImageFormat();
        }
        // The name alone is replaced, so width, height and other properties of the image character
        // carry over into the HTML.
        format.setName(it.value());
        cursor.setCharFormat(format);
    }
    return copy->toHtml();
}

std::unique_ptr<QTextDocument> fromHtml(const QString &html)
{
    auto document = std::make_unique<SandboxedDocument>();
    // With undo switched off, the parsed content is not recorded as an edit that the user could
    // undo.
    document->setUndoRedoEnabled(false);
    document->setHtml(html);
    document->setUndoRedoEnabled(true);
    return document;
}

QByteArray rtfFromHtml(const QString &html, const HtmlDefaults &defaults)
{
    return writeRtf(*presentHtml(html, defaults));
}

void copyImageResources(const QTextDocument &from, QTextDocument &to)
{
    QSet<QString> seen;
    for (const ImageSpan &span : imageSpans(from)) {
        // One copy per name is enough, as all characters with that name share the same resource.
        if (seen.contains(span.name))
            continue;
        seen.insert(span.name);
        const QUrl url(span.name);
        // resource() may load on demand: for a data URL on a sandboxed document, this call decodes
        // the image and also stores the bytes looked up below.
        const QVariant image = from.resource(QTextDocument::ImageResource, url);
        if (image.isValid())
            to.addResource(QTextDocument::ImageResource, url, image);
        const QUrl encoded = encodedImageUrl(span.name);
        const QVariant bytes = from.resource(QTextDocument::UserResource, encoded);
        if (bytes.isValid())
            to.addResource(QTextDocument::UserResource, encoded, bytes);
    }
}

} // namespace tesserine
