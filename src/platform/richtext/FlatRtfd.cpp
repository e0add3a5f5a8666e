// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "RichTextInternal.h"

#include <QDateTime>

#include <algorithm>

// The flat RTFD file wrapper: "rtfd", then little-endian 32-bit words. A value is tagged 1 (a file)
// or 3 (a directory: count, names, value sizes, values). Each value size counts the value's bytes
// from its tag on, so a reader can step over values it does not understand.
namespace tesserine::richtext {

namespace {

// Converts between a flat RTFD wrapper and a map from file name to bytes. When reading, Cursor
// hands out data only while it fits its range, and a failed read travels up until parseFlatRtfd
// returns nothing instead of a partial set. Nested directories recurse, each value with a Cursor
// limited to its declared size. When writing, names, sizes and values go out as three runs, and an
// entry's place in each run is what ties them together.
constexpr quint32 kFileTag = 1;
constexpr quint32 kDirectoryTag = 3;
constexpr quint32 kPaddedFile = 0x80000000u;
// The top directory is depth 0, so eight levels below it are accepted and a ninth fails the parse.
constexpr int kMaxDirectoryDepth = 8;

// A bounds-checked reader. It keeps a reference to the array, which must outlive it, and a failed
// read leaves the position unchanged.
class Cursor {
public:
    Cursor(const QByteArray &data, qsizetype begin, qsizetype end) : m_data(data), m_pos(begin), m_end(end) {}

    bool word(quint32 &value)
    {
        if (m_end - m_pos < 4)
            return false;
        const auto *p = reinterpret_cast<const unsigned char *>(m_data.constData() + m_pos);
        // Assembled byte by byte, so neither the machine's byte order nor alignment matters: 04 01
        // 00 00 gives 260.
        value = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
        m_pos += 4;
        return true;
    }
    bool bytes(quint32 length, QByteArray &out)
    {
        // Compares with what remains instead of adding to the position, so a huge length cannot
        // overflow.
        if (quint64(m_end - m_pos) < length)
            return false;
        out = m_data.mid(m_pos, length);
        m_pos += length;
        return true;
    }
    bool skip(quint32 length)
    {
        if (quint64(m_end - m_pos) < length)
            return false;
        m_pos += length;
        return true;
    }
    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_end - m_pos; }

private:
    const QByteArray &m_data;
    qsizetype m_pos;
    qsizetype m_end;
};

// Reads a file value after its tag. Bytes left over behind the contents are no error, as the
// caller continues from the value's declared end.
bool parseFile(Cursor &cursor, QByteArray &out)
{
    quint32 length = 0;
    if (!cursor.word(length))
        return false;
    // A marker in place of the length: the real length, a padding count and the padding itself
    // then precede the contents.
    if (length == kPaddedFile) {
        quint32 padding = 0;
        if (!cursor.word(length) || !cursor.word(padding) || !cursor.skip(padding))
            return false;
    }
    return cursor.bytes(length, out);
}

// Reads a directory's entries after its tag; files at the top level go into `files`.
bool parseDirectory(const QByteArray &data, Cursor &cursor, qsizetype end, int depth, Attachments *files)
{
    if (depth > kMaxDirectoryDepth)
        return false;
    quint32 count = 0;
    if (!cursor.word(count))
        return false;
    // Every entry needs at least a name length, a size and a tag: a lying count fails here
    // instead of allocating.
    if (quint64(count) * 12 > quint64(cursor.remaining()))
        return false;
    QList<QByteArray> names;
    names.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        QByteArray name;
        if (!cursor.word(length) || !cursor.bytes(length, name))
            return false;
        names.append(name);
    }
    QList<quint32> sizes;
    sizes.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        quint32 size = 0;
        if (!cursor.word(size))
            return false;
        sizes.append(size);
    }
    qsizetype position = cursor.position();
    for (quint32 i = 0; i < count; ++i) {
        // Keeps the value inside the enclosing directory: with 10 bytes left, a size of 12 fails.
        if (quint64(end - position) < sizes[i])
            return false;
        const qsizetype valueEnd = position + sizes[i];
        Cursor value(data, position, valueEnd);
        // Moved on before the value is examined, so a skipped or partly read value cannot shift
        // the entries after it.
        position = valueEnd;
        if (names[i] == ".")
            continue;
        // A value too short for a tag fails the parse, while one with an unknown tag is passed
        // over.
        quint32 tag = 0;
        if (!value.word(tag))
            return false;
        if (tag == kFileTag) {
            QByteArray bytes;
            if (!parseFile(value, bytes))
                return false;
            if (files)
                files->insert(QString::fromUtf8(names[i]), bytes);
        } else if (tag == kDirectoryTag) {
            // Sub-directories are checked but not flattened: attachments live at the top.
            if (!parseDirectory(data, value, valueEnd, depth + 1, nullptr))
                return false;
        }
    }
    return true;
}

