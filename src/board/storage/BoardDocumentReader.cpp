// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Reading the board document: a strict single pass over the bytes, long strings decoded on worker
// threads afterwards.
#include "board/BoardLogging.h"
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

namespace {

// Containers may nest this deep, the document's own object included.
constexpr int maxDepth = 1024;

// Strings with bodies at least this long are decoded after the structural pass, several at once
// on worker threads: widening megabytes of text into fresh memory is mostly page faults, and
// those then run on several cores.
constexpr qsizetype parallelStringBytes = 256 * 1024;

// A long string whose decoding is put off until the structural pass is over. body points into the
// document's bytes, so these must stay in place until the jobs are done. length stays -1 until the
// body has decoded without an error.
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
        // The first digit ends up highest: 00E9 gives 0, 0, 14, then 14 * 16 + 9 = 233.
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
    // With the whole body checked as UTF-8 up front, the branches below can read the bytes after a
    // lead byte without testing them or the distance to end.
    if (!simdjson::validate_utf8(body, size_t(size)))
        return -1;
    const char *s = body;
    const char *const end = body + size;
    // n never passes s - body: an ASCII byte gives one unit, a two- or three-byte sequence one, a
    // four-byte sequence two, and an escape one for at least two bytes. This is why size units are
    // enough for dst.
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
            // The lowest set bit is the length of the plain run: 3 for abc followed by a
            // backslash. At most 15 of at least 16 bytes are skipped, so the code below still has
            // a byte to look at. Units stored past n are overwritten later or cut off by the
            // caller.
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
                // The length is tested before hex4, which reads its bytes without knowing where
                // the body ends. A low surrogate that comes first has no partner, so it is
                // refused.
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
                // The code point is put together before it is split: F0 9F 98 80 gives 1F000 + 600
                // + 0 = 1F600 in hex, stored as D83D and DE00.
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

// Decodes a body at once into a string first made size units long, then cut to the units written.
// On an error ok is false and the string comes back empty, as the -1 is raised to 0 before the
// resize.
QString decodeSmallBody(const char *body, qsizetype size, bool &ok)
{
    QString out(size, Qt::Uninitialized);
    const qsizetype length = decodeBody<true>(body, size, reinterpret_cast<char16_t *>(out.data()));
    ok = length >= 0;
    out.resize(std::max<qsizetype>(length, 0));
    return out;
}

// type tells which of i, u and d holds the value. unsignedInt stands only for integers above the
// qint64 maximum; other integers come as signedInt.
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

    // Reads the top-level object and picks the read method by key. The required keys set the bits
    // 1, 2 and 4 in seen, which make 7 only if version, colorOrder and tiles all turned up, in
    // whatever order. file may be partly filled when this returns false.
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
                // When a key comes twice the later value replaces the earlier one, so the list is
                // emptied first. The optional members need no such step, as readOptional builds a
                // new value.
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

    // How far the reader got: after a refusal, about where the fault is.
    qsizetype offset(const char *begin) const { return m_p - begin; }

private:
    const char *m_p;
    const char *const m_end;
    std::vector<StringJob> &m_jobs;
    // Containers open at the moment, raised by enter and lowered where object and array succeed. A
    // refusal leaves it raised, but the whole reading ends there.
    int m_depth = 0;
    // Holds the last key that had escapes. Objects nested in a value use the same buffer.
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

    // Matches word at m_p and steps past it. What follows is not looked at: in truex the x is
    // refused by the caller, which expects a separator or a closing bracket next.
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
                // Two bytes are skipped, so an escaped quote does not end the string, and the
                // second of two backslashes does not start an escape of its own.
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
        // Without escapes the bytes are already the text, so out views the document and the body
        // is only checked. Otherwise the text goes through UTF-16 into storage, which must live as
        // long as out is used.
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

    // Checks the token against the JSON grammar by hand, then converts it. m_p moves only once the
    // grammar holds, so a syntax error leaves it at the number's start and an overflow behind the
    // number.
    bool number(Number &out)
    {
        const char *s = m_p;
        const bool negative = s < m_end && *s == '-';
        s += negative;
        const char *const digits = s;
        while (s < m_end && isDigit(*s))
            ++s;
        const qsizetype integerDigits = s - digits;
        // Refuses a lone minus and leading zeros: 0 and 0.5 pass, 01 does not.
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
            // The builtins catch the digit that goes past 64 bits: 18446744073709551615 still
            // fits, 18446744073709551616 does not.
            for (const char *c = digits; c < s; ++c) {
                if (__builtin_mul_overflow(value, quint64(10), &value) ||
                    __builtin_add_overflow(value, quint64(*c - '0'), &value))
                    return false;
            }
            if (negative) {
                // The magnitude may be one more than the positive maximum, as -9223372036854775808
                // is the lowest qint64. Negating in unsigned arithmetic, as ~value + 1, avoids a
                // signed overflow.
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
        // from_chars reports too large and too small alike and leaves the value unset. Underflow
        // is read as zero with the number's sign, so -1e-400 becomes -0.0, while 1e400 is refused.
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
        // The first integer digit stands at the digit count less one. In 0.001e-400 the walk
        // starts at 0 and finds the first nonzero digit at -3; -3 - 400 is below 0, so the number
        // is too small.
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
            // The cap keeps an exponent of any length from overflowing qint64.
            for (; c < end; ++c)
                exponent = std::min<qint64>(exponent * 10 + (*c - '0'), qint64(1) << 40);
            exponent = negative ? -exponent : exponent;
        }
        return magnitude + exponent < 0;
    }

