#include "board/storage/BoardDocument.h"

#include "platform/ParallelJobs.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <simdjson.h>
#include <string>
#include <system_error>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tesserine {

QString canonicalIdString(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseCanonicalId(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return std::nullopt;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return std::nullopt;
        }
    }
    const QUuid id = QUuid::fromString(QLatin1StringView(text.data(), qsizetype(text.size())));
    if (id.isNull() && text != "00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return id;
}

// --- writing -------------------------------------------------------------------------------

namespace {

// Writes one UTF-16 unit (or surrogate pair) as escaped UTF-8; returns the units consumed.
qsizetype encodeUnit(const char16_t *src, qsizetype left, char *&dst)
{
    static constexpr char hex[] = "0123456789abcdef";
    const char16_t c = src[0];
    if (c < 0x80) {
        switch (c) {
        case '"':
            *dst++ = '\\';
            *dst++ = '"';
            break;
        case '\\':
            *dst++ = '\\';
            *dst++ = '\\';
            break;
        case '\b':
            *dst++ = '\\';
            *dst++ = 'b';
            break;
        case '\f':
            *dst++ = '\\';
            *dst++ = 'f';
            break;
        case '\n':
            *dst++ = '\\';
            *dst++ = 'n';
            break;
        case '\r':
            *dst++ = '\\';
            *dst++ = 'r';
            break;
        case '\t':
            *dst++ = '\\';
            *dst++ = 't';
            break;
        default:
            if (c < 0x20) {
                const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                std::memcpy(dst, u, 6);
                dst += 6;
            } else {
                *dst++ = char(c);
            }
        }
        return 1;
    }
    if (c < 0x800) {
        *dst++ = char(0xC0 | (c >> 6));
        *dst++ = char(0x80 | (c & 0x3F));
        return 1;
    }
    if (QChar::isHighSurrogate(c) && left > 1 && QChar::isLowSurrogate(src[1])) {
        const char32_t u = QChar::surrogateToUcs4(c, src[1]);
        *dst++ = char(0xF0 | (u >> 18));
        *dst++ = char(0x80 | ((u >> 12) & 0x3F));
        *dst++ = char(0x80 | ((u >> 6) & 0x3F));
        *dst++ = char(0x80 | (u & 0x3F));
        return 2;
    }
    // A lone surrogate has no UTF-8 form: U+FFFD, as Qt's own conversion writes.
    const char16_t unit = QChar::isSurrogate(c) ? char16_t(0xFFFD) : c;
    *dst++ = char(0xE0 | (unit >> 12));
    *dst++ = char(0x80 | ((unit >> 6) & 0x3F));
    *dst++ = char(0x80 | (unit & 0x3F));
    return 1;
}

// UTF-16 to escaped UTF-8 in one pass. Texts of several megabytes pass through here; runs of
// printable ASCII are narrowed eight units at a time.
void appendStringBytes(QByteArray &out, QStringView text)
{
    out.append('"');
    const char16_t *src = text.utf16();
    const qsizetype size = text.size();
    qsizetype pos = out.size();
    qsizetype i = 0;
    while (i < size) {
        const qsizetype chunk = std::min<qsizetype>(size - i, 16384);
        // Room for the worst case, six bytes per unit (\u00XX).
        const qsizetype need = pos + chunk * 6 + 8;
        if (out.size() < need)
            out.resize(std::max(need, out.size() + out.size() / 2));
        char *dst = out.data() + pos;
        const qsizetype end = i + chunk;
#if defined(__SSE2__)
        const __m128i space = _mm_set1_epi16(0x20);
        const __m128i printableSpan = _mm_set1_epi16(0x5F);
        const __m128i quote = _mm_set1_epi16('"');
        const __m128i backslash = _mm_set1_epi16('\\');
        const __m128i zero = _mm_setzero_si128();
#endif
        while (i < end) {
#if defined(__SSE2__)
            if (i + 8 <= end) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
                // In 0x20...0x7F: v - 0x20 does not exceed 0x5F (units below 0x20 wrap around).
                const __m128i outside = _mm_subs_epu16(_mm_sub_epi16(v, space), printableSpan);
                const __m128i plain =
                    _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, backslash)),
                                     _mm_cmpeq_epi16(outside, zero));
                if (_mm_movemask_epi8(plain) == 0xFFFF) {
                    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst), _mm_packus_epi16(v, v));
                    dst += 8;
                    i += 8;
                    continue;
                }
            }
