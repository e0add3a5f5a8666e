// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "RichTextInternal.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QSet>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <cmath>
#include <optional>

namespace tesserine::richtext {

namespace {

// Compares only the eight-byte PNG signature, so a match says which format the bytes claim and
// nothing about whether they decode. Empty input gives false, which encodedImage relies on when it
// has no bytes.
bool isPng(const QByteArray &bytes)
{
    return bytes.startsWith("\x89PNG\r\n\x1a\n");
}

bool isJpeg(const QByteArray &bytes)
{
    return bytes.startsWith("\xff\xd8\xff");
}

// Gives one bare family name, or an empty string when the format names none. collectTables and
// makeStyle both call it, so the name entered in the font table is the same key that is looked up
// later.
QString fontFamilyOf(const QTextCharFormat &format)
{
    const QStringList families = format.fontFamilies().toStringList();
    QString family = families.isEmpty() ? QString() : families.first();
    if (family.isEmpty() && format.hasProperty(QTextFormat::FontFamily))
        family = format.stringProperty(QTextFormat::FontFamily);
    // A CSS list ("Arial, sans-serif") names its preferred family first.
    const qsizetype comma = family.indexOf(u',');
    if (comma >= 0)
        family.truncate(comma);
    // A semicolon ends an entry in the RTF font table, so one left in a name would split the
    // entry. With the quotes gone too, "'Arial', serif" comes out as Arial.
    family.remove(u'"').remove(u'\'').remove(u';');
    return family.trimmed();
}

// No value means the format sets no colour, or sets an empty brush, and the run then gets no
// colour word. A colour that was set to black is still returned, so the two cases stay apart.
std::optional<QColor> brushColor(const QTextCharFormat &format, QTextFormat::Property property)
{
    if (!format.hasProperty(property))
        return std::nullopt;
    const QBrush brush = format.brushProperty(property);
    if (brush.style() == Qt::NoBrush)
        return std::nullopt;
    return brush.color();
}

// A positive point size wins over a pixel size, which is converted at 0.75 points per pixel: 16
// pixels give 12 points. Zero means no usable size, and makeStyle then writes no size words.
qreal pointSizeOf(const QTextCharFormat &format)
{
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        return format.fontPointSize();
    if (format.hasProperty(QTextFormat::FontPixelSize) && format.intProperty(QTextFormat::FontPixelSize) > 0)
        return format.intProperty(QTextFormat::FontPixelSize) * 0.75;
    return 0;
}

// Digits come out lowest first, so they are gathered in a buffer and appended backwards. The do
// loop runs at least once, which is what makes zero print as 0; 24 characters are enough for the
// 20 digits of a 64-bit value.
void appendNumber(QByteArray &out, qint64 value)
{
    char buffer[24];
    int n = 0;
    const bool negative = value < 0;
    quint64 v = negative ? quint64(-value) : quint64(value);
    do {
        buffer[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative)
        out.append('-');
    while (n)
        out.append(buffer[--n]);
}

// Writes no delimiter after the number. Another control word may follow directly because its
// backslash ends the number, but before text the caller must add a space or a newline, or leading
// digits of the text would join the number.
void appendWord(QByteArray &out, const char *word, qint64 value)
{
    out.append(word);
    appendNumber(out, value);
}

// Text as RTF: ASCII as is, the three specials escaped, everything else as \uN (UTF-16 units,
// signed as old readers expect; \uc0 is set for the whole document so no fallback follows).
void appendEscaped(QByteArray &out, QStringView text)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i;
        // Finds the longest run that needs no escaping and copies it in one go; the narrowing cast
        // below loses nothing because each unit is under 0x80. A special character at i leaves j
        // equal to i and goes to the switch.
        while (j < n && p[j] >= 0x20 && p[j] < 0x80 && p[j] != u'\\' && p[j] != u'{' && p[j] != u'}')
            ++j;
        if (j > i) {
            const qsizetype start = out.size();
            out.resize(start + (j - i));
            char *dst = out.data() + start;
            for (qsizetype k = i; k < j; ++k)
                *dst++ = static_cast<char>(p[k]);
            i = j;
            if (i >= n)
                break;
        }
        const char16_t c = p[i++];
        switch (c) {
        case u'\\':
        case u'{':
        case u'}':
            out.append('\\');
            out.append(static_cast<char>(c));
            continue;
        case u'\t':
            out.append("\\tab ");
            continue;
        case 0x2028:
            out.append("\\line ");
            continue;
        case 0x2029:
        case u'\n':
        case u'\r':
            out.append("\\par\n");
            continue;
        case 0x00A0:
            out.append("\\~");
            continue;
        // U+FFFC marks an inline object and the other two are Qt's frame boundary markers. None is
        // text, so they leave no output; writeFragment handles images separately.
        case 0xFFFC:
        case 0xFDD0:
        case 0xFDD1:
            continue;
        default:
            break;
        }
        if (c < 0x20)
            continue;
        out.append("\\u");
        appendNumber(out, c >= 0x8000 ? int(c) - 65536 : int(c));
        out.append(' ');
    }
}

void appendHex(QByteArray &out, const QByteArray &bytes)
{
    static const char digits[] = "0123456789abcdef";
    const qsizetype start = out.size();
    // An upper bound on the line breaks, one per 64 bytes plus one. For 100 bytes the buffer grows
    // by 202 and 201 are written; the final resize cuts off the excess, and for empty input it
    // restores the old length.
    const qsizetype lines = bytes.size() / 64 + 1;
    out.resize(start + bytes.size() * 2 + lines);
    char *dst = out.data() + start;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        *dst++ = digits[b >> 4];
        *dst++ = digits[b & 15];
        if (i % 64 == 63)
            *dst++ = '\n';
    }
    out.resize(dst - out.data());
}

