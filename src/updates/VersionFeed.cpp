// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "updates/VersionFeed.h"

#include "platform/Localization.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <limits>

namespace tesserine {

namespace {

// What \s matches in the expression: ASCII white space only, without Unicode properties.
bool isPatternSpace(QChar c)
{
    // The range runs from tab to carriage return and so includes line feed, vertical tab and form
    // feed. A no-break space does not count.
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

bool isAsciiAlphanumeric(QChar c)
{
    // Accented letters fail on purpose: extractTag() sends names containing them to the regular
    // expression.
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Whether a text character matches a lower-case ASCII name character case-insensitively, as the
// expression engine does: beyond the two cases of a letter, Unicode case folding also maps the
// Kelvin sign to k and the long s to s.
bool matchesNameChar(QChar textChar, char16_t nameChar)
{
    // Only the text character is folded, so nameChar must already be lower case.
    char16_t u = textChar.unicode();
    if (u >= u'A' && u <= u'Z')
        u = static_cast<char16_t>(u + (u'a' - u'A'));
    if (u == nameChar)
        return true;
    return (nameChar == u'k' && u == 0x212A) || (nameChar == u's' && u == 0x017F);
}

// Matches by hand what the tag expression matches, for plain alphanumeric names. Both public
// methods expect start to be the index of a '<' and step over it unchecked. Only views are held,
// so the text and the name must outlive the scanner.
class TagScanner {
public:
    TagScanner(QStringView text, QStringView lowerName) : m_text(text), m_name(lowerName) {}

    // Position just after the opening tag that starts at start, or -1.
    qsizetype openingEnd(qsizetype start) const
    {
        // White space may stand on either side of the name. For a tag at 0 with one space,
        // "Title", another space and '>', the name starts at 2 and ends before 7, '>' is at 8 and
        // the result is 9.
        qsizetype i = skipSpaces(start + 1);
        i = matchName(i);
        if (i < 0)
            return -1;
        i = skipSpaces(i);
        // Anything else after the name means no match, be it an attribute or the rest of a longer
        // name: "title" does not match a "titletext" tag.
        return i < m_text.size() && m_text[i] == u'>' ? i + 1 : -1;
    }

    bool isClosing(qsizetype start) const
    {
        // White space is accepted before and after the slash as well as after the name.
        qsizetype i = skipSpaces(start + 1);
        if (i >= m_text.size() || m_text[i] != u'/')
            return false;
        i = matchName(skipSpaces(i + 1));
        if (i < 0)
            return false;
        i = skipSpaces(i);
        return i < m_text.size() && m_text[i] == u'>';
    }

private:
    qsizetype skipSpaces(qsizetype i) const
    {
        // May return the text's size, so callers test the bound before reading a character.
        while (i < m_text.size() && isPatternSpace(m_text[i]))
            ++i;
        return i;
    }

    qsizetype matchName(qsizetype i) const
    {
        // Covers an index at the end of the text too, and lets the loop below read without a bound
        // check of its own.
        if (m_text.size() - i < m_name.size())
            return -1;
        for (qsizetype j = 0; j < m_name.size(); ++j) {
            if (!matchesNameChar(m_text[i + j], m_name[j].unicode()))
                return -1;
        }
        return i + m_name.size();
    }

    QStringView m_text;
    QStringView m_name;
};

// The expression itself, for names that are not plain words (the name is part of the pattern as
// it stands, so such a name may mean something else or not compile at all).
std::optional<QString> extractTagByExpression(const QString &name, const QString &text)
{
    // The lazy group stops at the first closing tag, and its character class matches line breaks,
    // which a plain dot would not.
    const QRegularExpression expression(QStringLiteral("<\\s*") + name + QStringLiteral("\\s*>([\\s\\S]*?)<\\s*/\\s*") +
                                            name + QStringLiteral("\\s*>"),
                                        QRegularExpression::CaseInsensitiveOption);
    // A name such as "(" makes the pattern invalid; that counts as a tag not found.
    if (!expression.isValid())
        return std::nullopt;
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch() || match.lastCapturedIndex() < 1)
        return std::nullopt;
    return match.captured(1);
}

std::optional<QString> trimmedTag(const QString &name, const QString &text)
{
    // An absent tag stays none, while a blank one becomes an empty string, so callers can tell the
    // two apart.
    std::optional<QString> value = extractTag(name, text);
    if (value)
        *value = value->trimmed();
    return value;
}

const QStringList &englishTags()
{
    // Static because localizedValue() takes the address of the returned list.
    static const QStringList tags{QStringLiteral("english"), QStringLiteral("en")};
    return tags;
}

} // namespace

std::optional<QString> decodedFeedText(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works lazily: converting to QString here is what runs it, so hasError() tells
    // something only after this line.
    QString text = decoder(bytes);
    // Without this test, bad bytes would pass on as replacement characters.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> extractTag(const QString &name, const QString &text)
{
    // Both ways return the untrimmed content between the first opening tag and the nearest closing
    // tag after it, ignoring case. The scanner only replaces the expression for plain names.
    if (!std::all_of(name.cbegin(), name.cend(), isAsciiAlphanumeric))
        return extractTagByExpression(name, text);
    // The expression engine matches nothing in a text that is not valid UTF-16.
    if (!QStringView(text).isValidUtf16())
        return std::nullopt;

    // The scanner needs a lower-case name and keeps only a view of it, so this string has to stay
    // in scope.
    const QString lowerName = name.toLower();
    const TagScanner scanner(text, lowerName);
    // Only the first opening tag matters: a closing tag after any later opening tag also follows
    // the first one, so when the first has none, no other has either.
    qsizetype contentStart = -1;
    // The search resumes one character after each '<', so a stray '<' right before a tag does not
    // hide it.
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        contentStart = scanner.openingEnd(at);
        if (contentStart >= 0)
            break;
    }
    if (contentStart < 0)
        return std::nullopt;
    // Starting at contentStart lets a closing tag directly after the opening one give an empty
    // string instead of none. With content from 4 and the closing tag at 6, characters 4 and 5 are
    // returned.
    for (qsizetype at = text.indexOf(u'<', contentStart); at >= 0; at = text.indexOf(u'<', at + 1)) {
        if (scanner.isClosing(at))
            return text.mid(contentStart, at - contentStart);
    }
    return std::nullopt;
}

QStringList languageTags(const QString &languageCode)
{
    QString language = languageCode.toLower();
    // Qt writes region variants with an underscore ("pt_BR"), other platforms with a hyphen.
    const auto cut = std::find_if(language.cbegin(), language.cend(), [](QChar c) { return c == u'-' || c == u'_'; });
    // Without a separator, cut is the end and the code stays whole. "pt_BR" becomes "pt", which is
    // not listed below and so gets the English tags.
    language.truncate(cut - language.cbegin());
    // Each list holds the accepted spellings of one language, in the order localizedValue() tries
    // them.
    if (language == QLatin1String("it"))
        return {QStringLiteral("italian"), QStringLiteral("italiano"), QStringLiteral("it")};
    if (language == QLatin1String("fr"))
        return {QStringLiteral("french"), QStringLiteral("fr")};
    if (language == QLatin1String("de"))
        return {QStringLiteral("german"), QStringLiteral("de")};
    if (language == QLatin1String("es"))
        return {QStringLiteral("spanish"), QStringLiteral("es")};
    if (language == QLatin1String("ja"))
        return {QStringLiteral("japanese"), QStringLiteral("ja")};
    return englishTags();
}

QStringList languageTags()
{
    return languageTags(uiLanguage());
}

std::optional<QString> localizedValue(const QString &text, const QStringList &languages)
{
    std::optional<QString> found;
    // The requested languages go first, then English. The first tag that is present ends the
    // search even when it is blank; its '<' then rules out the plain text below, and the result is
    // none.
    for (const QStringList *tags : {&languages, &englishTags()}) {
        for (const QString &tag : *tags) {
            found = extractTag(tag, text);
            if (found)
                break;
        }
        if (found)
            break;
    }
    if (found) {
        const QString value = found->trimmed();
        if (!value.isEmpty())
            return value;
    }
    // A value written without language sub-tags.
    const QString plain = text.trimmed();
    // A '<' means the text holds tags that gave no value; returning it would show raw tags to the
    // user.
    if (!plain.isEmpty() && !plain.contains(u'<'))
        return plain;
    return std::nullopt;
}

QList<qint64> versionComponents(const QString &version)
{
    QList<qint64> components;
    // Empty pieces are dropped, so "1..2" reads as 1 and 2.
    const QStringList pieces = version.trimmed().split(u'.', Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        qsizetype runLength = 0;
        // isNumber() accepts more than ASCII digits, so the run in "3²" is two characters long and
        // the piece gives 0, whereas "3b1" stops at the letter and gives 3.
        while (runLength < piece.size() && piece[runLength].isNumber())
            ++runLength;
        // Only a run of ASCII digits is a decimal number; other numeric characters ("²", "٣") and
        // values beyond 64 bits give 0.
        qint64 value = 0;
        bool decimal = runLength > 0;
        for (qsizetype i = 0; decimal && i < runLength; ++i) {
            const char16_t c = piece[i].unicode();
            if (c < u'0' || c > u'9') {
                decimal = false;
                break;
            }
            const int digit = c - u'0';
            // Tested before multiplying, because signed overflow is undefined. The maximum ends in
            // 5807: at 922337203685477580 a further digit 7 still fits, while 8 is refused.
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                decimal = false;
            else
                value = value * 10 + digit;
        }
        // An unreadable piece still takes its place, so later ones keep their position: "1.beta.3"
        // gives 1, 0, 3.
        components.append(decimal ? value : 0);
    }
    return components;
}

bool isNewer(const QString &latest, const QString &current)
{
    const QList<qint64> a = versionComponents(latest);
    const QList<qint64> b = versionComponents(current);
    // Missing components count as 0, so "2.3" equals "2.3.0". The first difference decides, by
    // number and not by text: "2.10" is newer than "2.9" because 10 is greater than 9.
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 x = i < a.size() ? a[i] : 0;
        const qint64 y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

std::optional<QUrl> checkedFeedURL(const QString &address, const ProductLinkConfiguration &links)
{
    if (address.isEmpty())
        return std::nullopt;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https"))
        return std::nullopt;
    // User information in the address rules it out, even when the host is an allowed one.
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return std::nullopt;
    const QString host = url.host().toLower();
    // The whole lower-case host has to be in the list, so entries must be lower case and a
    // subdomain needs an entry of its own.
    if (host.isEmpty() || !links.allowedHosts.contains(host))
        return std::nullopt;
    return url;
}

QString normalizedDownloadAddress(const QString &address, const ProductLinkConfiguration &links)
{
    const QString trimmed = address.trimmed();
    // One trailing slash is ignored for the comparison only; the site roots must therefore be
    // listed without it. An address that is no root is returned with its slash.
    QString bare = trimmed;
    if (bare.endsWith(u'/'))
        bare.chop(1);
    for (const QString &root : links.siteRoots) {
        // The entire address has to equal the root, so one with a longer path is kept.
        if (bare.compare(root, Qt::CaseInsensitive) == 0)
            return links.downloads;
    }
    return trimmed;
}

std::optional<VersionCheckOffer> parseOffer(const QString &text, const QStringList &languages,
                                            const ProductLinkConfiguration &links)
{
    // The "promo" block is read only when there is no "store" block. A "store" block that is
    // switched off still ends in no offer.
    std::optional<QString> block = extractTag(QStringLiteral("store"), text);
    if (!block)
        block = extractTag(QStringLiteral("promo"), text);
    if (!block)
        return std::nullopt;

    // A missing switch becomes an empty string, which is not in the list, so an offer is off
    // unless switched on. Lower-casing lets "YES" count.
    const QString enabled = trimmedTag(QStringLiteral("enabled"), *block).value_or(QString()).toLower();
    static const QStringList switchOn{QStringLiteral("on"), QStringLiteral("yes"), QStringLiteral("true"),
                                      QStringLiteral("1")};
    if (!switchOn.contains(enabled))
        return std::nullopt;

    // Looks inside the block only, so tags of the same name elsewhere in the feed are not picked
    // up.
    const auto localizedTag = [&](const QString &name) -> std::optional<QString> {
        const std::optional<QString> content = extractTag(name, *block);
        if (!content)
            return std::nullopt;
        return localizedValue(*content, languages);
    };
    const std::optional<QString> sentence = localizedTag(QStringLiteral("title"));
    if (!sentence)
        return std::nullopt;
    const std::optional<QString> button = localizedTag(QStringLiteral("button"));
    if (!button)
        return std::nullopt;
    const std::optional<QString> address = trimmedTag(QStringLiteral("url"), *block);
    if (!address)
        return std::nullopt;
    // Sentence, button and address are all required: if one is missing or refused, the whole offer
    // is dropped.
    const std::optional<QUrl> url = checkedFeedURL(*address, links);
    if (!url)
        return std::nullopt;
    return VersionCheckOffer{*sentence, *button, *url};
}

std::optional<VersionFeed> parseFeed(const QString &text, const QStringList &languages,
                                     const ProductLinkConfiguration &links)
{
    // The version is the only required part; without it the feed counts as unreadable.
    const std::optional<QString> latest = trimmedTag(QStringLiteral("lastversion"), text);
    if (!latest || latest->isEmpty())
        return std::nullopt;

    VersionFeed feed;
    feed.latestVersion = *latest;
    // The address is normalized before it is checked, so the substituted downloads page has to
    // pass the host test too. A refused address does not reject the feed.
    if (const std::optional<QString> download = trimmedTag(QStringLiteral("downloadurl"), text))
        feed.downloadURL = checkedFeedURL(normalizedDownloadAddress(*download, links), links);
    // Unlike its counterpart in parseOffer(), this turns a missing text into an empty string, so
    // the feed stays usable without a title or info.
    const auto localizedTag = [&](const QString &name) {
        const std::optional<QString> content = extractTag(name, text);
        return content ? localizedValue(*content, languages).value_or(QString()) : QString();
    };
    feed.title = localizedTag(QStringLiteral("titletext"));
    feed.info = localizedTag(QStringLiteral("infotext"));
    feed.offer = parseOffer(text, languages, links);
    return feed;
}

std::optional<VersionFeed> parseFeed(const QString &text)
{
    // Reads the interface language on each call, so a changed language applies to the next feed
    // parsed.
    return parseFeed(text, languageTags());
}

} // namespace tesserine