#endif
            i += encodeUnit(src + i, size - i, dst);
        }
        pos = dst - out.constData();
    }
    out.resize(pos);
    out.append('"');
}

// Strings at least this long are left out of the main buffer when the document is written in
// pieces, and encoded on worker threads instead.
constexpr qsizetype parallelStringUnits = 256 * 1024;

// A string left out of Output::bytes: it belongs at offset at.
struct Piece {
    qsizetype at;
    QStringView text;
};

struct Output {
    QByteArray bytes;
    std::vector<Piece> *pieces = nullptr; // set when long strings are to be left out
};

void appendString(Output &out, QStringView text)
{
    if (out.pieces && text.size() >= parallelStringUnits)
        out.pieces->push_back({out.bytes.size(), text});
    else
        appendStringBytes(out.bytes, text);
}

void appendInt(QByteArray &out, qint64 value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

class ObjectWriter {
public:
    explicit ObjectWriter(Output &out) : m_out(out) { m_out.bytes.append('{'); }
    ~ObjectWriter() { m_out.bytes.append('}'); }
    Output &key(const char *name)
    {
        if (!m_first)
            m_out.bytes.append(',');
        m_first = false;
        m_out.bytes.append('"').append(name).append("\":");
        return m_out;
    }

private:
    Output &m_out;
    bool m_first = true;
};

bool allFinite(const TileRecord &record)
{
    auto finite = [](std::optional<double> v) { return !v || std::isfinite(*v); };
    return std::isfinite(record.createdAt.secondsSinceReference) && std::isfinite(record.centerX) &&
           std::isfinite(record.centerY) && finite(record.width) && finite(record.height) &&
           (!record.customColor ||
            (std::isfinite(record.customColor->red) && std::isfinite(record.customColor->green) &&
             std::isfinite(record.customColor->blue)));
}

void appendStrings(Output &out, const QStringList &strings)
{
    out.bytes.append('[');
    for (qsizetype i = 0; i < strings.size(); ++i) {
        if (i > 0)
            out.bytes.append(',');
        appendString(out, strings[i]);
    }
    out.bytes.append(']');
}

void appendRecord(Output &out, const TileRecord &record)
{
    ObjectWriter object(out);
    // A temporary: written now, never left out for later.
    appendStringBytes(object.key("id").bytes, canonicalIdString(record.id));
    appendJsonDouble(object.key("createdAt").bytes, record.createdAt.secondsSinceReference);
    appendJsonDouble(object.key("centerX").bytes, record.centerX);
    appendJsonDouble(object.key("centerY").bytes, record.centerY);
    appendInt(object.key("zRank").bytes, record.zRank);
    if (record.sourceAppName)
        appendString(object.key("sourceAppName"), *record.sourceAppName);
    if (record.sourceBundleIdentifier)
        appendString(object.key("sourceBundleIdentifier"), *record.sourceBundleIdentifier);
    if (record.colorSlot)
        appendInt(object.key("colorSlot").bytes, *record.colorSlot);
    if (record.customColor) {
        ObjectWriter color(object.key("customColor"));
        appendJsonDouble(color.key("red").bytes, record.customColor->red);
        appendJsonDouble(color.key("green").bytes, record.customColor->green);
        appendJsonDouble(color.key("blue").bytes, record.customColor->blue);
    }
    object.key("pinned").bytes.append(record.pinned.value_or(false) ? "true" : "false");
    if (record.width)
        appendJsonDouble(object.key("width").bytes, *record.width);
    if (record.height)
        appendJsonDouble(object.key("height").bytes, *record.height);
    appendString(object.key("kind"), record.kind);
    if (record.text)
        appendString(object.key("text"), *record.text);
    if (record.filePaths)
        appendStrings(object.key("filePaths"), *record.filePaths);
    if (record.fileBookmarks && !record.fileBookmarks->isEmpty()) {
        QByteArray &o = object.key("fileBookmarks").bytes;
        o.append('[');
        for (qsizetype i = 0; i < record.fileBookmarks->size(); ++i) {
            if (i > 0)
                o.append(',');
            o.append('"').append(record.fileBookmarks->at(i).toBase64()).append('"');
        }
        o.append(']');
    }
}

void appendRecords(Output &out, const QList<TileRecord> &records)
{
    out.bytes.append('[');
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (i > 0)
            out.bytes.append(',');
        appendRecord(out, records[i]);
    }
    out.bytes.append(']');
}

