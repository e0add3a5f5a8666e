// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "RichTextInternal.h"

#include <cerrno>
#include <cstdio>
#include <iconv.h>

namespace tesserine::richtext {

namespace {

// Turns bytes in a numbered code page into UTF-16 text. The constructor settles the route for the
// decoder's life: an iconv descriptor, or the built-in Windows-1252 mapping when the page is 1252
// or 0, has no name here, or cannot be opened. decode appends to the caller's string and begins
// each call in a fresh conversion state, so a multi-byte character must arrive whole within one
// call.
constexpr char16_t kHighHalf1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The iconv names glibc knows for the code pages RTF producers write.
QByteArray iconvName(int codePage)
{
    switch (codePage) {
    case 10000:
        return QByteArrayLiteral("MACINTOSH");
    case 10006:
        return QByteArrayLiteral("MAC-GREEK");
    case 10007:
        return QByteArrayLiteral("MAC-CYRILLIC");
    case 10029:
        return QByteArrayLiteral("MAC-CENTRALEUROPE");
    case 10079:
        return QByteArrayLiteral("MAC-IS");
    case 10081:
        return QByteArrayLiteral("MAC-TURKISH");
    case 950:
        return QByteArrayLiteral("BIG5");
    case 1361:
        return QByteArrayLiteral("JOHAB");
    case 20127:
        return QByteArrayLiteral("ASCII");
    case 20866:
        return QByteArrayLiteral("KOI8-R");
    case 21866:
        return QByteArrayLiteral("KOI8-U");
    case 65001:
        return QByteArrayLiteral("UTF-8");
    default:
        break;
    }
    // The number is an offset from 28590: 28605 gives "ISO-8859-15".
    if (codePage >= 28591 && codePage <= 28606)
        return "ISO-8859-" + QByteArray::number(codePage - 28590);
    // Other numbers pass through, 1251 as "CP1251", and iconv_open decides whether the page
    // exists.
    if (codePage > 0 && codePage < 100000)
        return "CP" + QByteArray::number(codePage);
    return {};
}

} // namespace

char16_t windows1252(unsigned char byte)
{
    // Outside this range the byte is its own code unit: 0xE9 gives U+00E9, while 0x80 takes the
    // table's first entry.
    if (byte >= 0x80 && byte < 0xA0)
        return kHighHalf1252[byte - 0x80];
    return byte;
}

CodePageDecoder::CodePageDecoder(int codePage)
{
    if (codePage == 1252 || codePage == 0)
        return;
    const QByteArray name = iconvName(codePage);
    if (name.isEmpty())
        return;
    // Naming the byte order keeps iconv from starting the output with a byte order mark.
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    // Failure is reported as -1, not null, so it must not be stored: decode and the destructor
    // take any non-null value for an open descriptor.
    if (cd != reinterpret_cast<iconv_t>(-1))
        m_iconv = cd;
}

CodePageDecoder::~CodePageDecoder()
{
    if (m_iconv)
        iconv_close(static_cast<iconv_t>(m_iconv));
}

void CodePageDecoder::decode(const char *bytes, qsizetype length, QString &out)
{
    if (length <= 0)
        return;
    if (!m_iconv) {
        const qsizetype start = out.size();
        out.resize(start + length);
        char16_t *dst = reinterpret_cast<char16_t *>(out.data()) + start;
        for (qsizetype i = 0; i < length; ++i)
            dst[i] = windows1252(static_cast<unsigned char>(bytes[i]));
        return;
    }
    auto cd = static_cast<iconv_t>(m_iconv);
    // Clears any shift state left by an earlier call.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *in = const_cast<char *>(bytes);
    size_t inLeft = static_cast<size_t>(length);
    // Four UTF-16 units per input byte covers every code page iconv decodes (combining output).
    char16_t buffer[1024];
    while (inLeft > 0) {
        char *outPtr = reinterpret_cast<char *>(buffer);
        size_t outLeft = sizeof(buffer);
        const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const qsizetype produced = static_cast<qsizetype>((sizeof(buffer) - outLeft) / sizeof(char16_t));
        // Appended before the result is checked, because a call that stops with an error may
        // already have converted some input.
        out.append(reinterpret_cast<const QChar *>(buffer), produced);
        if (result != static_cast<size_t>(-1))
            break;
        // The buffer is full, and in and inLeft already stand past the converted bytes, so the
        // next round continues from there.
        if (errno == E2BIG)
            continue;
        // An invalid or truncated sequence: replace one byte and carry on after it.
        out.append(QChar::ReplacementCharacter);
        // Skipping a byte guarantees progress: in UTF-8, the bytes 41 FF 42 give "A", U+FFFD, "B".
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
}

} // namespace tesserine::richtext
