#include "board/storage/BoardDocument.h"

#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tesserine {

static_assert(documentPadding >= qsizetype(simdjson::SIMDJSON_PADDING));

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
void appendString(QByteArray &out, QStringView text)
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

void appendInt(QByteArray &out, qint64 value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

class ObjectWriter {
public:
    explicit ObjectWriter(QByteArray &out) : m_out(out) { m_out.append('{'); }
    ~ObjectWriter() { m_out.append('}'); }
    QByteArray &key(const char *name)
    {
        if (!m_first)
            m_out.append(',');
        m_first = false;
        m_out.append('"').append(name).append("\":");
        return m_out;
    }

private:
    QByteArray &m_out;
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

void appendStrings(QByteArray &out, const QStringList &strings)
{
    out.append('[');
    for (qsizetype i = 0; i < strings.size(); ++i) {
        if (i > 0)
            out.append(',');
        appendString(out, strings[i]);
    }
    out.append(']');
}

void appendRecord(QByteArray &out, const TileRecord &record)
{
    ObjectWriter object(out);
    appendString(object.key("id"), canonicalIdString(record.id));
    appendJsonDouble(object.key("createdAt"), record.createdAt.secondsSinceReference);
    appendJsonDouble(object.key("centerX"), record.centerX);
    appendJsonDouble(object.key("centerY"), record.centerY);
    appendInt(object.key("zRank"), record.zRank);
    if (record.sourceAppName)
        appendString(object.key("sourceAppName"), *record.sourceAppName);
    if (record.sourceBundleIdentifier)
        appendString(object.key("sourceBundleIdentifier"), *record.sourceBundleIdentifier);
    if (record.colorSlot)
        appendInt(object.key("colorSlot"), *record.colorSlot);
    if (record.customColor) {
        ObjectWriter color(object.key("customColor"));
        appendJsonDouble(color.key("red"), record.customColor->red);
        appendJsonDouble(color.key("green"), record.customColor->green);
        appendJsonDouble(color.key("blue"), record.customColor->blue);
    }
    object.key("pinned").append(record.pinned.value_or(false) ? "true" : "false");
    if (record.width)
        appendJsonDouble(object.key("width"), *record.width);
    if (record.height)
        appendJsonDouble(object.key("height"), *record.height);
    appendString(object.key("kind"), record.kind);
    if (record.text)
        appendString(object.key("text"), *record.text);
    if (record.filePaths)
        appendStrings(object.key("filePaths"), *record.filePaths);
    if (record.fileBookmarks && !record.fileBookmarks->isEmpty()) {
        QByteArray &o = object.key("fileBookmarks");
        o.append('[');
        for (qsizetype i = 0; i < record.fileBookmarks->size(); ++i) {
            if (i > 0)
                o.append(',');
            o.append('"').append(record.fileBookmarks->at(i).toBase64()).append('"');
        }
        o.append(']');
    }
}

void appendRecords(QByteArray &out, const QList<TileRecord> &records)
{
    out.append('[');
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (i > 0)
            out.append(',');
        appendRecord(out, records[i]);
    }
    out.append(']');
}

qsizetype estimatedSize(const QList<TileRecord> &records)
{
    qsizetype size = 2;
    for (const TileRecord &record : records) {
        size += 400 + (record.text ? record.text->size() * 3 : 0);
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

std::optional<QByteArray> encodeBoardFile(const BoardFile &file)
{
    auto finite = [](std::optional<double> v) { return !v || std::isfinite(*v); };
    if (!finite(file.archiveCenterX) || !finite(file.archiveCenterY))
        return std::nullopt;
    for (const TileRecord &record : file.tiles) {
        if (!allFinite(record))
            return std::nullopt;
    }
    const QList<TileRecord> noRecords;
    const QList<TileRecord> &archive = file.archive ? *file.archive : noRecords;
    for (const TileRecord &record : archive) {
        if (!allFinite(record))
            return std::nullopt;
    }

    QByteArray out;
    out.reserve(512 + estimatedSize(file.tiles) + estimatedSize(archive) +
                (file.colorOrder.size() + file.excludedAppKeys.value_or(QStringList()).size()) * 64);
    {
        ObjectWriter object(out);
        appendInt(object.key("version"), file.version);
        appendStrings(object.key("colorOrder"), file.colorOrder);
        appendStrings(object.key("excludedAppKeys"), file.excludedAppKeys.value_or(QStringList()));
        appendRecords(object.key("tiles"), file.tiles);
        appendRecords(object.key("archive"), archive);
        if (file.archiveCenterX)
            appendJsonDouble(object.key("archiveCenterX"), *file.archiveCenterX);
        if (file.archiveCenterY)
            appendJsonDouble(object.key("archiveCenterY"), *file.archiveCenterY);
        appendInt(object.key("archiveZRank"), file.archiveZRank.value_or(0));
    }
    return out;
}

// --- reading -------------------------------------------------------------------------------

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

bool isNull(const element &value)
{
    return value.type() == element_type::NULL_VALUE;
}

bool readDouble(const element &value, double &out)
{
    switch (value.type()) {
    case element_type::INT64:
        out = double(value.get_int64().value_unsafe());
        return true;
    case element_type::UINT64:
        out = double(value.get_uint64().value_unsafe());
        return true;
    case element_type::DOUBLE:
        out = value.get_double().value_unsafe();
        return std::isfinite(out);
    default:
        return false;
    }
}

// Integers written as 3.0 or 3e0 are accepted; 3.5 and values beyond 64 bits are not.
bool readInt(const element &value, qint64 &out)
{
    switch (value.type()) {
    case element_type::INT64:
        out = value.get_int64().value_unsafe();
        return true;
    case element_type::UINT64: {
        const uint64_t u = value.get_uint64().value_unsafe();
        if (u > uint64_t(std::numeric_limits<qint64>::max()))
            return false;
        out = qint64(u);
        return true;
    }
    case element_type::DOUBLE: {
        const double d = value.get_double().value_unsafe();
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || std::trunc(d) != d)
            return false;
        out = qint64(d);
        return true;
    }
    default:
        return false;
    }
}

// The parser has validated the UTF-8 already. Blocks of ASCII are widened sixteen bytes at a
// time; the rest goes through Qt's decoder, which keeps its state across blocks.
QString stringFromUtf8(std::string_view text)
{
    const char *src = text.data();
    const qsizetype size = qsizetype(text.size());
    QString out(size, Qt::Uninitialized);
    auto *dst = reinterpret_cast<char16_t *>(out.data());
    auto *const begin = dst;
    QStringDecoder decoder(QStringDecoder::Utf8);
    qsizetype i = 0;
    while (i < size) {
        const qsizetype block = std::min<qsizetype>(size - i, 16);
#if defined(__SSE2__)
        if (block == 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
            if (_mm_movemask_epi8(v) == 0) {
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 8), _mm_unpackhi_epi8(v, zero));
                dst += 16;
                i += 16;
                continue;
            }
        }
#endif
        dst = reinterpret_cast<char16_t *>(
            decoder.appendToBuffer(reinterpret_cast<QChar *>(dst), QByteArrayView(src + i, block)));
        i += block;
    }
    out.resize(dst - begin);
    return out;
}

