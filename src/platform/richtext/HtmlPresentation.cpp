// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "RichText.h"
#include "RichTextInternal.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace tesserine {

using namespace richtext;

namespace {

// A browser's text size when the page sets none ("medium"): page sizes are taken relative to it.
constexpr qreal browserMediumPixels = 16;
// Pixels per point, as the codec converts.
constexpr qreal pixelsPerPoint = 4.0 / 3.0;
// List items: each level indents the marker this much.
constexpr qreal listIndentPixels = 24;
// Between table columns, beyond their widest cell.
constexpr qreal columnGapPixels = 16;

// Browsers' default sizes of h1 ... h6, in em.
qreal headingScale(int level)
{
    static constexpr qreal scales[] = {2.0, 1.5, 1.17, 1.0, 0.83, 0.67};
    return level >= 1 && level <= 6 ? scales[level - 1] : 1.0;
}

// The CSS size keywords (and <small>, <big>, <font size>) as Qt records them: steps from medium.
qreal adjustmentScale(int steps)
{
    static constexpr qreal scales[] = {0.6, 0.75, 0.89, 1.0, 1.2, 1.5, 2.0, 3.0};
    return scales[std::clamp(steps, -3, 4) + 3];
}

// Families a browser writes for text the page left alone: Chromium names its default face
// ("Times New Roman"), Safari "Times", and generic names stand for the reader's own choice. A
// monospace request is kept: code stays code.
bool isBrowserDefaultFamily(const QStringList &families)
{
    static const QStringList generic = {QStringLiteral("serif"),         QStringLiteral("sans-serif"),
                                        QStringLiteral("system-ui"),     QStringLiteral("ui-serif"),
                                        QStringLiteral("ui-sans-serif"), QStringLiteral("-webkit-standard"),
                                        QStringLiteral("-apple-system"), QStringLiteral("initial"),
                                        QStringLiteral("inherit"),       QStringLiteral("unset")};
    QStringList names;
    for (const QString &family : families) {
        const QString name = family.trimmed().remove(u'"').remove(u'\'');
        if (!name.isEmpty())
            names.append(name);
    }
    if (names.isEmpty())
        return true;
    if (names.size() == 1 &&
        (names.first() == QLatin1String("Times New Roman") || names.first() == QLatin1String("Times")))
        return true;
    return std::all_of(names.cbegin(), names.cend(),
                       [](const QString &name) { return generic.contains(name, Qt::CaseInsensitive); });
}

QStringList familiesOf(const QTextCharFormat &format)
{
    QStringList families = format.fontFamilies().toStringList();
    if (families.isEmpty() && format.hasProperty(QTextFormat::FontFamily))
        families = format.stringProperty(QTextFormat::FontFamily).split(u',');
    return families;
}

QString romanNumeral(int value, bool upper)
{
    static const std::pair<int, const char *> numerals[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    QString text;
    for (const auto &[amount, letters] : numerals) {
        while (value >= amount && text.size() < 32) {
            text += QLatin1String(letters);
            value -= amount;
        }
    }
    return upper ? text.toUpper() : text;
}

QString alphabetic(int value, bool upper)
{
    QString text;
    while (value > 0 && text.size() < 8) {
        --value;
        text.prepend(QChar(u'a' + value % 26));
        value /= 26;
    }
    return upper ? text.toUpper() : text;
}

// The marker a browser draws before a list item, as text; bullets of nested lists change shape
// by level as browsers draw them.
QString listMarker(const QTextList &list, const QTextBlock &block)
{
    const QTextListFormat format = list.format();
    const int level = format.indent();
    const int number = list.itemNumber(block) + 1;
    switch (format.style()) {
    case QTextListFormat::ListCircle:
        return QStringLiteral("\u25E6");
    case QTextListFormat::ListSquare:
        return QStringLiteral("\u25AA");
    case QTextListFormat::ListDecimal:
        return QString::number(number) + QLatin1Char('.');
    case QTextListFormat::ListLowerAlpha:
        return alphabetic(number, false) + QLatin1Char('.');
    case QTextListFormat::ListUpperAlpha:
        return alphabetic(number, true) + QLatin1Char('.');
    case QTextListFormat::ListLowerRoman:
        return romanNumeral(number, false) + QLatin1Char('.');
    case QTextListFormat::ListUpperRoman:
        return romanNumeral(number, true) + QLatin1Char('.');
    case QTextListFormat::ListDisc:
    default:
        return level == 2 ? QStringLiteral("\u25E6") : level > 2 ? QStringLiteral("\u25AA") : QStringLiteral("\u2022");
    }
}

// Builds the document RTF is written from: the blocks of the HTML document one after another,
// without frames, lists or tables, which RTF readers take in very different ways.
class Presenter {
public:
    Presenter(const QTextDocument &source, const HtmlDefaults &defaults)
        : m_source(source), m_defaults(defaults), m_result(std::make_unique<SandboxedDocument>()),
          m_cursor(m_result.get())
    {}

    std::unique_ptr<QTextDocument> run()
    {
        m_result->setUndoRedoEnabled(false);
        m_cursor.beginEditBlock();
        frame(m_source.rootFrame());
        // Browsers' copies often end in empty blocks, which would end the tile in empty lines.
        for (QTextBlock last = m_result->lastBlock(); last.previous().isValid() && last.length() <= 1;
             last = m_result->lastBlock()) {
            QTextCursor cursor(last.previous());
            cursor.movePosition(QTextCursor::EndOfBlock);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        // No space above the first block or below the last: the tile has its own margins.
        if (!m_first) {
            QTextCursor last(m_result->lastBlock());
            QTextBlockFormat format = last.blockFormat();
            format.setBottomMargin(0);
            last.setBlockFormat(format);
            QTextCursor first(m_result->firstBlock());
            format = first.blockFormat();
            format.setTopMargin(0);
            first.setBlockFormat(format);
        }
        m_cursor.endEditBlock();
        m_result->setUndoRedoEnabled(true);
        copyImageResources(m_source, *m_result);
        return std::move(m_result);
    }

private:
    void frame(QTextFrame *frame)
    {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame *child = it.currentFrame()) {
                if (auto *table = qobject_cast<QTextTable *>(child))
                    this->table(table);
                else
                    this->frame(child);
            } else if (const QTextBlock block = it.currentBlock(); block.isValid()) {
                this->block(block);
            }
        }
    }

    QTextCharFormat present(const QTextCharFormat &source, int headingLevel) const
    {
        QTextCharFormat format = source;
        if (isBrowserDefaultFamily(familiesOf(format))) {
            format.clearProperty(QTextFormat::FontFamily);
            format.clearProperty(QTextFormat::FontFamilies);
            if (!m_defaults.family.isEmpty())
                format.setFontFamilies(QStringList{m_defaults.family});
        }
        // Sizes the page set are kept in proportion to the browser's medium; the rest scale the
        // default as the browser scales its own.
        qreal points = 0;
        if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
            points = format.fontPointSize() * pixelsPerPoint / browserMediumPixels * m_defaults.pointSize;
        else if (format.hasProperty(QTextFormat::FontPixelSize) && format.intProperty(QTextFormat::FontPixelSize) > 0)
            points = format.intProperty(QTextFormat::FontPixelSize) / browserMediumPixels * m_defaults.pointSize;
        else if (headingLevel > 0)
            points = headingScale(headingLevel) * m_defaults.pointSize;
        else
            points = adjustmentScale(format.intProperty(QTextFormat::FontSizeAdjustment)) * m_defaults.pointSize;
        format.clearProperty(QTextFormat::FontPixelSize);
        format.clearProperty(QTextFormat::FontSizeAdjustment);
        // Browsers draw every heading bold; Qt leaves h6 plain.
        if (headingLevel > 0 && !format.hasProperty(QTextFormat::FontWeight))
            format.setFontWeight(QFont::Bold);
        format.setFontPointSize(std::round(points * 4) / 4);
        return format;
    }

    QTextCharFormat firstFormatOf(const QTextBlock &block) const
    {
        const auto it = block.begin();
        const QTextCharFormat format = it.atEnd() ? block.charFormat() : it.fragment().charFormat();
        return present(format, block.blockFormat().headingLevel());
    }

    // Starts a block in the result; browsers collapse one block's top margin into the previous
    // block's bottom margin, so only what exceeds it is added.
    void startBlock(QTextBlockFormat format, const QTextCharFormat &charFormat)
    {
        const qreal top = std::max<qreal>(0, format.topMargin() - m_previousBottom);
        m_previousBottom = std::max<qreal>(0, format.bottomMargin());
        QTextBlockFormat clean;
        clean.setAlignment(format.alignment());
        if (top > 0)
            clean.setTopMargin(top);
        if (m_previousBottom > 0)
            clean.setBottomMargin(m_previousBottom);
        if (format.leftMargin() > 0)
            clean.setLeftMargin(format.leftMargin());
        if (format.textIndent() != 0)
            clean.setTextIndent(format.textIndent());
        if (!format.tabPositions().isEmpty())
            clean.setTabPositions(format.tabPositions());
        if (m_first) {
            m_cursor.setBlockFormat(clean);
            m_cursor.setBlockCharFormat(charFormat);
            m_first = false;
        } else {
            m_cursor.insertBlock(clean, charFormat);
        }
    }

    void appendText(const QTextBlock &block)
    {
        const int heading = block.blockFormat().headingLevel();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = present(fragment.charFormat(), heading);
            if (format.isImageFormat()) {
                const QTextImageFormat image = format.toImageFormat();
                for (int i = 0; i < fragment.length(); ++i)
                    m_cursor.insertImage(image);
            } else {
                m_cursor.insertText(fragment.text(), format);
            }
        }
    }

