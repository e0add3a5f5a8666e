// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/PngCheck.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace tesserine {

namespace {

// Judges PNG bytes without building an image, by walking a state machine through the signature and
// then header, body and CRC of one chunk after another. IDAT bodies run through a single zlib
// stream, whose output is checked for row filters and counted against the size IHDR gives. State
// carries position and counts between feeds, so pieces may be cut anywhere; the first verdict
// closes the stream and ends parsing. ArrivingPngCheck puts byte and pixel limits in front of
// this, and arrivalVerdictFor ties a verdict to the buffer it was made of.
constexpr std::array<uchar, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The casts come before the shifts because a uchar promotes to int, where a first byte of 0x80 or
// more would shift into the sign bit. The bytes 00 00 01 00 give 256.
quint32 bigEndian32(const uchar *bytes)
{
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | quint32(bytes[3]);
}

} // namespace

// Holds whatever must survive from one feed to the next. The per-chunk fields are reset by
// startChunk, filled by takeBody and judged by endChunk.
struct PngStreamCheck::State {
    enum class Part { signature, chunkHeader, body, crc };

    std::optional<PngVerdict> verdict;
    Part part = Part::signature;
    // The signature, a chunk's length and type, or its CRC, as far as it has come.
    std::array<uchar, 8> pending{};
    size_t pendingSize = 0;

    // Zeroed because inflateInit reads the allocator fields; null ones select zlib's own
    // allocator.
    z_stream stream{};
    bool streamOpen = false;
    std::vector<uchar> scratch;

    // The chunk under way.
    quint32 length = 0;
    std::array<uchar, 4> type{};
    uLong crc = 0;
    quint32 bodyLeft = 0;
    std::array<uchar, 13> header{};
    quint32 headerSize = 0;
    // Decided from what came before this chunk, applied once its CRC is known to be right.
    bool idatOutOfRun = false;
    bool inflatesBody = false;
    bool skipsRestOfBody = false;

    qint64 rowBytes = 0; // bytes of one row, its filter byte included
    qint64 expected = 0; // bytes of all rows
    qint64 inflated = 0;
    bool headerSeen = false;
    bool streamEnded = false;
    bool idatSeen = false;
    bool idatEnded = false;

    ~State() { closeStream(); }

    void closeStream()
    {
        if (streamOpen)
            inflateEnd(&stream);
        streamOpen = false;
        scratch = {};
    }

    // The verdict is final: feed stops looping once it is set. Closing the stream also empties
    // scratch, so inflateBody has to return right after calling this.
    void settle(PngVerdict found)
    {
        verdict = found;
        closeStream();
    }

    bool isNamed(const char *name) const { return std::memcmp(type.data(), name, 4) == 0; }

    // Takes up to `want` bytes into pending; true once it holds that many.
    bool gather(const uchar *&at, const uchar *end, size_t want)
    {
        // With 5 bytes pending, 8 wanted and 10 on offer, this takes 3 and moves the caller's
        // pointer past them. The caller sets pendingSize back to 0 once it has used the bytes.
        const size_t n = std::min<size_t>(want - pendingSize, size_t(end - at));
        std::memcpy(pending.data() + pendingSize, at, n);
        pendingSize += n;
        at += n;
        return pendingSize == want;
    }

    void feed(const uchar *at, const uchar *end)
    {
        while (at < end && !verdict) {
            switch (part) {
            case Part::signature:
                if (!gather(at, end, signature.size()))
                    return;
                if (pending != signature)
                    return settle(PngVerdict::damaged);
                // A failure here comes from zlib's setup and says nothing about the image, hence
                // undecided rather than damaged.
                if (inflateInit(&stream) != Z_OK)
                    return settle(PngVerdict::undecided);
                streamOpen = true;
                scratch.resize(256 * 1024);
                pendingSize = 0;
                part = Part::chunkHeader;
                break;
            case Part::chunkHeader:
                if (!gather(at, end, 8))
                    return;
                pendingSize = 0;
                startChunk();
                break;
            case Part::body: {
                // The minimum is taken in 64 bits and cannot exceed bodyLeft, so it fits a
                // quint32. This part is entered with bodyLeft above zero, so the loop moves on by
                // at least one byte.
                const auto n = quint32(std::min<qint64>(bodyLeft, end - at));
                takeBody(at, n);
                at += n;
                bodyLeft -= n;
                if (bodyLeft == 0)
                    part = Part::crc;
                break;
            }
            case Part::crc:
                if (!gather(at, end, 4))
                    return;
                pendingSize = 0;
                endChunk();
                part = Part::chunkHeader;
                break;
            }
        }
    }