// Room for the records, leaving out texts of leftOut units and more.
qsizetype estimatedSize(const QList<TileRecord> &records, qsizetype leftOut)
{
    qsizetype size = 2;
    for (const TileRecord &record : records) {
        size += 400 + (record.text && record.text->size() < leftOut ? record.text->size() * 3 : 0);
        if (record.filePaths) {
            for (const QString &path : *record.filePaths)
                size += path.size() * 3 + 3;
        }
        if (record.fileBookmarks) {
            for (const QByteArray &bookmark : *record.fileBookmarks)
                size += bookmark.size() * 4 / 3 + 7;
        }
    }
    return size;
}

} // namespace

void appendJsonDouble(QByteArray &out, double value)
{
    if (value == 0 && std::signbit(value)) {
        // "-0" would read back as the integer 0 and lose the sign.
        out.append("-0.0");
        return;
    }
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Integral values beyond 18 digits come out in plain digits, which readers take for an
    // integer too large for 64 bits; the exponent form is just as short-round-trip.
    if (result.ptr - buffer > 19 &&
        std::all_of(buffer, result.ptr, [](char c) { return c == '-' || (c >= '0' && c <= '9'); }))
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    out.append(buffer, result.ptr - buffer);
}

namespace {

bool encodable(const BoardFile &file)
{
    auto finite = [](std::optional<double> v) { return !v || std::isfinite(*v); };
    if (!finite(file.archiveCenterX) || !finite(file.archiveCenterY))
        return false;
    if (!std::all_of(file.tiles.cbegin(), file.tiles.cend(), allFinite))
        return false;
    return !file.archive || std::all_of(file.archive->cbegin(), file.archive->cend(), allFinite);
}

void encode(Output &out, const BoardFile &file, qsizetype leftOut)
{
    // Pieces left out view into file, so everything here is the file's own, no temporaries.
    const QList<TileRecord> noRecords;
    const QList<TileRecord> &archive = file.archive ? *file.archive : noRecords;
    const QStringList noStrings;
    const QStringList &excluded = file.excludedAppKeys ? *file.excludedAppKeys : noStrings;
    out.bytes.reserve(512 + estimatedSize(file.tiles, leftOut) + estimatedSize(archive, leftOut) +
                      (file.colorOrder.size() + excluded.size()) * 64);
    ObjectWriter object(out);
    appendInt(object.key("version").bytes, file.version);
    appendStrings(object.key("colorOrder"), file.colorOrder);
    appendStrings(object.key("excludedAppKeys"), excluded);
    appendRecords(object.key("tiles"), file.tiles);
    appendRecords(object.key("archive"), archive);
    if (file.archiveCenterX)
        appendJsonDouble(object.key("archiveCenterX").bytes, *file.archiveCenterX);
    if (file.archiveCenterY)
        appendJsonDouble(object.key("archiveCenterY").bytes, *file.archiveCenterY);
    appendInt(object.key("archiveZRank").bytes, file.archiveZRank.value_or(0));
}

} // namespace

std::optional<QByteArray> encodeBoardFile(const BoardFile &file)
{
    if (!encodable(file))
        return std::nullopt;
    Output out;
    encode(out, file, std::numeric_limits<qsizetype>::max());
    return std::move(out.bytes);
}

bool writeBoardFile(const BoardFile &file, const std::function<bool(QByteArrayView)> &write)
{
    if (!encodable(file))
        return false;
    std::vector<Piece> pieces;
    Output out;
    out.pieces = &pieces;
    encode(out, file, parallelStringUnits);

    std::vector<QByteArray> encoded(pieces.size());
    std::atomic<bool> cancelled{false};
    ParallelJobs jobs(pieces.size(), [&](size_t i) {
        if (cancelled.load(std::memory_order_relaxed))
            return;
        // Room for plain text and a few escapes; appendStringBytes grows it if needed.
        encoded[i].reserve(pieces[i].text.size() * 3 / 2 + 16);
        appendStringBytes(encoded[i], pieces[i].text);
    });
    // Written in order while later pieces are still being encoded.
    qsizetype from = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        bool ok = write(QByteArrayView(out.bytes).sliced(from, pieces[i].at - from));
        jobs.waitFor(i);
        ok = ok && write(encoded[i]);
        encoded[i] = QByteArray();
        if (!ok) {
            cancelled = true;
            return false;
        }
        from = pieces[i].at;
    }
    return write(QByteArrayView(out.bytes).sliced(from));
}

// --- reading -------------------------------------------------------------------------------