bool readString(const element &value, QString &out)
{
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS)
        return false;
    out = stringFromUtf8(text);
    return true;
}

bool readBool(const element &value, bool &out)
{
    return value.get_bool().get(out) == simdjson::SUCCESS;
}

bool readStrings(const element &value, QStringList &out)
{
    simdjson::dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS)
        return false;
    out.reserve(qsizetype(array.size()));
    for (element item : array) {
        QString text;
        if (!readString(item, text))
            return false;
        out.append(std::move(text));
    }
    return true;
}

bool readBase64(const element &value, QByteArray &out)
{
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS || text.size() % 4 != 0)
        return false;
    auto decoded = QByteArray::fromBase64Encoding(QByteArray(text.data(), qsizetype(text.size())),
                                                  QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    out = std::move(decoded.decoded);
    return true;
}

template <typename T, typename Read>
bool readOptional(const element &value, std::optional<T> &out, Read read)
{
    if (isNull(value)) {
        out.reset();
        return true;
    }
    T v{};
    if (!read(value, v))
        return false;
    out = std::move(v);
    return true;
}

bool readColor(const element &value, TileColor &out)
{
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        return false;
    unsigned seen = 0;
    for (auto field : object) {
        double *target = field.key == "red"     ? &out.red
                         : field.key == "green" ? &out.green
                         : field.key == "blue"  ? &out.blue
                                                : nullptr;
        if (!target)
            continue;
        if (!readDouble(field.value, *target))
            return false;
        seen |= field.key == "red" ? 1u : field.key == "green" ? 2u : 4u;
    }
    return seen == 7u;
}