    void startChunk()
    {
        length = bigEndian32(pending.data());
        // The PNG standard limits a chunk's length to 2^31 - 1.
        if (length > 0x7fffffffu)
            return settle(PngVerdict::damaged);
        std::memcpy(type.data(), pending.data() + 4, 4);
        // A chunk's CRC covers its type and body but not its length, so it starts here and
        // takeBody extends it.
        crc = crc32(crc32(0L, nullptr, 0), type.data(), 4);
        bodyLeft = length;
        headerSize = 0;
        skipsRestOfBody = false;
        const bool idat = headerSeen && isNamed("IDAT");
        // The image data is one run of IDAT chunks.
        idatOutOfRun = idat && (idatEnded || (streamEnded && length > 0));
        inflatesBody = idat && !idatOutOfRun && !streamEnded;
        // An empty chunk, such as IEND, goes straight from its header to its CRC.
        part = length > 0 ? Part::body : Part::crc;
    }

    void takeBody(const uchar *bytes, quint32 n)
    {
        crc = crc32_z(crc, bytes, n);
        // Keeps the first 13 bytes of the first chunk, whatever its type, even if they come as 5
        // and then 8. endChunk checks name and length before reading them.
        if (!headerSeen && headerSize < header.size()) {
            const quint32 kept = std::min<quint32>(n, quint32(header.size()) - headerSize);
            std::memcpy(header.data() + headerSize, bytes, kept);
            headerSize += kept;
        }
        if (inflatesBody && !skipsRestOfBody)
            inflateBody(bytes, n);
    }

    // A failure here settles the verdict at once: a wrong CRC of the same chunk would be as
    // damaged.
    void inflateBody(const uchar *bytes, quint32 n)
    {
        // zlib declares next_in without const by default, though inflate does not write to its
        // input.
        stream.next_in = const_cast<uchar *>(bytes);
        stream.avail_in = n;
        while (stream.avail_in > 0 && !streamEnded) {
            stream.next_out = scratch.data();
            stream.avail_out = uInt(scratch.size());
            const int result = inflate(&stream, Z_NO_FLUSH);
            // Z_BUF_ERROR reports that no progress was possible, which is no fault in the data, so
            // it is let through.
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                return settle(PngVerdict::damaged);
            const qint64 produced = qint64(scratch.size()) - stream.avail_out;
            // Each row starts with its filter type, 0 to 4.
            for (qint64 row = (rowBytes - inflated % rowBytes) % rowBytes; row < produced; row += rowBytes) {
                if (scratch[size_t(row)] > 4)
                    return settle(PngVerdict::damaged);
            }
            // Added after the row loop, which needs the count from before this output. Checking
            // the total after each call stops an oversized stream at most one scratch buffer past
            // the expected size.
            inflated += produced;
            if (inflated > expected)
                return settle(PngVerdict::damaged);
            streamEnded = result == Z_STREAM_END;
            // Another call would meet the same input and the same result, so the loop has to end
            // here.
            if (result == Z_BUF_ERROR && produced == 0) {
                skipsRestOfBody = stream.avail_in > 0;
                break;
            }
        }
    }

