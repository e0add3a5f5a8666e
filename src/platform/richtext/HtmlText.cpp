// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// What is read of HTML without building a document: its nesting depth, and its text. Both are one
// linear pass, for HTML that Qt's parser would take far too long over (its cost grows with the
// depth of nesting for every element).
#include "RichText.h"

#include <QSet>

#include <algorithm>

namespace tesserine {

namespace {

using namespace Qt::StringLiterals;

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isNameChar(QChar c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u':' || c == u'_';
}

bool isDigit(QChar c, bool hex)
{
    return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
}

bool isHtmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Elements that never have content.
const QSet<QString> &voidElements()
{
    static const QSet<QString> names = {u"area"_s,  u"base"_s,   u"br"_s,    u"col"_s,  u"embed"_s,
                                        u"hr"_s,    u"img"_s,    u"input"_s, u"link"_s, u"meta"_s,
                                        u"param"_s, u"source"_s, u"track"_s, u"wbr"_s};
    return names;
}

// Elements a parser closes by itself at the next one of their kind, so they do not pile up.
const QSet<QString> &implicitlyClosedElements()
{
    static const QSet<QString> names = {u"p"_s,        u"li"_s,     u"dt"_s,       u"dd"_s,    u"tr"_s,    u"td"_s,
                                        u"th"_s,       u"option"_s, u"optgroup"_s, u"thead"_s, u"tbody"_s, u"tfoot"_s,
                                        u"colgroup"_s, u"rb"_s,     u"rt"_s,       u"rp"_s};
    return names;
}

// Elements whose content is not shown as text: the first ones hold raw text up to their end tag.
bool isRawTextElement(const QString &name)
{
    return name == u"script" || name == u"style" || name == u"title";
}
bool isHiddenElement(const QString &name)
{
    return isRawTextElement(name) || name == u"template" || name == u"head";
}

// Elements that start and end a line of text.
const QSet<QString> &blockElements()
{
    static const QSet<QString> names = {
        u"address"_s, u"article"_s, u"aside"_s,   u"blockquote"_s, u"caption"_s,    u"dd"_s,     u"details"_s,
        u"div"_s,     u"dl"_s,      u"dt"_s,      u"fieldset"_s,   u"figcaption"_s, u"figure"_s, u"footer"_s,
        u"form"_s,    u"h1"_s,      u"h2"_s,      u"h3"_s,         u"h4"_s,         u"h5"_s,     u"h6"_s,
        u"header"_s,  u"hr"_s,      u"li"_s,      u"main"_s,       u"nav"_s,        u"ol"_s,     u"p"_s,
        u"pre"_s,     u"section"_s, u"summary"_s, u"table"_s,      u"tr"_s,         u"ul"_s};
    return names;
}

struct Tag {
    QString name; // lower case; empty for comments, declarations and processing instructions
    bool closing = false;
    bool selfClosing = false;
};

// The markup starting at html[at] == '<': a tag, comment or declaration, or none when the '<' is
// text. at moves past it.
std::optional<Tag> readMarkup(QStringView html, qsizetype &at)
{
    const qsizetype size = html.size();
    const qsizetype start = at;
    qsizetype i = at + 1;
    if (i < size && html[i] == u'!') {
        if (html.mid(i, 3) == u"!--") {
            const qsizetype end = html.indexOf(u"-->", i + 3);
            at = end < 0 ? size : end + 3;
        } else {
            const qsizetype end = html.indexOf(u'>', i);
            at = end < 0 ? size : end + 1;
        }
        return Tag{};
    }
    if (i < size && html[i] == u'?') {
        const qsizetype end = html.indexOf(u'>', i);
        at = end < 0 ? size : end + 1;
        return Tag{};
    }
    Tag tag;
    if (i < size && html[i] == u'/') {
        tag.closing = true;
        ++i;
    }
    if (i >= size || !isAsciiLetter(html[i]))
        return std::nullopt;
    const qsizetype nameStart = i;
    while (i < size && isNameChar(html[i]))
        ++i;
    tag.name = html.mid(nameStart, i - nameStart).toString().toLower();
    // Attributes, with '>' allowed inside quoted values.
    QChar quote;
    for (; i < size; ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            tag.selfClosing = i > start + 1 && html[i - 1] == u'/';
            at = i + 1;
            return tag;
        }
    }
    at = size;
    return tag;
}

// Where the raw content of a script or style ends: at its closing tag, or the end.
qsizetype rawContentEnd(QStringView html, qsizetype from, const QString &name)
{
    const QString closing = u"</"_s + name;
    const qsizetype end = html.indexOf(closing, from, Qt::CaseInsensitive);
    return end < 0 ? html.size() : end;
}

char32_t namedEntity(QStringView name)
{
    static const QHash<QString, char32_t> entities = {
        {u"amp"_s, U'&'},        {u"lt"_s, U'<'},          {u"gt"_s, U'>'},         {u"quot"_s, U'"'},
        {u"apos"_s, U'\''},      {u"nbsp"_s, U'\u00a0'},   {u"copy"_s, U'\u00a9'},  {u"reg"_s, U'\u00ae'},
        {u"trade"_s, U'\u2122'}, {u"hellip"_s, U'\u2026'}, {u"mdash"_s, U'\u2014'}, {u"ndash"_s, U'\u2013'},
        {u"lsquo"_s, U'\u2018'}, {u"rsquo"_s, U'\u2019'},  {u"ldquo"_s, U'\u201c'}, {u"rdquo"_s, U'\u201d'},
        {u"bull"_s, U'\u2022'},  {u"middot"_s, U'\u00b7'}, {u"euro"_s, U'\u20ac'},  {u"deg"_s, U'\u00b0'},
        {u"times"_s, U'\u00d7'}, {u"laquo"_s, U'\u00ab'},  {u"raquo"_s, U'\u00bb'}, {u"shy"_s, U'\u00ad'}};
    return entities.value(name.toString(), 0);
}

// The character reference at html[at] == '&', appended to out; at moves past it. Unknown ones
// stay as written.
void readReference(QStringView html, qsizetype &at, QString &out)
{
    const qsizetype size = html.size();
    qsizetype i = at + 1;
    char32_t code = 0;
    bool known = false;
    if (i < size && html[i] == u'#') {
        ++i;
        const bool hex = i < size && (html[i] == u'x' || html[i] == u'X');
        if (hex)
            ++i;
        const qsizetype digitsStart = i;
        while (i < size && i - digitsStart < 8 && isDigit(html[i], hex))
            ++i;
        if (i > digitsStart) {
            code = char32_t(html.mid(digitsStart, i - digitsStart).toUInt(nullptr, hex ? 16 : 10));
            known = true;
            if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                code = 0xfffd;
        }
    } else {
        const qsizetype nameStart = i;
        while (i < size && i - nameStart < 8 && isNameChar(html[i]))
            ++i;
        code = namedEntity(html.mid(nameStart, i - nameStart));
        known = code != 0;
    }
    if (!known) {
        out += u'&';
        ++at;
        return;
    }
    if (i < size && html[i] == u';')
        ++i;
    out += QString::fromUcs4(&code, 1);
    at = i;
}

// Text as a browser lays it out: runs of white space become one space, none at the start or end of
// a line, and blocks end lines.
class TextBuilder {
public:
    void text(QStringView run, bool preformatted)
    {
        for (const QChar c : run) {
            if (preformatted) {
                flushSpace();
                m_out += c == u'\r' ? u'\n' : c;
                continue;
            }
            if (isHtmlSpace(c))
                m_pendingSpace = true;
            else
                character(c);
        }
    }
    void character(QChar c)
    {
        flushSpace();
        m_out += c;
    }
    void lineBreak()
    {
        m_pendingSpace = false;
        m_out += u'\n';
    }
    // Ends the current line unless it is empty.
    void block()
    {
        m_pendingSpace = false;
        if (!m_out.isEmpty() && !m_out.endsWith(u'\n'))
            m_out += u'\n';
    }
    void cell()
    {
        m_pendingSpace = false;
        if (!m_out.isEmpty() && !m_out.endsWith(u'\n'))
            m_out += u'\t';
    }
    QString result()
    {
        while (!m_out.isEmpty() && isHtmlSpace(m_out.back()))
            m_out.chop(1);
        return std::move(m_out);
    }

private:
    void flushSpace()
    {
        if (m_pendingSpace && !m_out.isEmpty() && !m_out.endsWith(u'\n') && !m_out.endsWith(u'\t'))
            m_out += u' ';
        m_pendingSpace = false;
    }

