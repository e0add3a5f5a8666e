// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "RichTextInternal.h"
#include "RtfKeywords.h"

#include "platform/PlatformLogging.h"

#include <QColor>
#include <QImage>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <string_view>
#include <vector>

namespace tesserine::richtext {

namespace {

// Deeper groups are still parsed, only their state is not saved: nothing legitimate nests this far
// and the limit keeps a hostile document from growing the stack without bound.
constexpr int kMaxDepth = 1024;
// Paragraphs beyond this become line breaks; a block costs far more memory than the two bytes of
// "\<newline>" that can create one.
constexpr int kMaxBlocks = 500000;
// Limits the font table and the colour table separately.
constexpr int kMaxTableEntries = 32768;
// Longest font name, field instruction or attachment name, in UTF-16 units. Text beyond it is
// dropped.
constexpr qsizetype kMaxShortText = 4096;
// Number of code pages that get a decoder of their own; further ones are read as Windows-1252.
constexpr int kMaxDecoders = 32;
// Font sizes are held in thousandths of a point, so these bounds are 0.5 and 1638 points.
constexpr int kMinFontMilli = 500;
constexpr int kMaxFontMilli = 1638000;
// Paragraph spacing and indents beyond a page's width (22 inches) are cut to it.
constexpr int kMaxParagraphTwips = 31680;
// Also the size of the array inside ParagraphKey, which is copied with each saved group. Further
// \tx words are ignored.
constexpr int kMaxTabStops = 16;
// Twips per device-independent pixel: the codec takes a pixel as 0.75 points.
constexpr qreal kTwipsPerPixel = 15;

// Where the text and control words of the current group go. It is part of State, so closing a
// group returns to the destination of its parent.
enum class Dest : quint8 { Text, Skip, FontTable, ColorTable, FieldInstruction, Picture, Attachment };

// Turns the number of \fcharset into a code page: 204 gives 1251, for example. 0 means the font
// names none, and currentCodePage then falls back to the document's.
int codePageForCharset(int charset)
{
    switch (charset) {
    case 0:
    case 2: // symbol fonts: their glyph mapping is beyond a code page; ANSI is the usual reading
        return 1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0; // the document's code page
    }
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that isHex accepts. Anything else would fall through to the upper-case
// branch and give a meaningless number.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// ASCII letters alone, whatever the locale, because the first other byte ends a control word.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Character properties as plain values. They are cheap to save with each group and to compare, so
// a QTextCharFormat is built only when the values really differ.
struct FormatKey {
    bool bold = false;
    bool italic = false;
    bool strike = false;
    // A QTextCharFormat::UnderlineStyle as a number; 0 is no underline.
    quint8 underline = 0;
    // 0 is the baseline, 1 superscript, 2 subscript.
    quint8 vertical = 0;
    // The number given to \f, a key into m_fonts; -1 until one is chosen.
    int font = -1;
    // In thousandths of a point; 0 leaves the size unset.
    int sizeMilli = 0;
    // Indexes into m_colors, for this field and the next one.
    int foreground = 0;
    int background = 0;
    // Index into m_fields of the field whose target this text links to, or -1.
    int link = -1;
    bool operator==(const FormatKey &) const = default;
};

// Paragraph properties, in twips; RTF tab stops are measured from the paragraph's left edge
// before its indents.
struct ParagraphKey {
    // 0 is left, 1 centred, 2 right, 3 justified.
    quint8 align = 0;
    quint8 tabCount = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int leftIndent = 0;
    int firstIndent = 0;
    // The first tabCount entries are in use. The rest stay zero, which lets the defaulted
    // comparison work on the whole array.
    std::array<int, kMaxTabStops> tabs{};
    bool operator==(const ParagraphKey &) const = default;
};

// All that an opening brace saves and the matching closing brace restores.
struct State {
    Dest dest = Dest::Text;
    FormatKey format;
    int uc = 1;
    // Index of the enclosing field, or -1. Child groups inherit it, which is how the instruction
    // group and the result group, two siblings, find the same record.
    int field = -1;
    ParagraphKey paragraph;
    // Set in the group that holds the \pict word itself. pushGroup clears it for child groups, so
    // closing one of those does not finish the picture early.
    bool ownsPicture = false;
    bool ownsAttachment = false;
};

struct Font {
    QString name;
    int codePage = 0;
    bool named = false; // the entry's name is complete (';' seen)
};

// A field's instruction text as collected, and the link target worked out from it once, when the
// first result group starts.
struct FieldInfo {
    QString instruction;
    QString href;
    bool resolved = false;
};

// The picture being read. Its goal sizes are in twips and its scales in percent, where 100 is
// unscaled.
struct PictureInfo {
    enum Type { None, Png, Jpeg, Other } type = None;
    QByteArray data;
    // The first digit of a hex pair still waiting for its second, or -1. It is kept here because
    // line breaks and spaces may separate the two digits.
    int nibble = -1;
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
};

// The target of a HYPERLINK field instruction: the first argument that is not a switch, or
// "#bookmark" for a \l switch alone.
QString hyperlinkTarget(const QString &instruction)
{
    const QString text = instruction.trimmed();
    if (!text.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    QStringList tokens;
    // The length of the word HYPERLINK, which the test above has matched.
    qsizetype i = 9;
    while (i < text.size()) {
        while (i < text.size() && text.at(i).isSpace())
            ++i;
        if (i >= text.size())
            break;
        // Quotes let an argument hold spaces. When the closing quote is missing, the argument runs
        // to the end of the instruction.
        if (text.at(i) == u'"') {
            const qsizetype close = text.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? text.size() : close;
            tokens.append(text.mid(i + 1, end - i - 1));
            i = end + 1;
        } else {
            qsizetype end = i;
            while (end < text.size() && !text.at(end).isSpace())
                ++end;
            tokens.append(text.mid(i, end - i));
            i = end;
        }
    }
    QString url;
    QString bookmark;
    for (qsizetype t = 0; t < tokens.size(); ++t) {
        const QString &token = tokens.at(t);
        // \l, \o and \t consume the argument after them; other two-character switches stand alone.
        // HYPERLINK "page" \l "top" gives the tokens page, \l and top, and the result page#top.
        if (token.startsWith(u'\\') && token.size() == 2) {
            const QChar sw = token.at(1).toLower();
            if ((sw == u'l' || sw == u'o' || sw == u't') && t + 1 < tokens.size()) {
                if (sw == u'l')
                    bookmark = tokens.at(t + 1);
                ++t;
            }
            continue;
        }
        if (url.isEmpty())
            url = token;
    }
    if (url.isEmpty() && !bookmark.isEmpty())
        return QLatin1Char('#') + bookmark;
    if (!bookmark.isEmpty())
        return url + QLatin1Char('#') + bookmark;
    return url;
}

// Where the parser's output goes. The document sink builds the QTextDocument; the plain sink keeps
// only the text plainRendering would give, for callers that never look at the formatting: Qt's
// cursor insertion costs several times what the parsing does.
class DocumentSink {
public:
    // Lets the parser drop all run and block formatting work at compile time for a sink that
    // ignores it.
    static constexpr bool kFormats = true;
    using Result = std::unique_ptr<QTextDocument>;

    // The cursor is built on the document, so m_document has to be declared before m_cursor.
    DocumentSink() : m_document(std::make_unique<SandboxedDocument>()), m_cursor(m_document.get())
    {
        m_document->setUndoRedoEnabled(false);
        // Inside an edit block the cursor does not lay out text after every insertion.
        m_cursor.beginEditBlock();
    }

    void insertText(const QString &text, const QTextCharFormat &format) { m_cursor.insertText(text, format); }

    // Formats the block the cursor is in, that is, the paragraph whose text has been inserted but
    // whose end has not.
    void formatBlock(const ParagraphKey &key)
    {
        QTextBlockFormat format = m_cursor.blockFormat();
        const Qt::Alignment flags = key.align == 1   ? Qt::AlignHCenter
                                    : key.align == 2 ? Qt::AlignRight
                                    : key.align == 3 ? Qt::AlignJustify
                                                     : Qt::AlignLeft;
        format.setAlignment(flags);
        // A new block inherits the format of the one before it, so a zero has to clear the
        // property and not just be left out. 300 twips become 20 pixels.
        const auto set = [&](QTextFormat::Property property, int twips) {
            if (twips != 0)
                format.setProperty(property, twips / kTwipsPerPixel);
            else
                format.clearProperty(property);
        };
        set(QTextFormat::BlockTopMargin, key.spaceBefore);
        set(QTextFormat::BlockBottomMargin, key.spaceAfter);
        set(QTextFormat::BlockLeftMargin, key.leftIndent);
        // A first line that starts left of the paragraph's own edge would be cut off.
        set(QTextFormat::TextIndent, std::max(key.firstIndent, -key.leftIndent));
        // Qt measures tab stops from where the line starts, the first line's indent included.
        QList<QTextOption::Tab> tabs;
        // With left indent 600 and first indent -300 the line starts at 300, so a stop at 900
        // becomes (900 - 300) / 15 = 40 pixels. Stops at or before the line start are dropped.
        for (int i = 0; i < key.tabCount; ++i) {
            const int lineStart = key.leftIndent + std::max(key.firstIndent, -key.leftIndent);
            const qreal position = (key.tabs[i] - lineStart) / kTwipsPerPixel;
            if (position > 0)
                tabs.append(QTextOption::Tab(position, QTextOption::LeftTab));
        }
        if (tabs.isEmpty())
            format.clearProperty(QTextFormat::TabPositions);
        else
            format.setTabPositions(tabs);
        m_cursor.setBlockFormat(format);
    }

    void insertImage(const QImage &image, const QByteArray &bytes, const QTextCharFormat &runFormat, qreal width,
                     qreal height)
    {
        // Numbered from 1 within this document, so names do not collide here. Two documents can
        // use the same name for different images.
        const QUrl name(QStringLiteral("image-%1").arg(++m_images));
        m_document->addResource(QTextDocument::ImageResource, name, image);
        m_document->addResource(QTextDocument::UserResource, encodedImageUrl(name.toString()), bytes);
        QTextImageFormat imageFormat;
        // The run's format goes in first so that an image inside a link stays a link; the image's
        // own properties are then set over it.
        imageFormat.merge(runFormat);
        imageFormat.setObjectType(QTextFormat::ImageObject);
        imageFormat.setName(name.toString());
        // A size of zero means the RTF gave none, and the image's own pixel size is used.
        imageFormat.setWidth(width > 0 ? width : image.width());
        imageFormat.setHeight(height > 0 ? height : image.height());
        m_cursor.insertImage(imageFormat);
    }

    Result finish()
    {
        // The edit block must be closed before the document is handed over. The sink holds no
        // document afterwards, so this can be called once.
        m_cursor.endEditBlock();
        m_document->setUndoRedoEnabled(true);
        return std::move(m_document);
    }

private:
    std::unique_ptr<QTextDocument> m_document;
    QTextCursor m_cursor;
    int m_images = 0;
};

// Collects the characters that the document sink would insert, in the same order, with U+FFFC for
// an image.
class PlainSink {
public:
    static constexpr bool kFormats = false;
    using Result = QString;

    void insertText(const QString &text, const QTextCharFormat &) { m_text += text; }
    void formatBlock(const ParagraphKey &) {}
    void insertImage(const QImage &, const QByteArray &, const QTextCharFormat &, qreal, qreal)
    {
        m_text += QChar::ObjectReplacementCharacter;
    }

    // What plainRendering makes of these once the cursor has turned them into block or line breaks.
    Result finish()
    {
        // Must map the same characters as plainRendering, or the two ways of getting plain text
        // would differ.
        for (QChar &ch : m_text) {
            const char16_t c = ch.unicode();
            if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == 0xFDD0 || c == 0xFDD1)
                ch = u'\n';
        }
        return std::move(m_text);
    }

private:
    QString m_text;
};

// Reads RTF in one pass. run() splits the bytes into braces, control words and text; m_state says
// what they mean in the current group. Body text gathers in m_run until its format changes and
// then goes to the sink. Bytes in other code pages wait in m_bytes until they can be decoded
// together.
template <class Sink>
class Parser {
public:
    // Keeps pointers into data and to the attachments without copying either, so both have to
    // outlive the parser.
    Parser(const QByteArray &data, const Attachments *attachments)
        : m_p(data.constData()), m_end(data.constData() + data.size()), m_attachments(attachments)
    {}

    typename Sink::Result run();

private:
    void pushGroup();
    bool popGroup();
    void controlWord();
    void handleWord(std::string_view word, bool hasParam, int param);
    // handleWord's cases, by control-word group.
    void binaryData(bool hasParam, int param);
    bool destinationOverride(Kw kind, bool ignorable);
    bool unicodeWord(Kw kind, int param);
    void fontTableWord(Kw kind, int param);
    void colorTableWord(Kw kind, int param);
    void pictureWord(Kw kind, int param);
    void attachmentWord(Kw kind, int param);
    void textWord(const KeywordInfo &info, bool hasParam, int param);
    void startDestination(Kw kind);
    void characterWord(const KeywordInfo &info);
    void codePageWord(Kw kind, int param);
    void paragraphWord(Kw kind, int param);
    void formatWord(const KeywordInfo &info, bool hasParam, int param);
    void handleSymbol(char c);
    void hexByte(unsigned char byte);
    void textBytes(const char *bytes, qsizetype length);
    void pictureBytes(const char *bytes, qsizetype length);
    void flushBytes();
    void emitText(QStringView text);
    void emitUnit(char16_t unit);
    void emitCodePoint(char16_t unit);
    void emitParagraph();
    void prepareText();
    void flushRun();
    void applyBlockFormat();
    void finishPicture(const PictureInfo &picture);
    void finishAttachment();
    void insertImage(const QByteArray &bytes, const char *format, qreal width, qreal height);
    QTextCharFormat buildFormat(const FormatKey &key) const;
    CodePageDecoder &decoder();
    int currentCodePage() const;

    const char *m_p;
    const char *m_end;
    const Attachments *m_attachments;
    Sink m_sink;

    State m_state;
    // States of the enclosing groups, innermost last.
    std::vector<State> m_stack;
    // Open groups beyond kMaxDepth. They are counted so that their closing braces do not pop the
    // state of an outer group.
    int m_overflowDepth = 0;
    // Set by \* and cleared by the next word, text or brace.
    bool m_ignorable = false;
    int m_ucSkip = 0;

    int m_documentCodePage = 1252;
    // Keyed by the number in \f. A map, because a document may use any numbers, in any order.
    std::map<int, Font> m_fonts;
    int m_fontEntry = -1;
    std::vector<QColor> m_colors;
    // Parts of the colour entry being read; -1 means not given, which differs from 0.
    int m_red = -1, m_green = -1, m_blue = -1;
    // Entries are added but not removed, so the indexes held in saved states and formats stay
    // valid.
    std::vector<FieldInfo> m_fields;
    PictureInfo m_picture;
    QString m_attachmentName;
    int m_attachmentWidth = 0, m_attachmentHeight = 0;
    bool m_swallowPlaceholder = false;

    std::map<int, std::unique_ptr<CodePageDecoder>> m_decoders;
    // The code page, font and document code page for which m_decoder was chosen. While they match,
    // decoder() needs no lookup.
    int m_decoderCodePage = -1;
    int m_decoderFont = -1;
    int m_decoderDocumentCodePage = -1;
    CodePageDecoder *m_decoder = nullptr;
    // Undecoded bytes of a code page other than Windows-1252. They are gathered across text and
    // hex escapes, because a multi-byte character may be split between the two.
    QByteArray m_bytes;

    // Body text in one character format that the sink has not seen yet. It can span several
    // paragraphs.
    QString m_run;
    FormatKey m_runKey;
    QTextCharFormat m_runFormat;
    bool m_runFormatValid = false;
    // Set when m_state.format may have changed; prepareText does the actual comparison.
    bool m_formatDirty = true;
    char16_t m_highSurrogate = 0;
    // Starts at 1 because an empty document already has one block.
    int m_blocks = 1;
    // The paragraph properties that the sink's current block has.
    ParagraphKey m_blockKey;
    // Limits met on the way, reported once the document is done.
    bool m_nestedTooDeep = false;
    bool m_tooManyBlocks = false;
    int m_undecodedPictures = 0;
};

template <class Sink>
typename Sink::Result Parser<Sink>::run()
{
    while (m_p < m_end) {
        const char c = *m_p;
        if (c == '{') {
            ++m_p;
            pushGroup();
        } else if (c == '}') {
            ++m_p;
            if (!popGroup())
                break;
        } else if (c == '\\') {
            controlWord();
        } else if (c == '\r' || c == '\n') {
            // Raw line breaks only wrap the RTF source and are not text.
            ++m_p;
        } else {
            const char *start = m_p;
            while (m_p < m_end && *m_p != '\\' && *m_p != '{' && *m_p != '}' && *m_p != '\r' && *m_p != '\n')
                ++m_p;
            m_ignorable = false;
            textBytes(start, m_p - start);
        }
    }
    // The order matters: decoding the last bytes can add text or leave half a surrogate pair,
    // which has to reach the run before it is flushed. The final paragraph often has no \par, so
    // its properties are applied last.
    flushBytes();
    if (m_highSurrogate) {
        m_highSurrogate = 0;
        prepareText();
        m_run.append(QChar::ReplacementCharacter);
    }
    flushRun();
    applyBlockFormat();
    if (m_nestedTooDeep)
        qCDebug(lcRichText) << "RTF groups nested deeper than" << kMaxDepth << "take their parent's formatting";
    if (m_tooManyBlocks)
        qCDebug(lcRichText) << "RTF paragraphs beyond" << kMaxBlocks << "became line breaks";
    if (m_undecodedPictures > 0)
        qCDebug(lcRichText) << "dropped" << m_undecodedPictures << "RTF pictures that do not decode";
    return m_sink.finish();
}

template <class Sink>
void Parser<Sink>::pushGroup()
{
    // Bytes are decoded under the state they were read in, before the group changes the font or
    // destination.
    flushBytes();
    m_ucSkip = 0;
    m_ignorable = false;
    if (static_cast<int>(m_stack.size()) >= kMaxDepth) {
        ++m_overflowDepth;
        m_nestedTooDeep = true;
        return;
    }
    // The child group starts with a copy of everything except ownership of a picture or an
    // attachment.
    m_stack.push_back(m_state);
    m_state.ownsPicture = false;
    m_state.ownsAttachment = false;
}

template <class Sink>
bool Parser<Sink>::popGroup()
{
    flushBytes();
    m_ucSkip = 0;
    m_ignorable = false;
    // Groups whose state was not saved are the innermost ones, so they close first.
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return true;
    }
    // The outermost group closing ends the document; whatever follows it is not part of it.
    if (m_stack.size() <= 1)
        return false;
    // Kept because finishing a picture or attachment happens in the parent's state: whether it is
    // inserted depends on the parent's destination.
    const State closing = m_state;
    m_state = m_stack.back();
    m_stack.pop_back();
    // The restored format may differ from that of the current run.
    m_formatDirty = true;
    if (closing.ownsPicture) {
        PictureInfo picture = std::move(m_picture);
        m_picture = PictureInfo{};
        finishPicture(picture);
    }
    if (closing.ownsAttachment)
        finishAttachment();
    return true;
}

template <class Sink>
void Parser<Sink>::controlWord()
{
    ++m_p; // the backslash
    if (m_p >= m_end)
        return;
    const char c = *m_p;
    if (isLetter(c)) {
        const char *start = m_p;
        while (m_p < m_end && isLetter(*m_p))
            ++m_p;
        const std::string_view word(start, static_cast<size_t>(m_p - start));
        bool hasParam = false;
        bool negative = false;
        qint64 value = 0;
        // A minus sign belongs to the parameter only when a digit follows; otherwise it stays in
        // the input as text.
        if (m_p + 1 < m_end && *m_p == '-' && m_p[1] >= '0' && m_p[1] <= '9') {
            negative = true;
            ++m_p;
        }
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
            hasParam = true;
            // The cap at 2 to the power 40 keeps a long row of digits from overflowing 64 bits.
            // The result is clamped to the range of int below.
            value = std::min<qint64>(value * 10 + (*m_p - '0'), qint64(1) << 40);
            ++m_p;
        }
        // One space after a control word is its delimiter and is consumed; further spaces are
        // text.
        if (m_p < m_end && *m_p == ' ')
            ++m_p;
        if (negative)
            value = -value;
        const int param = static_cast<int>(std::clamp<qint64>(value, INT_MIN, INT_MAX));
        // A word of more than 32 letters is passed on as empty, which is unknown. It still uses up
        // a pending \* or counts as a fallback character.
        handleWord(word.size() > 32 ? std::string_view() : word, hasParam, param);
        return;
    }
    if (c == '\'') {
        ++m_p;
        if (m_p + 1 < m_end && isHex(m_p[0]) && isHex(m_p[1])) {
            // Two hex digits make one byte: \'e9 gives 14 * 16 + 9 = 233.
            const int byte = hexValue(m_p[0]) * 16 + hexValue(m_p[1]);
            m_p += 2;
            m_ignorable = false;
            hexByte(static_cast<unsigned char>(byte));
        } else {
            // Truncated: drop what there is of it.
            while (m_p < m_end && isHex(*m_p) && m_p - 1 < m_end)
                ++m_p;
        }
        return;
    }
    ++m_p;
    // A backslash before CR LF ends one paragraph, not two.
    if (c == '\r' && m_p < m_end && *m_p == '\n')
        ++m_p;
    handleSymbol(c);
}

template <class Sink>
void Parser<Sink>::handleSymbol(char c)
{
    flushBytes();
    // A control symbol counts as one fallback character, \* included.
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    if (c == '*') {
        m_ignorable = true;
        return;
    }
    m_ignorable = false;
    switch (c) {
    case '\\':
    case '{':
    case '}':
        emitUnit(static_cast<char16_t>(c));
        break;
    case '~':
        emitUnit(0x00A0);
        break;
    case '_':
        emitUnit(0x2011);
        break;
    case '\n':
    // A backslash at the end of a source line is another way to write \par.
    case '\r':
        emitParagraph();
        break;
    case '\t':
        emitUnit(u'\t');
        break;
    default: // \- (optional hyphen), \: and \| are dropped
        break;
    }
}

template <class Sink>
void Parser<Sink>::hexByte(unsigned char byte)
{
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    switch (m_state.dest) {
    case Dest::Skip:
    case Dest::ColorTable:
        return;
    // Inside a picture, an escaped byte is image data as it stands and needs no decoding.
    case Dest::Picture:
        if (m_picture.type == PictureInfo::Png || m_picture.type == PictureInfo::Jpeg)
            m_picture.data.append(static_cast<char>(byte));
        return;
    default:
        break;
    }
    CodePageDecoder &dec = decoder();
    // Windows-1252 has one byte per character, so the byte can be converted at once. Other code
    // pages wait for flushBytes.
    if (dec.isWindows1252()) {
        emitUnit(windows1252(byte));
        return;
    }
    m_bytes.append(static_cast<char>(byte));
}

template <class Sink>
void Parser<Sink>::textBytes(const char *bytes, qsizetype length)
{
    if (m_state.dest == Dest::Skip)
        return;
    if (m_state.dest == Dest::Picture) {
        pictureBytes(bytes, length);
        return;
    }
    // Each byte of plain text counts as one fallback character. When the text is shorter than the
    // count, the rest is taken from what follows.
    if (m_ucSkip > 0) {
        const qsizetype skipped = std::min<qsizetype>(length, m_ucSkip);
        m_ucSkip -= static_cast<int>(skipped);
        bytes += skipped;
        length -= skipped;
    }
    if (length <= 0)
        return;
    CodePageDecoder &dec = decoder();
    if (!dec.isWindows1252()) {
        m_bytes.append(bytes, length);
        return;
    }
    // Font names, instructions and similar text go unit by unit, as emitUnit decides where each
    // one belongs.
    if (m_state.dest != Dest::Text) {
        QString decoded;
        dec.decode(bytes, length, decoded);
        emitText(decoded);
        return;
    }
    // The common case: Windows-1252 text straight into the run.
    if (m_highSurrogate || m_swallowPlaceholder) {
        // emitCodePoint handles a waiting surrogate or placeholder, so the first byte goes through
        // it before the bulk copy below.
        emitUnit(windows1252(static_cast<unsigned char>(*bytes)));
        ++bytes;
        --length;
    }
    prepareText();
    const qsizetype start = m_run.size();
    // Sized for one unit per byte and cut to n afterwards, because control characters other than
    // tab are dropped.
    m_run.resize(start + length);
    char16_t *out = reinterpret_cast<char16_t *>(m_run.data()) + start;
    qsizetype n = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x20 && b < 0x80)
            out[n++] = b;
        else if (b >= 0x80)
            out[n++] = windows1252(b);
        else if (b == '\t')
            out[n++] = u'\t';
    }
    m_run.resize(start + n);
}