    void endChunk()
    {
        if (crc != bigEndian32(pending.data())) {
            // Decoders drop an ancillary chunk whose CRC is wrong, and stop at a critical one.
            const bool ancillary = type[0] & 0x20;
            // The bit 0x20 marks a lower-case letter: tEXt (0x74) is ancillary and gives
            // undecided, IDAT (0x49) is critical and gives damaged.
            return settle(ancillary ? PngVerdict::undecided : PngVerdict::damaged);
        }
        if (!headerSeen) {
            // The length test also guarantees that all 13 header bytes read below were collected.
            if (!isNamed("IHDR") || length != 13)
                return settle(PngVerdict::damaged);
            const quint32 width = bigEndian32(header.data());
            const quint32 height = bigEndian32(header.data() + 4);
            const int depth = header[8];
            const int colorType = header[9];
            if (header[12] != 0)
                return settle(PngVerdict::undecided); // interlaced: left to the decoder
            const int channels = colorType == 0   ? 1
                                 : colorType == 2 ? 3
                                 : colorType == 3 ? 1
                                 : colorType == 4 ? 2
                                 : colorType == 6 ? 4
                                                  : 0;
            if (width == 0 || height == 0 || channels == 0 || depth == 0)
                return settle(PngVerdict::damaged);
            // Bits are rounded up to whole bytes, plus one filter byte. Ten pixels of one channel
            // at depth 1 give (10 + 7) / 8 + 1 = 3; 100 RGBA pixels at depth 8 give 401.
            rowBytes = (qint64(width) * channels * depth + 7) / 8 + 1;
            expected = rowBytes * qint64(height);
            headerSeen = true;
            return;
        }
        if (isNamed("IEND"))
            return settle(streamEnded && inflated == expected ? PngVerdict::whole : PngVerdict::damaged);
        if (!isNamed("IDAT")) {
            // Chunks before the first IDAT leave this false; one after it closes the run, so a
            // later IDAT is out of place.
            idatEnded = idatSeen;
            return;
        }
        if (idatOutOfRun)
            return settle(PngVerdict::undecided); // odd, but perhaps still readable
        if (inflatesBody)
            idatSeen = true;
    }
};

PngStreamCheck::PngStreamCheck() : d(std::make_unique<State>())
{}

// Defined here because unique_ptr needs the complete State to delete it.
PngStreamCheck::~PngStreamCheck() = default;

void PngStreamCheck::feed(QByteArrayView bytes)
{
    const auto *at = reinterpret_cast<const uchar *>(bytes.data());
    d->feed(at, at + bytes.size());
}

std::optional<PngVerdict> PngStreamCheck::settled() const
{
    return d->verdict;
}

// Settling a cut-off stream is final too: bytes fed afterwards no longer change the answer.
PngVerdict PngStreamCheck::finish()
{
    // Cut short before IEND, or not even a signature.
    if (!d->verdict)
        d->settle(PngVerdict::damaged);
    return *d->verdict;
}

PngVerdict checkPngStructure(QByteArrayView data)
{
    PngStreamCheck check;
    check.feed(data);
    return check.finish();
}

ArrivingPngCheck::ArrivingPngCheck(qint64 byteLimit, qint64 pixelLimit)
    : m_byteLimit(byteLimit), m_pixelLimit(pixelLimit)
{}

void ArrivingPngCheck::feed(QByteArrayView piece)
{
    if (m_givenUp)
        return;
    m_received += piece.size();
    if (m_received > m_byteLimit) {
        m_givenUp = true;
        return;
    }
    // IHDR's width and height come right after the signature and IHDR's length and type.
    constexpr qsizetype sizeEnd = 24;
    // Collects the first 24 bytes across pieces; width then lies at offset 16 and height at 20.
    // This is a copy for the size test, and m_check still gets the full piece below.
    if (m_head.size() < sizeEnd) {
        m_head += piece.first(std::min<qsizetype>(piece.size(), sizeEnd - m_head.size()));
        if (m_head.size() == sizeEnd) {
            const auto *size = reinterpret_cast<const uchar *>(m_head.constData()) + 16;
            if (qint64(bigEndian32(size)) * qint64(bigEndian32(size + 4)) > m_pixelLimit) {
                m_givenUp = true;
                return;
            }
        }
    }
    m_check.feed(piece);
}

std::optional<PngVerdict> ArrivingPngCheck::finish()
{
    // Giving up is reported as no verdict, which keeps it apart from damaged.
    if (m_givenUp)
        return std::nullopt;
    return m_check.finish();
}

std::optional<PngVerdict> arrivalVerdictFor(const QByteArray &held, std::optional<PngVerdict> verdict,
                                            const QByteArray &asked)
{
    // QByteArray copies share their buffer, so the same address and size identify the same bytes
    // without reading them. A separately allocated array with equal content gets none.
    if (!verdict || held.constData() != asked.constData() || held.size() != asked.size())
        return std::nullopt;
    return verdict;
}

} // namespace tesserine