// Turns one document into RTF in two passes. collectTables first numbers the fonts and colours,
// because the header that lists them precedes the text; write then emits the header and walks the
// blocks, and each block its fragments. The later steps append to m_out in document order, so
// braces opened by one method must be closed before the next thing that belongs outside them.
// Nothing is reset afterwards: use a new Writer for each document.
class Writer {
public:
    Writer(const QTextDocument &document, Attachments *attachments) : m_document(document), m_attachments(attachments)
    {}

    QByteArray write();

private:
    void collectTables();
    void writeBlock(const QTextBlock &block);
    void writeFragment(const QTextFragment &fragment);
    void writeImage(const QTextImageFormat &format);
    struct RunStyle {
        QByteArray words; // the control words that set this format up, empty for none
        QString href;
        bool image = false;
    };
    const RunStyle &styleOf(const QTextFragment &fragment);
    RunStyle makeStyle(const QTextCharFormat &format) const;
    void openLink(const QString &href);
    void closeLink();

    // Held by reference, so the document must outlive the writer and stay unchanged between the
    // two passes; format indexes and table numbers depend on it.
    const QTextDocument &m_document;
    // Null puts pictures into the RTF as hex. Otherwise their bytes go into this map and the text
    // refers to them by name.
    Attachments *m_attachments;
    QByteArray m_out;
    // Family name to its position in m_fontNames, counted from 0, which is the number used with
    // \f.
    QHash<QString, int> m_fonts;
    QStringList m_fontNames;
    // Colour without alpha to its number in the colour table, counted from 1, since entry 0 is the
    // empty one that write puts first.
    QHash<QRgb, int> m_colors;
    QList<QColor> m_colorList;
    // Finished styles by the document's character format index, filled on demand by styleOf.
    QHash<int, RunStyle> m_styles;
    // Target of the field now open, unescaped, so that it can be compared with the next fragment's
    // href. Meaningful only while m_linkOpen is set.
    QString m_openLink;
    bool m_linkOpen = false;
    // The paragraph words in force after the last \pard; none before the first block.
    std::optional<QByteArray> m_paragraph;
};