template <class Sink>
void Parser<Sink>::pictureBytes(const char *bytes, qsizetype length)
{
    if (m_picture.type != PictureInfo::Png && m_picture.type != PictureInfo::Jpeg)
        return;
    for (qsizetype i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (!isHex(c))
            continue;
        // For the digits 8 and 9, the 8 is held and the 9 completes 8 * 16 + 9 = 137. Characters
        // that are not hex digits are passed over and leave the held digit in place.
        if (m_picture.nibble < 0) {
            m_picture.nibble = hexValue(c);
        } else {
            m_picture.data.append(static_cast<char>(m_picture.nibble * 16 + hexValue(c)));
            m_picture.nibble = -1;
        }
    }
}

// Has to run before the font, code page or destination can change, so braces, control words and
// symbols all begin with it.
template <class Sink>
void Parser<Sink>::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    QString decoded;
    decoder().decode(m_bytes.constData(), m_bytes.size(), decoded);
    m_bytes.clear();
    emitText(decoded);
}

template <class Sink>
void Parser<Sink>::emitText(QStringView text)
{
    for (QChar ch : text)
        emitUnit(ch.unicode());
}

template <class Sink>
void Parser<Sink>::emitUnit(char16_t unit)
{
    switch (m_state.dest) {
    case Dest::Text:
        emitCodePoint(unit);
        return;
    case Dest::FontTable: {
        auto it = m_fonts.find(m_fontEntry);
        // Once ';' has closed a font's name, further text in its entry is ignored.
        if (it == m_fonts.end() || it->second.named)
            return;
        if (unit == u';')
            it->second.named = true;
        else if (it->second.name.size() < kMaxShortText)
            it->second.name.append(QChar(unit));
        return;
    }
    case Dest::ColorTable:
        // A semicolon ends a colour entry. One without parts adds an invalid colour, which keeps
        // its place in the numbering but sets nothing; parts left out of a partly given colour
        // count as 0.
        if (unit == u';' && m_colors.size() < kMaxTableEntries) {
            if (m_red < 0 && m_green < 0 && m_blue < 0)
                m_colors.emplace_back();
            else
                m_colors.emplace_back(std::max(m_red, 0), std::max(m_green, 0), std::max(m_blue, 0));
            m_red = m_green = m_blue = -1;
        }
        return;
    case Dest::FieldInstruction:
        if (m_state.field >= 0 && m_fields[m_state.field].instruction.size() < kMaxShortText)
            m_fields[m_state.field].instruction.append(QChar(unit));
        return;
    case Dest::Attachment:
        if (m_attachmentName.size() < kMaxShortText)
            m_attachmentName.append(QChar(unit));
        return;
    case Dest::Skip:
    case Dest::Picture:
        return;
    }
}