namespace {

// Containers may nest this deep, the document's own object included.
constexpr int maxDepth = 1024;

// Strings with bodies at least this long are decoded after the structural pass, several at once
// on worker threads: widening megabytes of text into fresh memory is mostly page faults, and
// those then run on several cores.
constexpr qsizetype parallelStringBytes = 256 * 1024;

struct StringJob {
    const char *body;
    qsizetype size;
    QString target; // shares the buffer that the decoded units go to, keeping it alive
    qsizetype length = -1;
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four hex digits at src, or -1.
int hex4(const char *src)
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(src[i]);
        if (digit < 0)
            return -1;
        value = value << 4 | digit;
    }
    return value;
}

// Decodes the body of a JSON string (the bytes between the quotes) into dst, which has room for
// size units: escapes resolved, UTF-8 widened to UTF-16. Returns the units written, or -1 when
// the body is invalid UTF-8, holds a control character, an unknown escape or a lone surrogate.
// With Write false it only checks. Runs of plain ASCII are handled sixteen bytes at a time.
template <bool Write>
qsizetype decodeBody(const char *body, qsizetype size, char16_t *dst)
{
    if (!simdjson::validate_utf8(body, size_t(size)))
        return -1;
    const char *s = body;
    const char *const end = body + size;
    qsizetype n = 0; // units decoded
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(0x20);
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i zero = _mm_setzero_si128();
#endif
    while (s < end) {
#if defined(__SSE2__)
        if (end - s >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
            // Signed compare: control characters and every non-ASCII byte are "below" 0x20.
            const int special = _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(v, below), _mm_cmpeq_epi8(v, backslash)));
            if constexpr (Write) {
                // The output never runs ahead of the input, so sixteen units fit even when fewer
                // are kept.
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + n), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + n + 8), _mm_unpackhi_epi8(v, zero));
            }
            if (special == 0) {
                s += 16;
                n += 16;
                continue;
            }
            const int plain = std::countr_zero(unsigned(special));
            s += plain;
            n += plain;
        }
#endif
        const auto c = static_cast<unsigned char>(*s);
        if (c == '\\') {
            if (end - s < 2)
                return -1;
            char16_t unit = 0;
            switch (s[1]) {
            case '"':
            case '\\':
            case '/':
                unit = char16_t(s[1]);
                break;
            case 'b':
                unit = '\b';
                break;
            case 'f':
                unit = '\f';
                break;
            case 'n':
                unit = '\n';
                break;
            case 'r':
                unit = '\r';
                break;
            case 't':
                unit = '\t';
                break;
            case 'u': {
                const int code = end - s >= 6 ? hex4(s + 2) : -1;
                if (code < 0 || QChar::isLowSurrogate(char32_t(code)))
                    return -1;
                if (QChar::isHighSurrogate(char32_t(code))) {
                    const int low = end - s >= 12 && s[6] == '\\' && s[7] == 'u' ? hex4(s + 8) : -1;
                    if (low < 0 || !QChar::isLowSurrogate(char32_t(low)))
                        return -1;
                    if constexpr (Write) {
                        dst[n] = char16_t(code);
                        dst[n + 1] = char16_t(low);
                    }
                    n += 2;
                    s += 12;
                    continue;
                }
                unit = char16_t(code);
                s += 4;
                break;
            }
            default:
                return -1;
            }
            if constexpr (Write)
                dst[n] = unit;
            ++n;
            s += 2;
        } else if (c < 0x20) {
            return -1;
        } else if (c < 0x80) {
            if constexpr (Write)
                dst[n] = c;
            ++n;
            ++s;
        } else if (c < 0xE0) {
            // The UTF-8 is valid: the lead byte tells the length.
            if constexpr (Write)
                dst[n] = char16_t((c & 0x1F) << 6 | (s[1] & 0x3F));
            ++n;
            s += 2;
        } else if (c < 0xF0) {
            if constexpr (Write)
                dst[n] = char16_t((c & 0x0F) << 12 | (s[1] & 0x3F) << 6 | (s[2] & 0x3F));
            ++n;
            s += 3;
        } else {
            if constexpr (Write) {
                const char32_t u = char32_t(c & 0x07) << 18 | char32_t(s[1] & 0x3F) << 12 | char32_t(s[2] & 0x3F) << 6 |
                                   char32_t(s[3] & 0x3F);
                dst[n] = QChar::highSurrogate(u);
                dst[n + 1] = QChar::lowSurrogate(u);
            }
            n += 2;
            s += 4;
        }
    }
    return n;
}