QByteArray Writer::write()
{
    collectTables();
    // An estimate for mostly plain text, to save reallocations. The array still grows by itself
    // when escapes or pictures need more.
    m_out.reserve(m_document.characterCount() * 11 / 10 + 256);
    m_out.append("{\\rtf1\\ansi\\ansicpg1252\\uc0");
    if (!m_fontNames.isEmpty()) {
        m_out.append("{\\fonttbl");
        for (qsizetype i = 0; i < m_fontNames.size(); ++i) {
            appendWord(m_out, "\\f", i);
            m_out.append("\\fnil\\fcharset0 ");
            appendEscaped(m_out, m_fontNames.at(i));
            m_out.append(';');
        }
        m_out.append('}');
    }
    if (!m_colorList.isEmpty()) {
        // The leading semicolon is an empty entry 0, which stands for the reader's default colour.
        // It is also why the numbers in m_colors begin at 1.
        m_out.append("{\\colortbl;");
        for (const QColor &color : std::as_const(m_colorList)) {
            appendWord(m_out, "\\red", color.red());
            appendWord(m_out, "\\green", color.green());
            appendWord(m_out, "\\blue", color.blue());
            m_out.append(';');
        }
        m_out.append('}');
    }
    m_out.append('\n');
    bool first = true;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        // The break goes between blocks and not after the last one, so a document of three blocks
        // has two of these and readers don't gain an empty paragraph at the end.
        if (!first)
            m_out.append("\\par\n");
        first = false;
        writeBlock(block);
    }
    m_out.append("}\n");
    return m_out;
}

// Fills the font and colour tables in order of first use. It must visit the same fragments and use
// the same helpers as the writing pass: makeStyle looks numbers up without checking, and a missing
// key would silently read as 0.
void Writer::collectTables()
{
    QSet<int> seen;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const int index = it.fragment().charFormatIndex();
            if (seen.contains(index))
                continue;
            seen.insert(index);
            const QTextCharFormat format = it.fragment().charFormat();
            const QString family = fontFamilyOf(format);
            if (!family.isEmpty() && !m_fonts.contains(family)) {
                m_fonts.insert(family, static_cast<int>(m_fontNames.size()));
                m_fontNames.append(family);
            }
            for (auto property : {QTextFormat::ForegroundBrush, QTextFormat::BackgroundBrush}) {
                if (const auto color = brushColor(format, property)) {
                    // Alpha is masked off because the table holds only red, green and blue.
                    // Colours that differ only in alpha share one entry, and makeStyle must apply
                    // the same mask to find it.
                    const QRgb rgb = color->rgb() & 0xFFFFFF;
                    if (!m_colors.contains(rgb)) {
                        m_colorList.append(QColor::fromRgb(rgb));
                        // The size is read after the append, so the first colour gets 1 and not 0.
                        m_colors.insert(rgb, static_cast<int>(m_colorList.size()));
                    }
                }
            }
        }
    }
}

// Twips per device-independent pixel: the codec takes a pixel as 0.75 points.
constexpr qreal twipsPerPixel = 15;

// The words that set up a block's paragraph: alignment, spacing, indents and tab stops.
QByteArray paragraphWords(const QTextBlockFormat &format)
{
    QByteArray words;
    // The mask drops vertical flags. Left alignment then matches no branch and writes nothing, as
    // \pard already restores it.
    const Qt::Alignment flags = format.alignment() & Qt::AlignHorizontal_Mask;
    if (flags & Qt::AlignHCenter)
        words.append("\\qc");
    else if (flags & Qt::AlignRight)
        words.append("\\qr");
    else if (flags & Qt::AlignJustify)
        words.append("\\qj");
    const auto twips = [](qreal pixels) { return std::llround(pixels * twipsPerPixel); };
    const auto add = [&](const char *word, qreal pixels) {
        // Zero is left out because \pard resets these values to zero. The words are therefore
        // complete only right after a \pard, which writeBlock provides.
        if (const qint64 value = twips(pixels); value != 0)
            appendWord(words, word, value);
    };
    add("\\sb", std::max<qreal>(format.topMargin(), 0));
    add("\\sa", std::max<qreal>(format.bottomMargin(), 0));
    const qreal left = std::max<qreal>(format.leftMargin(), 0);
    // A hanging indent may reach back to the page margin but not past it: with a left margin of 40
    // and an indent of -60, the first line gets -40.
    const qreal first = std::max(format.textIndent(), -left);
    add("\\li", left);
    add("\\fi", first);
    // Qt measures tab stops from where the line starts; RTF from the paragraph's left edge.
    for (const QTextOption::Tab &tab : format.tabPositions()) {
        // With a left margin of 40, an indent of -20 and a tab at 80, the stop is at 100 pixels,
        // so \tx1500.
        if (tab.position > 0)
            appendWord(words, "\\tx", twips(tab.position + left + first));
    }
    return words;
}