// Text in the body: joins surrogate pairs, replaces unpaired halves and drops the placeholder
// character that follows an attachment.
template <class Sink>
void Parser<Sink>::emitCodePoint(char16_t unit)
{
    if (m_swallowPlaceholder) {
        // The flag covers one unit: it is cleared whether or not that unit is the placeholder.
        m_swallowPlaceholder = false;
        if (unit == 0x00AC || unit == 0xFFFC)
            return;
    }
    // Control characters other than tab are dropped, except that a decoded line feed or carriage
    // return ends the paragraph.
    if (unit < 0x20 && unit != u'\t') {
        if (unit == u'\n' || unit == u'\r')
            emitParagraph();
        return;
    }
    // The cursor would make a block of each of these: they count towards the paragraph cap.
    if (unit == QChar::ParagraphSeparator || unit == 0xFDD0 || unit == 0xFDD1) {
        emitParagraph();
        return;
    }
    // U+FFFC in the plain rendering stands for an attachment alone; the writer drops stray ones too.
    if (unit == 0xFFFC)
        return;
    prepareText();
    // The high half was held back. It goes into the run with its low half, or as U+FFFD when
    // something else follows.
    if (m_highSurrogate) {
        const char16_t high = m_highSurrogate;
        m_highSurrogate = 0;
        if (QChar::isLowSurrogate(unit)) {
            m_run.append(QChar(high));
            m_run.append(QChar(unit));
            return;
        }
        m_run.append(QChar::ReplacementCharacter);
    }
    if (QChar::isHighSurrogate(unit)) {
        m_highSurrogate = unit;
        return;
    }
    if (QChar::isLowSurrogate(unit)) {
        m_run.append(QChar::ReplacementCharacter);
        return;
    }
    m_run.append(QChar(unit));
}