QString decodeSmallBody(const char *body, qsizetype size, bool &ok)
{
    QString out(size, Qt::Uninitialized);
    const qsizetype length = decodeBody<true>(body, size, reinterpret_cast<char16_t *>(out.data()));
    ok = length >= 0;
    out.resize(std::max<qsizetype>(length, 0));
    return out;
}

struct Number {
    enum class Type { signedInt, unsignedInt, floating } type = Type::signedInt;
    qint64 i = 0;
    quint64 u = 0;
    double d = 0;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A strict reader straight over the document's bytes, without an intermediate tree. Whatever
// it does not store it still checks in full: the document is refused for any syntax error,
// also inside the values of unknown keys.
class Reader {
public:
    Reader(const char *begin, const char *end, std::vector<StringJob> &jobs) : m_p(begin), m_end(end), m_jobs(jobs) {}

    bool document(BoardFile &file)
    {
        enum : unsigned { hasVersion = 1, hasColorOrder = 2, hasTiles = 4, all = 7 };
        unsigned seen = 0;
        const bool ok = object([&](std::string_view key) {
            if (key == "version") {
                seen |= hasVersion;
                return readInt(file.version);
            }
            if (key == "colorOrder") {
                seen |= hasColorOrder;
                file.colorOrder.clear();
                return readStrings(file.colorOrder);
            }
            if (key == "tiles") {
                seen |= hasTiles;
                file.tiles.clear();
                return readRecords(file.tiles);
            }
            if (key == "excludedAppKeys")
                return readOptional(file.excludedAppKeys, &Reader::readStrings);
            if (key == "archive")
                return readOptional(file.archive, &Reader::readRecords);
            if (key == "archiveCenterX")
                return readOptional(file.archiveCenterX, &Reader::readDouble);
            if (key == "archiveCenterY")
                return readOptional(file.archiveCenterY, &Reader::readDouble);
            if (key == "archiveZRank")
                return readOptional(file.archiveZRank, &Reader::readInt);
            return skipValue();
        });
        skipSpace();
        return ok && m_p == m_end && seen == all;
    }

private:
    const char *m_p;
    const char *const m_end;
    std::vector<StringJob> &m_jobs;
    int m_depth = 0;
    std::string m_key;

    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // The next byte after white space, or 0 at the end.
    char peek()
    {
        skipSpace();
        return m_p < m_end ? *m_p : '\0';
    }

    bool literal(std::string_view word)
    {
        if (size_t(m_end - m_p) < word.size() || std::memcmp(m_p, word.data(), word.size()) != 0)
            return false;
        m_p += word.size();
        return true;
    }