    QString m_out;
    bool m_pendingSpace = false;
};

} // namespace

int htmlNestingDepth(const QString &html)
{
    const QStringView view(html);
    int depth = 0;
    int deepest = 0;
    for (qsizetype at = view.indexOf(u'<'); at >= 0 && at < view.size(); at = view.indexOf(u'<', at)) {
        const std::optional<Tag> tag = readMarkup(view, at);
        if (!tag) {
            ++at;
            continue;
        }
        if (tag->name.isEmpty() || voidElements().contains(tag->name) || implicitlyClosedElements().contains(tag->name))
            continue;
        if (tag->closing) {
            depth = std::max(0, depth - 1);
        } else if (!tag->selfClosing) {
            deepest = std::max(deepest, ++depth);
            if (isRawTextElement(tag->name))
                at = rawContentEnd(view, at, tag->name);
        }
    }
    return deepest;
}

QString plainTextFromHtml(const QString &html)
{
    const QStringView view(html);
    const qsizetype size = view.size();
    TextBuilder out;
    int preformatted = 0;
    int hidden = 0;
    // The next markup and the next character reference, found once each and kept until passed,
    // so that the pass stays linear.
    qsizetype nextMarkup = -1;
    qsizetype nextReference = -1;
    const auto next = [&](qsizetype &cached, QChar c, qsizetype from) {
        if (cached < from && cached != size) {
            cached = view.indexOf(c, from);
            if (cached < 0)
                cached = size;
        }
        return cached;
    };
    qsizetype at = 0;
    while (at < size) {
        const QChar c = view[at];
        if (c == u'<') {
            const qsizetype start = at;
            const std::optional<Tag> tag = readMarkup(view, at);
            if (!tag) {
                if (!hidden)
                    out.character(c);
                at = start + 1;
                continue;
            }
            const QString &name = tag->name;
            if (name.isEmpty())
                continue;
            if (name == u"body" && !tag->closing) {
                hidden = 0; // a head left open ends here
                continue;
            }
            if (isRawTextElement(name)) {
                if (!tag->closing && !tag->selfClosing)
                    at = rawContentEnd(view, at, name);
                continue;
            }
            if (isHiddenElement(name)) {
                if (tag->closing)
                    hidden = std::max(0, hidden - 1);
                else if (!tag->selfClosing)
                    ++hidden;
                continue;
            }
            if (hidden)
                continue;
            if (name == u"br") {
                out.lineBreak();
            } else if (name == u"td" || name == u"th") {
                if (!tag->closing)
                    out.cell();
            } else if (blockElements().contains(name)) {
                out.block();
                if (name == u"pre" && !tag->selfClosing)
                    preformatted = tag->closing ? std::max(0, preformatted - 1) : preformatted + 1;
            }
            continue;
        }
        if (c == u'&') {
            QString reference;
            readReference(view, at, reference);
            if (!hidden)
                out.text(reference, true);
            continue;
        }
        const qsizetype end = std::min(next(nextMarkup, u'<', at), next(nextReference, u'&', at));
        if (!hidden)
            out.text(view.mid(at, end - at), preformatted > 0);
        at = end;
    }
    return out.result();
}

} // namespace tesserine