template <class Sink>
void Parser<Sink>::emitParagraph()
{
    if (m_state.dest != Dest::Text)
        return;
    m_swallowPlaceholder = false;
    if (m_blocks >= kMaxBlocks) {
        // The line separator keeps the text apart without a new block. emitCodePoint passes it
        // through as text, so this does not call back here.
        m_tooManyBlocks = true;
        emitCodePoint(QChar::LineSeparator);
        return;
    }
    prepareText();
    if (m_highSurrogate) {
        m_highSurrogate = 0;
        m_run.append(QChar::ReplacementCharacter);
    }
    // Paragraphs with equal properties stay in one run. When they differ, the waiting text is
    // inserted first, so that the cursor is in the current paragraph and the new properties do not
    // reach earlier ones.
    if (Sink::kFormats && !(m_state.paragraph == m_blockKey)) {
        flushRun();
        applyBlockFormat();
    }
    m_run.append(QChar::ParagraphSeparator);
    ++m_blocks;
}

template <class Sink>
void Parser<Sink>::applyBlockFormat()
{
    if constexpr (!Sink::kFormats)
        return;
    // Paragraph properties are those in force when the paragraph ends.
    flushRun();
    // Blocks inherit their format from the one before, so nothing needs setting while the
    // properties stay the same.
    if (m_state.paragraph == m_blockKey)
        return;
    m_sink.formatBlock(m_state.paragraph);
    m_blockKey = m_state.paragraph;
}