bool readRecord(const element &value, TileRecord &record)
{
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        return false;
    enum : unsigned { hasId = 1, hasCreated = 2, hasX = 4, hasY = 8, hasZ = 16, hasKind = 32, all = 63 };
    unsigned seen = 0;
    for (auto field : object) {
        const std::string_view key = field.key;
        const element &v = field.value;
        bool ok = true;
        if (key == "id") {
            std::string_view text;
            std::optional<QUuid> id;
            ok = v.get_string().get(text) == simdjson::SUCCESS && (id = parseCanonicalId(text));
            if (ok)
                record.id = *id;
            seen |= hasId;
        } else if (key == "createdAt") {
            ok = readDouble(v, record.createdAt.secondsSinceReference);
            seen |= hasCreated;
        } else if (key == "centerX") {
            ok = readDouble(v, record.centerX);
            seen |= hasX;
        } else if (key == "centerY") {
            ok = readDouble(v, record.centerY);
            seen |= hasY;
        } else if (key == "zRank") {
            ok = readInt(v, record.zRank);
            seen |= hasZ;
        } else if (key == "kind") {
            ok = readString(v, record.kind);
            seen |= hasKind;
        } else if (key == "sourceAppName") {
            ok = readOptional(v, record.sourceAppName, readString);
        } else if (key == "sourceBundleIdentifier") {
            ok = readOptional(v, record.sourceBundleIdentifier, readString);
        } else if (key == "colorSlot") {
            ok = readOptional(v, record.colorSlot, readInt);
        } else if (key == "customColor") {
            ok = readOptional(v, record.customColor, readColor);
        } else if (key == "pinned") {
            ok = readOptional(v, record.pinned, readBool);
        } else if (key == "width") {
            ok = readOptional(v, record.width, readDouble);
        } else if (key == "height") {
            ok = readOptional(v, record.height, readDouble);
        } else if (key == "text") {
            ok = readOptional(v, record.text, readString);
        } else if (key == "filePaths") {
            ok = readOptional(v, record.filePaths, readStrings);
        } else if (key == "fileBookmarks") {
            ok = readOptional(v, record.fileBookmarks, [](const element &e, QList<QByteArray> &out) {
                simdjson::dom::array array;
                if (e.get_array().get(array) != simdjson::SUCCESS)
                    return false;
                for (element item : array) {
                    QByteArray bytes;
                    if (!readBase64(item, bytes))
                        return false;
                    out.append(std::move(bytes));
                }
                return true;
            });
        }
        if (!ok)
            return false;
    }
    return seen == all;
}

bool readRecords(const element &value, QList<TileRecord> &out)
{
    simdjson::dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS)
        return false;
    out.reserve(qsizetype(array.size()));
    for (element item : array) {
        TileRecord record;
        if (!readRecord(item, record))
            return false;
        out.append(std::move(record));
    }
    return true;
}

} // namespace

std::optional<BoardFile> decodeBoardFile(QByteArrayView bytes, bool padded)
{
    // Empty is not JSON; it may also come with a null data pointer the parser must not see.
    if (bytes.isEmpty())
        return std::nullopt;
    simdjson::dom::parser parser;
    element root;
    if (parser.parse(reinterpret_cast<const uint8_t *>(bytes.data()), size_t(bytes.size()), !padded).get(root) !=
        simdjson::SUCCESS)
        return std::nullopt;
    simdjson::dom::object object;
    if (root.get_object().get(object) != simdjson::SUCCESS)
        return std::nullopt;

    BoardFile file;
    enum : unsigned { hasVersion = 1, hasColorOrder = 2, hasTiles = 4, all = 7 };
    unsigned seen = 0;
    for (auto field : object) {
        const std::string_view key = field.key;
        const element &v = field.value;
        bool ok = true;
        if (key == "version") {
            ok = readInt(v, file.version);
            seen |= hasVersion;
        } else if (key == "colorOrder") {
            file.colorOrder.clear();
            ok = readStrings(v, file.colorOrder);
            seen |= hasColorOrder;
        } else if (key == "tiles") {
            file.tiles.clear();
            ok = readRecords(v, file.tiles);
            seen |= hasTiles;
        } else if (key == "excludedAppKeys") {
            ok = readOptional(v, file.excludedAppKeys, readStrings);
        } else if (key == "archive") {
            ok = readOptional(v, file.archive, readRecords);
        } else if (key == "archiveCenterX") {
            ok = readOptional(v, file.archiveCenterX, readDouble);
        } else if (key == "archiveCenterY") {
            ok = readOptional(v, file.archiveCenterY, readDouble);
        } else if (key == "archiveZRank") {
            ok = readOptional(v, file.archiveZRank, readInt);
        }
        if (!ok)
            return std::nullopt;
    }
    if (seen != all)
        return std::nullopt;
    return file;
}

} // namespace tesserine