// The inverse of Cursor::word: 260 becomes 04 01 00 00.
void appendWord(QByteArray &out, quint32 value)
{
    const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
    out.append(bytes, 4);
}

} // namespace

std::optional<Attachments> parseFlatRtfd(const QByteArray &data)
{
    if (!data.startsWith("rtfd"))
        return std::nullopt;
    Cursor cursor(data, 4, data.size());
    quint32 version = 0;
    quint32 tag = 0;
    // The version is read only to step over it. The outermost value must be a directory, since
    // file names come from its entries.
    if (!cursor.word(version) || !cursor.word(tag) || tag != kDirectoryTag)
        return std::nullopt;
    Attachments files;
    if (!parseDirectory(data, cursor, data.size(), 0, &files))
        return std::nullopt;
    return files;
}

// Writes a wrapper that parseFlatRtfd reads back. The listing carries the current time, so two
// calls with the same files can give different bytes.
QByteArray serializeFlatRtfd(const Attachments &files)
{
    QStringList names = files.keys();
    // Fixes the order of entries, whatever order keys() gives.
    std::sort(names.begin(), names.end());

    // The "." listing: for each file its modification time, mode, kind and a reserved word.
    QByteArray listing;
    appendWord(listing, kDirectoryTag);
    appendWord(listing, static_cast<quint32>(names.size()));
    for (const QString &name : std::as_const(names)) {
        const QByteArray utf8 = name.toUtf8();
        appendWord(listing, static_cast<quint32>(utf8.size()));
        listing.append(utf8);
    }
    // Each listing value is the four words written per file below, 16 bytes.
    for (qsizetype i = 0; i < names.size(); ++i)
        appendWord(listing, 0x10);
    const auto now = static_cast<quint32>(QDateTime::currentSecsSinceEpoch());
    for (qsizetype i = 0; i < names.size(); ++i) {
        appendWord(listing, now);
        appendWord(listing, 0100644);
        appendWord(listing, kFileTag);
        appendWord(listing, 0);
    }

    // The listing comes first in both lists, and from here on index i in one must belong to index
    // i in the other.
    QList<QByteArray> entryNames{QByteArrayLiteral(".")};
    QList<QByteArray> values{listing};
    for (const QString &name : std::as_const(names)) {
        const QByteArray &bytes = files.value(name);
        QByteArray value;
        // Eight bytes for the tag and length words: a 5-byte file makes a 13-byte value, and 13 is
        // the size written for it below.
        value.reserve(bytes.size() + 8);
        appendWord(value, kFileTag);
        appendWord(value, static_cast<quint32>(bytes.size()));
        value.append(bytes);
        entryNames.append(name.toUtf8());
        values.append(value);
    }

    QByteArray out("rtfd");
    appendWord(out, 0);
    appendWord(out, kDirectoryTag);
    // The count includes the listing, so two files give 3.
    appendWord(out, static_cast<quint32>(entryNames.size()));
    for (const QByteArray &name : std::as_const(entryNames)) {
        appendWord(out, static_cast<quint32>(name.size()));
        out.append(name);
    }
    // All sizes precede the first value, because parseDirectory takes the position after the last
    // size as the start of the values.
    for (const QByteArray &value : std::as_const(values))
        appendWord(out, static_cast<quint32>(value.size()));
    for (const QByteArray &value : std::as_const(values))
        out.append(value);
    return out;
}

} // namespace tesserine::richtext