    void block(const QTextBlock &block)
    {
        QTextBlockFormat format = block.blockFormat();
        QTextList *list = block.textList();
        if (!list) {
            startBlock(format, firstFormatOf(block));
            appendText(block);
            return;
        }
        // The marker as text, hanging left of the item's text so that wrapped lines align with
        // it. A tab would align better in RTF readers, but the board shows rich text through
        // HTML, which has no tab stops.
        QTextCharFormat marker = firstFormatOf(block);
        marker.setAnchor(false);
        marker.clearProperty(QTextFormat::AnchorHref);
        marker.clearProperty(QTextFormat::TextUnderlineStyle);
        marker.setFontUnderline(false);
        marker.setFontWeight(QFont::Normal);
        marker.setFontItalic(false);
        const QString text = listMarker(*list, block) + QChar(QChar::Nbsp);
        const qreal hang = std::ceil(textWidth(marker, text));
        const int level = std::max(1, list->format().indent());
        format.setLeftMargin(std::max<qreal>(format.leftMargin(), 0) + level * listIndentPixels + hang);
        format.setTextIndent(-hang);
        startBlock(format, marker);
        m_cursor.insertText(text, marker);
        appendText(block);
    }

    // Each row becomes one paragraph with its cells at tab stops past the widest cell of each
    // column, so columns line up in any reader.
    void table(QTextTable *table)
    {
        const int rows = table->rows();
        const int columns = table->columns();
        QList<qreal> widths(columns, 0);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column)
                    continue; // covered by a spanning cell
                widths[column] = std::max(widths[column], cellWidth(cell));
            }
        }
        QList<QTextOption::Tab> tabs;
        qreal position = 0;
        for (int column = 0; column + 1 < columns; ++column) {
            position += widths[column] + columnGapPixels;
            tabs.append(QTextOption::Tab(position, QTextOption::LeftTab));
        }
        for (int row = 0; row < rows; ++row) {
            QTextBlockFormat format;
            format.setTabPositions(tabs);
            // The table keeps the space around it that a paragraph would have.
            format.setTopMargin(row == 0 ? table->format().topMargin() + 12 : 0);
            format.setBottomMargin(row + 1 == rows ? table->format().bottomMargin() + 12 : 0);
            bool first = true;
            for (int column = 0; column < columns; ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column)
                    continue;
                const QTextBlock start = table->document()->findBlock(cell.firstPosition());
                if (first)
                    startBlock(format, firstFormatOf(start));
                else
                    m_cursor.insertText(QStringLiteral("\t"), present(start.charFormat(), 0));
                first = false;
                bool firstBlock = true;
                for (QTextBlock b = start; b.isValid() && b.position() <= cell.lastPosition(); b = b.next()) {
                    if (!firstBlock)
                        m_cursor.insertText(QStringLiteral(" "), present(b.charFormat(), 0));
                    firstBlock = false;
                    appendText(b);
                }
            }
        }
    }

    // The width text takes in a format. Fonts can be measured only once a GUI application runs
    // (the board always has one); without one, an estimate from the characters.
    static qreal textWidth(const QTextCharFormat &format, const QString &text)
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return QFontMetricsF(format.font()).horizontalAdvance(text);
        const qreal factor = format.fontWeight() > QFont::Medium ? 0.62 : 0.56;
        return text.size() * format.fontPointSize() * pixelsPerPoint * factor;
    }

    qreal cellWidth(const QTextTableCell &cell) const
    {
        qreal width = 0;
        for (QTextBlock b = m_source.findBlock(cell.firstPosition());
             b.isValid() && b.position() <= cell.lastPosition(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it)
                width += textWidth(present(it.fragment().charFormat(), 0), it.fragment().text());
        }
        return std::ceil(width);
    }

    const QTextDocument &m_source;
    HtmlDefaults m_defaults;
    std::unique_ptr<QTextDocument> m_result;
    QTextCursor m_cursor;
    bool m_first = true;
    qreal m_previousBottom = 0;
};

} // namespace

HtmlDefaults HtmlDefaults::application()
{
    HtmlDefaults defaults;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        defaults.family = QGuiApplication::font().family();
    return defaults;
}

std::unique_ptr<QTextDocument> presentHtml(const QString &html, const HtmlDefaults &defaults)
{
    HtmlDefaults used = defaults;
    if (used.family.isEmpty())
        used.family = HtmlDefaults::application().family;
    if (used.pointSize <= 0)
        used.pointSize = HtmlDefaults{}.pointSize;
    const std::unique_ptr<QTextDocument> document = fromHtml(html);
    return Presenter(*document, used).run();
}

} // namespace tesserine