    // Counts a container in, and is false when it is nested too deep. Nested values are read by
    // recursion, so the limit also bounds the use of the stack: level 1024 is accepted, level 1025
    // refused.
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
        // An empty object is settled here, because the loop below demands a member first. For the
        // same reason a comma before the closing brace is refused.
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
            // field must be done with key before it reads the value, since a nested object may
            // overwrite m_key. It has to leave m_p behind the value, where the comma or brace is
            // looked for.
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

    // Walks over the value of an unknown key, through object and array for nested ones, with the
    // same checks on depth, UTF-8, escapes and numbers. An integer beyond 64 bits is refused here
    // too.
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

    // A short string is decoded here. A long one gets its full body size with unset contents and a
    // job, so true then means only that its end was found; the text counts once decodeLongStrings
    // and trimDecodedStrings have run.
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
            // The job's copy shares the buffer of out. The string is only moved from here on, so
            // the buffer keeps its address, by which trimDecodedStrings finds it again.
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
            // The range is tested before the cast, which is undefined for values a qint64 cannot
            // hold. The upper bound, 2 to the 63rd, is itself left out: 9223372036854775807.0
            // rounds to it as a double and is refused.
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

    // Appends without emptying out: document clears its list first, and readOptional passes a
    // fresh one.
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
        // Only padded text passes: QUI= gives the two bytes AB, QUI is refused.
        if (!readUtf8(text, storage) || text.size() % 4 != 0)
            return false;
        // The abort option refuses foreign characters, which Qt would skip by default.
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

    // Reads a member that may be null. No other JSON value begins with n, so that letter must lead
    // to null, which also clears what an earlier copy of the key set. Other values go to the given
    // read method, and out is set only after that succeeded.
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
        // red, green and blue set the bits 1, 2 and 4, so 7 means all three were there. seen is
        // compared after object has run, as && works from left to right.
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

    // Escapes are resolved before parseCanonicalId checks the form. text may point into storage,
    // so both must live until then.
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

    // The six required keys carry the bits 1 to 32, which make 63 together. A record that lacks
    // only kind stops at 31 and is refused, and with it the document.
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

    // A fresh record per element keeps the optional members of one tile from showing up in the
    // next.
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
    // Once a body turns out bad, jobs that see this return at once. Relaxed order is enough,
    // because a stale false only costs needless work; the final answer is read after waitForAll.
    std::atomic<bool> failed{false};
    ParallelJobs(jobs.size(), [&](size_t i) {
        // target shares its buffer with the string in the file. The non-const QString::data()
        // would detach it and the units would land in a copy, hence the access through data_ptr().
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
    // Keyed by the address of the buffer that the job's target and the string in file share. The
    // lengths must be noted before jobs is cleared.
    QHash<const QChar *, qsizetype> lengths;
    for (const StringJob &job : jobs)
        lengths.insert(job.target.constData(), job.length);
    // Drop the jobs' references first, so that resizing does not copy.
    jobs.clear();
    // Cuts a string to its decoded length: a body of 300000 bytes whose only escapes are 100 \n,
    // the rest ASCII, becomes 299900 units. Shorter strings were decoded at once and need no
    // lookup.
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
    // Every member that readString can fill has to be visited, or a long text could keep unset
    // units at its end. fileBookmarks is left out because readBase64 decodes its text at once.
    trimAll(file.colorOrder);
    if (file.excludedAppKeys)
        trimAll(*file.excludedAppKeys);
    // Without an archive the second pointer is null and is passed over.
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

// Runs the structural pass, then the jobs, then the trimming, and hands out file only when all of
// it succeeded. The job bodies point into bytes, so the buffer must not change until this returns.
std::optional<BoardFile> decodeBoardFile(QByteArrayView bytes)
{
    // Empty is not JSON; it may also come with a null data pointer.
    if (bytes.isEmpty())
        return std::nullopt;
    std::vector<StringJob> jobs;
    BoardFile file;
    Reader reader(bytes.data(), bytes.data() + bytes.size(), jobs);
    if (!reader.document(file)) {
        qCDebug(lcStorage) << "board document refused near byte" << reader.offset(bytes.data()) << "of" << bytes.size();
        return std::nullopt;
    }
    // Up to here the long strings in file hold unset units, and a bad escape in one of them has
    // not been noticed. A document that passed the reader can therefore still be refused.
    if (!jobs.empty()) {
        if (!decodeLongStrings(jobs)) {
            qCDebug(lcStorage) << "board document refused: a long text is not valid UTF-8 or holds a bad escape";
            return std::nullopt;
        }
        trimDecodedStrings(file, jobs);
    }
    return file;
}

} // namespace tesserine
