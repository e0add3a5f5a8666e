// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Writing the board document: compact JSON, long texts encoded on worker threads.
#include "board/BoardLogging.h"
#include "board/storage/BoardDocument.h"
#include "platform/ParallelJobs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tesserine {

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

// JSON has no form for infinities and NaN; such a number in the model is a bug to find.
bool encodable(const BoardFile &file)
{
    auto finite = [](std::optional<double> v) { return !v || std::isfinite(*v); };
    if (!finite(file.archiveCenterX) || !finite(file.archiveCenterY)) {
        qCWarning(lcStorage) << "cannot encode the board document: the archive position is not finite";
        return false;
    }
    for (const QList<TileRecord> *records : {&file.tiles, file.archive ? &*file.archive : nullptr}) {
        if (!records)
            continue;
        const auto bad = std::find_if_not(records->cbegin(), records->cend(), allFinite);
        if (bad != records->cend()) {
            qCWarning(lcStorage) << "cannot encode the board document: tile" << canonicalIdString(bad->id)
                                 << "holds a number that is not finite";
            return false;
        }
    }
    return true;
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

} // namespace tesserine