void Writer::writeBlock(const QTextBlock &block)
{
    const QByteArray words = paragraphWords(block.blockFormat());
    // Paragraph settings carry over a \par, so a block with the same words as the last needs none.
    // The unset optional differs from an empty string: it forces a \pard for the first block even
    // when that block has no words of its own.
    if (!m_paragraph || words != *m_paragraph) {
        m_out.append("\\pard");
        m_out.append(words);
        m_out.append(' ');
        m_paragraph = words;
    }
    for (auto it = block.begin(); !it.atEnd(); ++it)
        writeFragment(it.fragment());
    // A field must not stay open across the \par that write adds next. It would also leave the
    // next block's \pard inside the field's group, where its effect ends with the closing brace.
    closeLink();
}

// Brings the open field in line with the next fragment. The same target keeps the field open, so a
// link with one bold word in it stays a single link; another target closes the old one first, and
// an empty target only closes.
void Writer::openLink(const QString &href)
{
    if (m_linkOpen && href == m_openLink)
        return;
    closeLink();
    if (href.isEmpty())
        return;
    // A quote would end the argument early; in a URL it is always safe percent-encoded.
    QString target = href;
    target.replace(u'"', QLatin1String("%22"));
    // Three groups open here and two close after the target, which leaves \field and \fldrslt
    // open. The fragments that follow land in the result group until closeLink writes its two
    // braces.
    m_out.append("{\\field{\\*\\fldinst{HYPERLINK \"");
    appendEscaped(m_out, target);
    m_out.append("\"}}{\\fldrslt ");
    m_openLink = href;
    m_linkOpen = true;
}

void Writer::closeLink()
{
    if (!m_linkOpen)
        return;
    m_out.append("}}");
    m_linkOpen = false;
    m_openLink.clear();
}

// The reference points into m_styles, where a later insertion may move the entries. Use it before
// the next call and don't keep it.
const Writer::RunStyle &Writer::styleOf(const QTextFragment &fragment)
{
    // Documents share a handful of formats among many fragments: work each out once.
    const int index = fragment.charFormatIndex();
    auto it = m_styles.constFind(index);
    if (it == m_styles.constEnd())
        it = m_styles.insert(index, makeStyle(fragment.charFormat()));
    return it.value();
}