// Must be called before text is added to m_run: it flushes text of the old format, and the
// addition would otherwise take on the wrong one.
template <class Sink>
void Parser<Sink>::prepareText()
{
    // Without formats the run is never split.
    if constexpr (!Sink::kFormats)
        return;
    if (!m_formatDirty)
        return;
    m_formatDirty = false;
    // Changes that cancel out, such as a bold group without text, leave the run in one piece.
    if (m_runFormatValid && m_state.format == m_runKey)
        return;
    flushRun();
    m_runKey = m_state.format;
    m_runFormat = buildFormat(m_runKey);
    m_runFormatValid = true;
}

template <class Sink>
void Parser<Sink>::flushRun()
{
    if (m_run.isEmpty())
        return;
    m_sink.insertText(m_run, m_runFormat);
    // resize(0) keeps the allocated memory for the next run, which clear() would release.
    m_run.resize(0);
}

template <class Sink>
QTextCharFormat Parser<Sink>::buildFormat(const FormatKey &key) const
{
    QTextCharFormat format;
    if (key.bold)
        format.setFontWeight(QFont::Bold);
    if (key.italic)
        format.setFontItalic(true);
    if (key.underline)
        format.setUnderlineStyle(static_cast<QTextCharFormat::UnderlineStyle>(key.underline));
    if (key.strike)
        format.setFontStrikeOut(true);
    if (key.vertical == 1)
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (key.vertical == 2)
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // A font missing from the table, or one with an empty name, leaves the family unset.
    if (key.font >= 0) {
        auto it = m_fonts.find(key.font);
        if (it != m_fonts.end()) {
            const QString name = it->second.name.trimmed();
            if (!name.isEmpty())
                format.setFontFamilies({name});
        }
    }
    if (key.sizeMilli > 0)
        format.setFontPointSize(key.sizeMilli / 1000.0);
    // Index 0 is the automatic colour: no attribute, so the view's own colour applies.
    if (key.foreground > 0 && key.foreground < static_cast<int>(m_colors.size()) && m_colors[key.foreground].isValid())
        format.setForeground(m_colors[key.foreground]);
    if (key.background > 0 && key.background < static_cast<int>(m_colors.size()) && m_colors[key.background].isValid())
        format.setBackground(m_colors[key.background]);
    // The link is set in startDestination after the field's target is resolved, so href is already
    // filled in.
    if (key.link >= 0) {
        format.setAnchor(true);
        format.setAnchorHref(m_fields[key.link].href);
    }
    return format;
}