    // At a '"': finds the closing quote and steps past it. The body is checked when decoded.
    bool scanString(const char *&body, qsizetype &size, bool &escaped)
    {
        const char *s = ++m_p;
        escaped = false;
        for (;;) {
#if defined(__SSE2__)
            if (m_end - s >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
                const int special = _mm_movemask_epi8(
                    _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
                if (special == 0) {
                    s += 16;
                    continue;
                }
                s += std::countr_zero(unsigned(special));
            }
#endif
            if (s >= m_end)
                return false;
            if (*s == '"')
                break;
            if (*s == '\\') {
                if (m_end - s < 2)
                    return false;
                escaped = true;
                s += 2;
                continue;
            }
            ++s;
        }
        body = m_p;
        size = s - m_p;
        m_p = s + 1;
        return true;
    }

    // A string's UTF-8 bytes, unescaped; a view into the document or into storage.
    bool readUtf8(std::string_view &out, std::string &storage)
    {
        if (peek() != '"')
            return false;
        const char *body;
        qsizetype size;
        bool escaped;
        if (!scanString(body, size, escaped))
            return false;
        if (!escaped) {
            out = std::string_view(body, size_t(size));
            return decodeBody<false>(body, size, nullptr) >= 0;
        }
        bool ok;
        const QByteArray utf8 = decodeSmallBody(body, size, ok).toUtf8();
        storage.assign(utf8.constData(), size_t(utf8.size()));
        out = storage;
        return ok;
    }

    bool number(Number &out)
    {
        const char *s = m_p;
        const bool negative = s < m_end && *s == '-';
        s += negative;
        const char *const digits = s;
        while (s < m_end && isDigit(*s))
            ++s;
        const qsizetype integerDigits = s - digits;
        if (integerDigits == 0 || (*digits == '0' && integerDigits > 1))
            return false;
        bool floating = false;
        if (s < m_end && *s == '.') {
            const char *const fraction = ++s;
            while (s < m_end && isDigit(*s))
                ++s;
            if (s == fraction)
                return false;
            floating = true;
        }
        if (s < m_end && (*s == 'e' || *s == 'E')) {
            ++s;
            if (s < m_end && (*s == '+' || *s == '-'))
                ++s;
            const char *const exponent = s;
            while (s < m_end && isDigit(*s))
                ++s;
            if (s == exponent)
                return false;
            floating = true;
        }
        const char *const token = m_p;
        m_p = s;
        if (!floating) {
            // Integers beyond 64 bits are refused, not rounded to a double.
            quint64 value = 0;
            for (const char *c = digits; c < s; ++c) {
                if (__builtin_mul_overflow(value, quint64(10), &value) ||
                    __builtin_add_overflow(value, quint64(*c - '0'), &value))
                    return false;
            }
            if (negative) {
                if (value > quint64(1) << 63)
                    return false;
                out.type = Number::Type::signedInt;
                out.i = qint64(~value + 1);
            } else if (value > quint64(std::numeric_limits<qint64>::max())) {
                out.type = Number::Type::unsignedInt;
                out.u = value;
            } else {
                out.type = Number::Type::signedInt;
                out.i = qint64(value);
            }
            return true;
        }
        out.type = Number::Type::floating;
        const auto result = std::from_chars(token, s, out.d);
        if (result.ec == std::errc::result_out_of_range)
            return underflows(digits, s) && ((out.d = negative ? -0.0 : 0.0), true);
        return result.ec == std::errc() && result.ptr == s;
    }

    // For a number out of double range: true if it is too small rather than too large.
    static bool underflows(const char *digits, const char *end)
    {
        qint64 magnitude = 0; // the decimal exponent of the first significant digit
        qint64 position = 0;  // of the digit looked at, relative to the decimal point
        const char *c = digits;
        while (c < end && isDigit(*c))
            ++c;
        position = c - digits - 1;
        bool found = false;
        for (c = digits; c < end && *c != 'e' && *c != 'E'; ++c) {
            if (*c == '.')
                continue;
            if (*c != '0') {
                magnitude = position;
                found = true;
                break;
            }
            --position;
        }
        if (!found)
            return true;
        while (c < end && *c != 'e' && *c != 'E')
            ++c;
        qint64 exponent = 0;
        if (c < end) {
            ++c;
            const bool negative = *c == '-';
            c += *c == '-' || *c == '+';
            for (; c < end; ++c)
                exponent = std::min<qint64>(exponent * 10 + (*c - '0'), qint64(1) << 40);
            exponent = negative ? -exponent : exponent;
        }
        return magnitude + exponent < 0;
    }

    bool enter()
    {
        return ++m_depth <= maxDepth;
    }

    // Calls field(key) for each member; field reads the value.
    template <typename Field>
    bool object(Field &&field)
    {
        if (peek() != '{' || !enter())
            return false;
        ++m_p;
        if (peek() == '}') {
            ++m_p;
            --m_depth;
            return true;
        }
        for (;;) {
            if (peek() != '"')
                return false;
            const char *body;
            qsizetype size;
            bool escaped;
            if (!scanString(body, size, escaped))
                return false;
            std::string_view key(body, size_t(size));
            if (escaped) {
                bool ok;
                m_key = decodeSmallBody(body, size, ok).toStdString();
                if (!ok)
                    return false;
                key = m_key;
            } else if (decodeBody<false>(body, size, nullptr) < 0) {
                return false;
            }
            if (peek() != ':')
                return false;
            ++m_p;
            if (!field(key))
                return false;
            const char next = peek();
            if (next != ',' && next != '}')
                return false;
            ++m_p;
            if (next == '}')
                break;
        }
        --m_depth;
        return true;
    }

    template <typename Item>
    bool array(Item &&item)
    {
        if (peek() != '[' || !enter())
            return false;
        ++m_p;
        if (peek() == ']') {
            ++m_p;
            --m_depth;
            return true;
        }
        for (;;) {
            if (!item())
                return false;
            const char next = peek();
            if (next != ',' && next != ']')
                return false;
            ++m_p;
            if (next == ']')
                break;
        }
        --m_depth;
        return true;
    }

    bool skipValue()
    {
        switch (peek()) {
        case '{':
            return object([this](std::string_view) { return skipValue(); });
        case '[':
            return array([this] { return skipValue(); });
        case '"': {
            const char *body;
            qsizetype size;
            bool escaped;
            return scanString(body, size, escaped) && decodeBody<false>(body, size, nullptr) >= 0;
        }
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default: {
            Number n;
            return number(n);
        }
        }
    }

    bool readString(QString &out)
    {
        if (peek() != '"')
            return false;
        const char *body;
        qsizetype size;
        bool escaped;
        if (!scanString(body, size, escaped))
            return false;
        if (size >= parallelStringBytes) {
            // No unit of the decoded text takes more than one byte of its body.
            out = QString(size, Qt::Uninitialized);
            m_jobs.push_back({body, size, out});
            return true;
        }
        bool ok;
        out = decodeSmallBody(body, size, ok);
        return ok;
    }

    bool readNumber(Number &out)
    {
        const char c = peek();
        return (c == '-' || isDigit(c)) && number(out);
    }

    bool readDouble(double &out)
    {
        Number n;
        if (!readNumber(n))
            return false;
        switch (n.type) {
        case Number::Type::signedInt:
            out = double(n.i);
            break;
        case Number::Type::unsignedInt:
            out = double(n.u);
            break;
        case Number::Type::floating:
            out = n.d;
            break;
        }
        return std::isfinite(out);
    }

    // Integers written as 3.0 or 3e0 are accepted; 3.5 and values beyond 64 bits are not.
    bool readInt(qint64 &out)
    {
        Number n;
        if (!readNumber(n))
            return false;
        switch (n.type) {
        case Number::Type::signedInt:
            out = n.i;
            return true;
        case Number::Type::unsignedInt:
            return false;
        case Number::Type::floating:
            if (!(n.d >= -9223372036854775808.0 && n.d < 9223372036854775808.0) || std::trunc(n.d) != n.d)
                return false;
            out = qint64(n.d);
            return true;
        }
        return false;
    }

    bool readBool(bool &out)
    {
        const char c = peek();
        out = c == 't';
        return c == 't' ? literal("true") : c == 'f' && literal("false");
    }

    bool readStrings(QStringList &out)
    {
        return array([&] {
            QString text;
            if (!readString(text))
                return false;
            out.append(std::move(text));
            return true;
        });
    }

    bool readBase64(QByteArray &out)
    {
        std::string_view text;
        std::string storage;
        if (!readUtf8(text, storage) || text.size() % 4 != 0)
            return false;
        auto decoded =
            QByteArray::fromBase64Encoding(QByteArray(text.data(), qsizetype(text.size())),
                                           QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return false;
        out = std::move(decoded.decoded);
        return true;
    }

    bool readBookmarks(QList<QByteArray> &out)
    {
        return array([&] {
            QByteArray bytes;
            if (!readBase64(bytes))
                return false;
            out.append(std::move(bytes));
            return true;
        });
    }

    template <typename T>
    bool readOptional(std::optional<T> &out, bool (Reader::*read)(T &))
    {
        if (peek() == 'n') {
            out.reset();
            return literal("null");
        }
        T value{};
        if (!(this->*read)(value))
            return false;
        out = std::move(value);
        return true;
    }

    bool readColor(TileColor &out)
    {
        unsigned seen = 0;
        return object([&](std::string_view key) {
                   double *target = key == "red"     ? &out.red
                                    : key == "green" ? &out.green
                                    : key == "blue"  ? &out.blue
                                                     : nullptr;
                   if (!target)
                       return skipValue();
                   seen |= key == "red" ? 1u : key == "green" ? 2u : 4u;
                   return readDouble(*target);
               }) &&
               seen == 7u;
    }

    bool readId(QUuid &out)
    {
        std::string_view text;
        std::string storage;
        if (!readUtf8(text, storage))
            return false;
        const std::optional<QUuid> id = parseCanonicalId(text);
        if (id)
            out = *id;
        return id.has_value();
    }

    bool readRecord(TileRecord &record)
    {
        enum : unsigned { hasId = 1, hasCreated = 2, hasX = 4, hasY = 8, hasZ = 16, hasKind = 32, all = 63 };
        unsigned seen = 0;
        return object([&](std::string_view key) {
                   if (key == "id") {
                       seen |= hasId;
                       return readId(record.id);
                   }
                   if (key == "createdAt") {
                       seen |= hasCreated;
                       return readDouble(record.createdAt.secondsSinceReference);
                   }
                   if (key == "centerX") {
                       seen |= hasX;
                       return readDouble(record.centerX);
                   }
                   if (key == "centerY") {
                       seen |= hasY;
                       return readDouble(record.centerY);
                   }
                   if (key == "zRank") {
                       seen |= hasZ;
                       return readInt(record.zRank);
                   }
                   if (key == "kind") {
                       seen |= hasKind;
                       return readString(record.kind);
                   }
                   if (key == "sourceAppName")
                       return readOptional(record.sourceAppName, &Reader::readString);
                   if (key == "sourceBundleIdentifier")
                       return readOptional(record.sourceBundleIdentifier, &Reader::readString);
                   if (key == "colorSlot")
                       return readOptional(record.colorSlot, &Reader::readInt);
                   if (key == "customColor")
                       return readOptional(record.customColor, &Reader::readColor);
                   if (key == "pinned")
                       return readOptional(record.pinned, &Reader::readBool);
                   if (key == "width")
                       return readOptional(record.width, &Reader::readDouble);
                   if (key == "height")
                       return readOptional(record.height, &Reader::readDouble);
                   if (key == "text")
                       return readOptional(record.text, &Reader::readString);
                   if (key == "filePaths")
                       return readOptional(record.filePaths, &Reader::readStrings);
                   if (key == "fileBookmarks")
                       return readOptional(record.fileBookmarks, &Reader::readBookmarks);
                   return skipValue();
               }) &&
               seen == all;
    }

    bool readRecords(QList<TileRecord> &out)
    {
        return array([&] {
            TileRecord record;
            if (!readRecord(record))
                return false;
            out.append(std::move(record));
            return true;
        });
    }
};

// Decodes the long strings the structural pass found, several at once. They start only once
// the pass is done: its allocations would otherwise wait for the workers' page faults.
bool decodeLongStrings(std::vector<StringJob> &jobs)
{
    // Longest first, so that the last one to start is a short one.
    std::sort(jobs.begin(), jobs.end(), [](const StringJob &a, const StringJob &b) { return a.size > b.size; });
    std::atomic<bool> failed{false};
    ParallelJobs(jobs.size(), [&](size_t i) {
        StringJob &job = jobs[i];
        if (failed.load(std::memory_order_relaxed))
            return;
        // The target's buffer is shared only to keep it alive; nothing reads it before all jobs
        // are done, so it is written in place.
        job.length = decodeBody<true>(job.body, job.size, job.target.data_ptr().data());
        if (job.length < 0)
            failed = true;
    }).waitForAll();
    return !failed;
}

// Gives every string decoded by a job its final length.
void trimDecodedStrings(BoardFile &file, std::vector<StringJob> &jobs)
{
    QHash<const QChar *, qsizetype> lengths;
    for (const StringJob &job : jobs)
        lengths.insert(job.target.constData(), job.length);
    // Drop the jobs' references first, so that resizing does not copy.
    jobs.clear();
    auto trim = [&](QString &text) {
        if (text.size() >= parallelStringBytes) {
            const auto found = lengths.constFind(text.constData());
            if (found != lengths.cend())
                text.resize(*found);
        }
    };
    auto trimAll = [&](QStringList &texts) {
        for (QString &text : texts)
            trim(text);
    };
    auto trimOptional = [&](std::optional<QString> &text) {
        if (text)
            trim(*text);
    };
    trimAll(file.colorOrder);
    if (file.excludedAppKeys)
        trimAll(*file.excludedAppKeys);
    for (QList<TileRecord> *records : {&file.tiles, file.archive ? &*file.archive : nullptr}) {
        if (!records)
            continue;
        for (TileRecord &record : *records) {
            trim(record.kind);
            trimOptional(record.text);
            trimOptional(record.sourceAppName);
            trimOptional(record.sourceBundleIdentifier);
            if (record.filePaths)
                trimAll(*record.filePaths);
        }
    }
}

} // namespace

std::optional<BoardFile> decodeBoardFile(QByteArrayView bytes)
{
    // Empty is not JSON; it may also come with a null data pointer.
    if (bytes.isEmpty())
        return std::nullopt;
    std::vector<StringJob> jobs;
    BoardFile file;
    if (!Reader(bytes.data(), bytes.data() + bytes.size(), jobs).document(file))
        return std::nullopt;
    if (!jobs.empty()) {
        if (!decodeLongStrings(jobs))
            return std::nullopt;
        trimDecodedStrings(file, jobs);
    }
    return file;
}

} // namespace tesserine