Writer::RunStyle Writer::makeStyle(const QTextCharFormat &format) const
{
    RunStyle style;
    style.href = format.isAnchor() ? format.anchorHref() : QString();
    style.image = format.isImageFormat();
    QByteArray &words = style.words;
    const QString family = fontFamilyOf(format);
    if (!family.isEmpty())
        appendWord(words, "\\f", m_fonts.value(family));
    if (const qreal size = pointSizeOf(format); size > 0) {
        // \fs counts half points, so finer sizes also get \fsmilli in thousandths of a point. 12
        // points give \fs24 alone, as 12000 equals 24 times 500; 10.25 points give \fs21 and
        // \fsmilli10250. Readers that don't know the second word skip it and keep the rounded
        // size.
        const qint64 halfPoints = std::llround(size * 2);
        // A tiny size such as 0.2 points would round to \fs0, so it is raised to one half point.
        appendWord(words, "\\fs", std::max<qint64>(halfPoints, 1));
        const qint64 milli = std::llround(size * 1000);
        if (milli != halfPoints * 500)
            appendWord(words, "\\fsmilli", milli);
    }
    // RTF has bold on or off and no weights. Medium (500) stays regular and DemiBold (600) becomes
    // bold.
    if (format.fontWeight() > QFont::Medium)
        words.append("\\b");
    if (format.fontItalic())
        words.append("\\i");
    QTextCharFormat::UnderlineStyle underline = format.underlineStyle();
    if (underline == QTextCharFormat::NoUnderline && format.fontUnderline())
        underline = QTextCharFormat::SingleUnderline;
    switch (underline) {
    case QTextCharFormat::SingleUnderline:
        words.append("\\ul");
        break;
    case QTextCharFormat::DashUnderline:
        words.append("\\uldash");
        break;
    case QTextCharFormat::DotLine:
        words.append("\\uld");
        break;
    case QTextCharFormat::DashDotLine:
        words.append("\\uldashd");
        break;
    case QTextCharFormat::DashDotDotLine:
        words.append("\\uldashdd");
        break;
    case QTextCharFormat::WaveUnderline:
        words.append("\\ulwave");
        break;
    // Styles without a word here, such as the spell-check underline, are written as no underline.
    default:
        break;
    }
    if (format.fontStrikeOut())
        words.append("\\strike");
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        words.append("\\super");
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        words.append("\\sub");
    if (const auto color = brushColor(format, QTextFormat::ForegroundBrush))
        appendWord(words, "\\cf", m_colors.value(color->rgb() & 0xFFFFFF));
    if (const auto color = brushColor(format, QTextFormat::BackgroundBrush))
        appendWord(words, "\\cb", m_colors.value(color->rgb() & 0xFFFFFF));

    return style;
}

void Writer::writeFragment(const QTextFragment &fragment)
{
    const RunStyle &style = styleOf(fragment);
    // Must come before the run's own brace. closeLink may write two closing braces, and inside the
    // run's group they would close that group instead of the field.
    openLink(style.href);
    const QByteArray &words = style.words;
    if (!words.isEmpty()) {
        // The group limits the words to this run, so nothing has to be switched off afterwards. A
        // run without words needs no group and takes the reader's defaults.
        m_out.append('{');
        m_out.append(words);
        m_out.append(' ');
    }
    if (style.image) {
        const QTextImageFormat image = fragment.charFormat().toImageFormat();
        // Qt joins neighbouring characters of equal format into one fragment, so the same image
        // inserted twice in a row arrives as one fragment of length 2 and has to be written twice.
        for (int i = 0; i < fragment.length(); ++i)
            writeImage(image);
    } else {
        appendEscaped(m_out, fragment.text());
    }
    if (!words.isEmpty())
        m_out.append('}');
}

void Writer::writeImage(const QTextImageFormat &format)
{
    // An attachment can be a file of whatever format, so its bytes may pass unchanged. A \pict
    // group is written here only as PNG or JPEG, so without attachments encodedImage converts the
    // rest. An image it can't supply is left out of the output.
    const auto encoded = encodedImage(m_document, format.name(), m_attachments != nullptr);
    if (!encoded)
        return;
    // A size set in the format wins over the image's own, for width and height separately; zero or
    // less counts as unset.
    const qreal width = format.width() > 0 ? format.width() : encoded->pixelWidth;
    const qreal height = format.height() > 0 ? format.height() : encoded->pixelHeight;
    const qint64 widthTwips = std::llround(width * 20);
    const qint64 heightTwips = std::llround(height * 20);
    if (m_attachments) {
        const QString extension = QLatin1Char('.') + QString::fromLatin1(encoded->extension);
        QString name;
        // Counting starts after the present number of entries and moves on while the name is
        // taken. If the map holds image1.png and image3.png, a new PNG tries image3.png first and
        // becomes image4.png.
        int n = static_cast<int>(m_attachments->size()) + 1;
        do {
            name = QStringLiteral("image%1").arg(n++) + extension;
        } while (m_attachments->contains(name));
        m_attachments->insert(name, encoded->bytes);
        m_out.append("{{\\NeXTGraphic ");
        m_out.append(name.toLatin1());
        appendWord(m_out, " \\width", widthTwips);
        appendWord(m_out, " \\height", heightTwips);
        m_out.append(" \\noorient}\\'ac}");
        return;
    }
    m_out.append(encoded->jpeg ? "{\\pict\\jpegblip" : "{\\pict\\pngblip");
    appendWord(m_out, "\\picw", encoded->pixelWidth);
    appendWord(m_out, "\\pich", encoded->pixelHeight);
    appendWord(m_out, "\\picwgoal", widthTwips);
    appendWord(m_out, "\\pichgoal", heightTwips);
    // Ends the number after \pichgoal. Without it the first hex digits could be read as part of
    // that number.
    m_out.append('\n');
    appendHex(m_out, encoded->bytes);
    m_out.append('}');
}

} // namespace