template <class Sink>
int Parser<Sink>::currentCodePage() const
{
    // The font's own code page takes precedence; 0 means it has none and the document's applies.
    if (m_state.format.font >= 0) {
        auto it = m_fonts.find(m_state.format.font);
        if (it != m_fonts.end() && it->second.codePage > 0)
            return it->second.codePage;
    }
    return m_documentCodePage;
}

template <class Sink>
CodePageDecoder &Parser<Sink>::decoder()
{
    // The usual case, with the same font and document code page as last time, is answered without
    // touching either map.
    if (m_decoder && m_decoderFont == m_state.format.font && m_decoderDocumentCodePage == m_documentCodePage)
        return *m_decoder;
    m_decoderFont = m_state.format.font;
    m_decoderDocumentCodePage = m_documentCodePage;
    int codePage = currentCodePage();
    if (codePage == m_decoderCodePage && m_decoder)
        return *m_decoder;
    auto it = m_decoders.find(codePage);
    if (it == m_decoders.end()) {
        // At the limit a new code page is read as Windows-1252. Its decoder may be added on top of
        // the limit, but just once.
        if (static_cast<int>(m_decoders.size()) >= kMaxDecoders)
            codePage = 1252;
        it = m_decoders.find(codePage);
        if (it == m_decoders.end())
            it = m_decoders.emplace(codePage, std::make_unique<CodePageDecoder>(codePage)).first;
    }
    m_decoderCodePage = codePage;
    m_decoder = it->second.get();
    return *m_decoder;
}

template <class Sink>
void Parser<Sink>::handleWord(std::string_view word, bool hasParam, int param)
{
    flushBytes();
    // Read and cleared at once, so \* affects no word but the next.
    const bool ignorable = m_ignorable;
    m_ignorable = false;
    const KeywordInfo *known = findKeyword(word);
    const KeywordInfo info = known ? *known : KeywordInfo{Kw::Unknown};

    // Handled before any test that could return early: the raw bytes may contain braces and
    // backslashes, and have to be stepped over even in a skipped group.
    if (info.kind == Kw::Bin) {
        binaryData(hasParam, param);
        return;
    }
    // A whole control word, parameter included, counts as one fallback character.
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    // The order counts: a skipped group ignores all words, destinations are recognised next, and
    // Unicode escapes then apply in whatever destination is left.
    if (m_state.dest == Dest::Skip || destinationOverride(info.kind, ignorable) || unicodeWord(info.kind, param))
        return;

    switch (m_state.dest) {
    case Dest::FontTable:
        fontTableWord(info.kind, param);
        return;
    case Dest::ColorTable:
        colorTableWord(info.kind, param);
        return;
    case Dest::Picture:
        pictureWord(info.kind, param);
        return;
    case Dest::Attachment:
        attachmentWord(info.kind, param);
        return;
    case Dest::FieldInstruction:
    case Dest::Skip:
        return;
    case Dest::Text:
        textWord(info, hasParam, param);
        return;
    }
}

// \binN: N raw bytes follow, which count as one character for \uc skipping.
template <class Sink>
void Parser<Sink>::binaryData(bool hasParam, int param)
{
    const qsizetype available = m_end - m_p;
    // A missing or negative length gives 0, and one past the end of the data is cut to what
    // remains.
    const qsizetype length = hasParam ? std::clamp<qsizetype>(param, 0, available) : 0;
    if (m_state.dest == Dest::Picture && m_ucSkip == 0 &&
        (m_picture.type == PictureInfo::Png || m_picture.type == PictureInfo::Jpeg))
        m_picture.data.append(m_p, length);
    m_p += length;
    if (m_ucSkip > 0)
        --m_ucSkip;
}

// Destinations this reader understands even after \*; anything else after \* is skipped with its
// group, as are the destinations it does not read. True when the word was one of these.
template <class Sink>
bool Parser<Sink>::destinationOverride(Kw kind, bool ignorable)
{
    switch (kind) {
    case Kw::FieldInstruction:
        // An instruction is collected only directly in the body text of a field; anywhere else its
        // group is skipped.
        if (m_state.dest == Dest::Text && m_state.field >= 0)
            m_state.dest = Dest::FieldInstruction;
        else
            m_state.dest = Dest::Skip;
        return true;
    // The group is entered as if the word were not there, even after \*, so that the \pict inside
    // it is read normally.
    case Kw::ShapePicture:
        return true;
    default:
        break;
    }
    // After \* even a known word starts a skipped group, unless it was handled above.
    if (ignorable || kind == Kw::SkipDestination) {
        m_state.dest = Dest::Skip;
        return true;
    }
    return false;
}

// Unicode escapes apply in every destination that holds text (font names, field instructions).
template <class Sink>
bool Parser<Sink>::unicodeWord(Kw kind, int param)
{
    if (kind == Kw::Uc) {
        m_state.uc = std::clamp(param, 0, 1000);
        return true;
    }
    if (kind == Kw::U) {
        int value = param;
        if (value < 0)
            value += 65536;
        emitUnit(value >= 0 && value <= 0xFFFF ? static_cast<char16_t>(value) : char16_t(0xFFFD));
        m_ucSkip = m_state.uc;
        return true;
    }
    return false;
}