// Finds the bytes to export for an image, with preference for an existing encoding. Encoded bytes
// kept as a user resource come first, then the image resource if it is itself a byte array, and a
// new PNG made from the decoded picture is the last resort. Gives no value for an empty name, or
// when nothing decodes or the PNG can't be written.
std::optional<EncodedImage> encodedImage(const QTextDocument &document, const QString &name, bool anyFormat)
{
    if (name.isEmpty())
        return std::nullopt;
    const QUrl url(name);
    const QVariant image = document.resource(QTextDocument::ImageResource, url);
    QImage decoded;
    if (image.typeId() == QMetaType::QImage)
        decoded = image.value<QImage>();
    else if (image.typeId() == QMetaType::QPixmap)
        decoded = image.value<QPixmap>().toImage();
    else if (image.typeId() == QMetaType::QByteArray)
        decoded.loadFromData(image.toByteArray());

    EncodedImage result;
    const QVariant kept = document.resource(QTextDocument::UserResource, encodedImageUrl(name));
    QByteArray bytes = kept.typeId() == QMetaType::QByteArray ? kept.toByteArray() : QByteArray();
    if (bytes.isEmpty() && image.typeId() == QMetaType::QByteArray)
        bytes = image.toByteArray();
    QByteArray format;
    // The image reader is asked only when other formats are acceptable. Otherwise format stays
    // empty, and a GIF, for instance, falls through to the PNG conversion below.
    if (!bytes.isEmpty() && !isPng(bytes) && !isJpeg(bytes) && anyFormat) {
        QBuffer buffer(&bytes);
        format = QImageReader(&buffer).format();
    }
    // Kept bytes go out unchanged: no re-encoding loss, and an attachment in a format that PNG
    // cannot hold (a size beyond its writer's limits) is not dropped.
    if (isPng(bytes) || isJpeg(bytes) || !format.isEmpty()) {
        result.bytes = bytes;
        result.jpeg = isJpeg(bytes);
        result.extension = isPng(bytes) ? QByteArrayLiteral("png") : result.jpeg ? QByteArrayLiteral("jpg") : format;
        QSize size = decoded.size();
        // Happens when the picture didn't decode or the document has no image resource for it. The
        // reader takes the size from the data's header; if that fails too, the size is -1 by -1
        // and is stored as 0 by 0.
        if (size.isEmpty()) {
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            size = reader.size();
        }
        result.pixelWidth = std::max(size.width(), 0);
        result.pixelHeight = std::max(size.height(), 0);
        return result;
    }
    // Reached when the bytes can't go out as they are. If the image resource gave no picture, the
    // kept bytes may still decode to one.
    if (decoded.isNull() && !bytes.isEmpty())
        decoded.loadFromData(bytes);
    if (decoded.isNull())
        return std::nullopt;
    QBuffer buffer(&result.bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!decoded.save(&buffer, "PNG"))
        return std::nullopt;
    result.extension = QByteArrayLiteral("png");
    result.pixelWidth = decoded.width();
    result.pixelHeight = decoded.height();
    return result;
}

// Without attachments the result is self-contained. With them, the map gains one entry for each
// picture written, entries already there are kept, and the text is complete only together with the
// map.
QByteArray serializeRtf(const QTextDocument &document, Attachments *attachments)
{
    Writer writer(document, attachments);
    return writer.write();
}

} // namespace tesserine::richtext