template <class Sink>
void Parser<Sink>::fontTableWord(Kw kind, int param)
{
    if (kind == Kw::Font) {
        m_fontEntry = param;
        // At the limit, a number already in the table can still be defined again; a new one is
        // ignored.
        if (m_fonts.size() < static_cast<size_t>(kMaxTableEntries) || m_fonts.count(param))
            m_fonts[param] = Font{};
    } else if (kind == Kw::FontCharset || kind == Kw::FontCodePage) {
        auto it = m_fonts.find(m_fontEntry);
        // The font's code page may change while its number does not, and decoder() would not
        // notice that by itself.
        m_decoder = nullptr;
        if (it != m_fonts.end())
            it->second.codePage = kind == Kw::FontCharset ? codePageForCharset(param) : std::max(param, 0);
    }
}

template <class Sink>
void Parser<Sink>::colorTableWord(Kw kind, int param)
{
    if (kind == Kw::Red)
        m_red = std::clamp(param, 0, 255);
    else if (kind == Kw::Green)
        m_green = std::clamp(param, 0, 255);
    else if (kind == Kw::Blue)
        m_blue = std::clamp(param, 0, 255);
}

template <class Sink>
void Parser<Sink>::pictureWord(Kw kind, int param)
{
    switch (kind) {
    case Kw::PngBlip:
        m_picture.type = PictureInfo::Png;
        break;
    case Kw::JpegBlip:
        m_picture.type = PictureInfo::Jpeg;
        break;
    case Kw::OtherBlip:
        m_picture.type = PictureInfo::Other;
        // Other formats are not decoded, so data gathered so far is released, and what follows is
        // ignored because of the type.
        m_picture.data.clear();
        break;
    case Kw::PicW:
        m_picture.picw = param;
        break;
    case Kw::PicH:
        m_picture.pich = param;
        break;
    case Kw::PicWGoal:
        m_picture.goalw = param;
        break;
    case Kw::PicHGoal:
        m_picture.goalh = param;
        break;
    case Kw::PicScaleX:
        m_picture.scalex = param;
        break;
    case Kw::PicScaleY:
        m_picture.scaley = param;
        break;
    default:
        break;
    }
}

template <class Sink>
void Parser<Sink>::attachmentWord(Kw kind, int param)
{
    if (kind == Kw::Width)
        m_attachmentWidth = param;
    else if (kind == Kw::Height)
        m_attachmentHeight = param;
}

template <class Sink>
void Parser<Sink>::textWord(const KeywordInfo &info, bool hasParam, int param)
{
    switch (textWordGroup(info.kind)) {
    case TextWordGroup::Ignored:
        return;
    case TextWordGroup::Destination:
        startDestination(info.kind);
        return;
    case TextWordGroup::Character:
        characterWord(info);
        return;
    case TextWordGroup::CodePage:
        codePageWord(info.kind, param);
        return;
    case TextWordGroup::Paragraph:
        paragraphWord(info.kind, param);
        return;
    case TextWordGroup::Format:
        formatWord(info, hasParam, param);
        // Set after any format word; prepareText finds out whether something really changed.
        m_formatDirty = true;
        return;
    }
}

template <class Sink>
void Parser<Sink>::startDestination(Kw kind)
{
    switch (kind) {
    case Kw::FontTable:
        m_state.dest = Dest::FontTable;
        m_fontEntry = -1;
        break;
    case Kw::ColorTable:
        m_state.dest = Dest::ColorTable;
        m_red = m_green = m_blue = -1;
        break;
    case Kw::Picture:
        m_state.dest = Dest::Picture;
        // Marks this group as the one whose closing brace inserts the picture.
        m_state.ownsPicture = true;
        m_picture = PictureInfo{};
        break;
    case Kw::Field:
        if (m_fields.size() < static_cast<size_t>(INT_MAX / 2)) {
            m_fields.emplace_back();
            // The index lives in this group's state, so it ends with the field. Nested fields get
            // records of their own.
            m_state.field = static_cast<int>(m_fields.size() - 1);
        }
        break;
    case Kw::FieldResult:
        // Relies on the instruction coming before the result. A field with several results
        // resolves its target once and reuses it.
        if (m_state.field >= 0) {
            FieldInfo &field = m_fields[m_state.field];
            if (!field.resolved) {
                field.href = hyperlinkTarget(field.instruction);
                field.resolved = true;
            }
            if (!field.href.isEmpty()) {
                // Stored in the state of the result group, so the link ends when that group
                // closes.
                m_state.format.link = m_state.field;
                m_formatDirty = true;
            }
        }
        break;
    case Kw::NeXTGraphic:
        m_state.dest = Dest::Attachment;
        m_state.ownsAttachment = true;
        m_attachmentName.clear();
        m_attachmentWidth = m_attachmentHeight = 0;
        break;
    default:
        break;
    }
}

template <class Sink>
void Parser<Sink>::characterWord(const KeywordInfo &info)
{
    switch (info.kind) {
    case Kw::Par:
        emitParagraph();
        break;
    case Kw::Line:
        emitCodePoint(QChar::LineSeparator);
        break;
    case Kw::Tab:
    // Table cells become tab-separated text, as the reader builds no tables.
    case Kw::Cell:
        emitCodePoint(u'\t');
        break;
    case Kw::Char:
        emitCodePoint(info.value);
        break;
    default:
        break;
    }
}

template <class Sink>
void Parser<Sink>::codePageWord(Kw kind, int param)
{
    switch (kind) {
    case Kw::Ansi:
        m_documentCodePage = 1252;
        break;
    case Kw::Mac:
        m_documentCodePage = 10000;
        break;
    case Kw::Pc:
        m_documentCodePage = 437;
        break;
    case Kw::Pca:
        m_documentCodePage = 850;
        break;
    case Kw::AnsiCodePage:
        // Applies to text whose font names no code page of its own. A missing or non-positive
        // number means 1252.
        m_documentCodePage = param > 0 ? param : 1252;
        break;
    default:
        break;
    }
}

template <class Sink>
void Parser<Sink>::paragraphWord(Kw kind, int param)
{
    ParagraphKey &paragraph = m_state.paragraph;
    const int twips = std::clamp(param, -kMaxParagraphTwips, kMaxParagraphTwips);
    switch (kind) {
    // Resets the paragraph properties, tab stops included, and leaves the character format alone.
    case Kw::Pard:
        paragraph = ParagraphKey{};
        break;
    case Kw::AlignLeft:
        paragraph.align = 0;
        break;
    case Kw::AlignCenter:
        paragraph.align = 1;
        break;
    case Kw::AlignRight:
        paragraph.align = 2;
        break;
    case Kw::AlignJustify:
        paragraph.align = 3;
        break;
    case Kw::SpaceBefore:
        paragraph.spaceBefore = std::max(0, twips);
        break;
    case Kw::SpaceAfter:
        paragraph.spaceAfter = std::max(0, twips);
        break;
    case Kw::LeftIndent:
        paragraph.leftIndent = std::max(0, twips);
        break;
    case Kw::FirstIndent:
        // May be negative, which gives a hanging first line. formatBlock limits it to the left
        // indent.
        paragraph.firstIndent = twips;
        break;
    case Kw::TabStop:
        // Stops add up in the order written until \pard clears them; positions of zero or less are
        // ignored.
        if (paragraph.tabCount < kMaxTabStops && twips > 0)
            paragraph.tabs[paragraph.tabCount++] = twips;
        break;
    default:
        break;
    }
}

template <class Sink>
void Parser<Sink>::formatWord(const KeywordInfo &info, bool hasParam, int param)
{
    FormatKey &format = m_state.format;
    // A switch without a parameter turns on: \b and \b1 are bold, \b0 is not.
    const auto flag = [&] { return !hasParam || param != 0; };
    switch (info.kind) {
    case Kw::Font:
        format.font = param;
        break;
    case Kw::Plain: {
        // The link comes from the enclosing field and not from formatting, so \plain must not end
        // it.
        const int link = format.link;
        format = FormatKey{};
        format.link = link;
        break;
    }
    case Kw::Bold:
        format.bold = flag();
        break;
    case Kw::Italic:
        format.italic = flag();
        break;
    case Kw::Underline:
        format.underline = flag() ? static_cast<quint8>(info.value) : 0;
        break;
    case Kw::UnderlineNone:
        format.underline = 0;
        break;
    case Kw::Strike:
        format.strike = flag();
        break;
    case Kw::FontSize:
        // \fs counts half points: \fs24 gives 24 * 500 = 12000, or 12 points. The product is taken
        // in 64 bits, as a large parameter would overflow int. \fs0 goes back to no size.
        if (hasParam && param > 0)
            format.sizeMilli = static_cast<int>(std::clamp<qint64>(qint64(param) * 500, kMinFontMilli, kMaxFontMilli));
        else if (hasParam && param == 0)
            format.sizeMilli = 0;
        break;
    case Kw::FontSizeMilli:
        if (hasParam && param > 0)
            format.sizeMilli = std::clamp(param, kMinFontMilli, kMaxFontMilli);
        break;
    case Kw::Foreground:
        format.foreground = std::max(param, 0);
        break;
    case Kw::Background:
        format.background = std::max(param, 0);
        break;
    case Kw::Super:
        format.vertical = 1;
        break;
    case Kw::Sub:
        format.vertical = 2;
        break;
    case Kw::NoSuperSub:
        format.vertical = 0;
        break;
    default:
        break;
    }
}

template <class Sink>
void Parser<Sink>::finishPicture(const PictureInfo &picture)
{
    // The state is the parent's by now, so a picture inside a font table, say, is dropped.
    if (m_state.dest != Dest::Text || picture.data.isEmpty())
        return;
    if (picture.type != PictureInfo::Png && picture.type != PictureInfo::Jpeg)
        return;
    // 1440 twips at a scale of 50 give 1440 / 20 * 50 / 100 = 36. The scale is capped at 10000
    // percent, and 0 stands for no usable size.
    const auto goal = [](int twips, int scale) {
        return twips > 0 && scale > 0 ? qreal(twips) / 20.0 * std::min(scale, 10000) / 100.0 : 0.0;
    };
    insertImage(picture.data, picture.type == PictureInfo::Png ? "PNG" : "JPEG", goal(picture.goalw, picture.scalex),
                goal(picture.goalh, picture.scaley));
}

template <class Sink>
void Parser<Sink>::finishAttachment()
{
    const QString name = m_attachmentName.trimmed();
    const qreal width = m_attachmentWidth > 0 ? m_attachmentWidth / 20.0 : 0.0;
    const qreal height = m_attachmentHeight > 0 ? m_attachmentHeight / 20.0 : 0.0;
    m_attachmentName.clear();
    if (m_state.dest != Dest::Text)
        return;
    if (m_attachments) {
        auto it = m_attachments->constFind(name);
        if (it != m_attachments->constEnd())
            insertImage(it.value(), nullptr, width, height);
    }
    // Set even when the file is missing, because the placeholder character follows the group
    // either way.
    m_swallowPlaceholder = true;
}

template <class Sink>
void Parser<Sink>::insertImage(const QByteArray &bytes, const char *format, qreal width, qreal height)
{
    QImage image;
    // A null format lets Qt detect it from the content, as attachments do not state theirs. The
    // plain sink decodes images too, so that a broken one leaves no character in either result.
    if (!image.loadFromData(bytes, format) || image.isNull()) {
        ++m_undecodedPictures;
        return;
    }
    if (m_highSurrogate) {
        m_highSurrogate = 0;
        prepareText();
        m_run.append(QChar::ReplacementCharacter);
    }
    // Text before the image goes to the sink first to keep the order. prepareText also brings
    // m_runFormat up to date, and the image takes that format.
    prepareText();
    flushRun();
    m_sink.insertImage(image, bytes, m_runFormat, width, height);
}

template <class Sink>
std::optional<typename Sink::Result> parse(const QByteArray &data, const Attachments *attachments)
{
    qsizetype start = 0;
    while (start < data.size() &&
           (data[start] == ' ' || data[start] == '\t' || data[start] == '\r' || data[start] == '\n'))
        ++start;
    // The length is tested first, so the five-byte view stays inside the data.
    if (data.size() - start < 5 || std::string_view(data.constData() + start, 5) != "{\\rtf") {
        qCDebug(lcRichText) << "refused" << data.size() << "bytes that do not start as an RTF document";
        return std::nullopt;
    }
    // Held in a local variable because the parser points into it until run() returns.
    const QByteArray body = start == 0 ? data : data.mid(start);
    Parser<Sink> parser(body, attachments);
    return parser.run();
}

} // namespace

std::unique_ptr<QTextDocument> parseRtf(const QByteArray &data, const Attachments *attachments)
{
    auto document = parse<DocumentSink>(data, attachments);
    // A refused input arrives as nullopt and leaves as nullptr.
    return document ? std::move(*document) : nullptr;
}

std::optional<QString> parseRtfPlainText(const QByteArray &data, const Attachments *attachments)
{
    return parse<PlainSink>(data, attachments);
}

} // namespace tesserine::richtext
