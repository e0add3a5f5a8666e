// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/PngCheck.h"
#include "support/Images.h"

#include <QImage>
#include <QRandomGenerator>
#include <QTest>

#include <zlib.h>

using namespace tesserine;

namespace {

// Builds PNG files byte by byte, whole or damaged in one chosen way, and checks the verdict that
// the structure check gives on each. The helpers stack up: numbers become chunks, chunks become a
// file, and chunkStarts() finds the offsets at which to cut or damage it. Each sample is judged in
// one go by checkPngStructure() and again in pieces by PngStreamCheck, and the verdicts must
// agree. A last test looks at when the streaming check settles.
QByteArray be32(quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

// The length counts the body alone, while the CRC covers type and body. A chunk is therefore 12
// bytes longer than its body, and an empty IEND is exactly 12 bytes.
QByteArray chunk(const QByteArray &type, const QByteArray &body)
{
    const QByteArray named = type + body;
    return be32(quint32(body.size())) + named +
           be32(quint32(crc32(0, reinterpret_cast<const Bytef *>(named.constData()), uInt(named.size()))));
}

const QByteArray signature("\x89PNG\r\n\x1a\n", 8);

// The 13 byte body is width, height, bit depth 8, colour type 2 for RGB, two zero method bytes and
// the interlace flag. The explicit length 4 keeps the zero bytes in the literal. With the
// signature this ends at 8 + 25 = 33, the offset where rows below insert a chunk.
QByteArray ihdr(quint32 w, quint32 h, char interlace = 0)
{
    return chunk("IHDR", be32(w) + be32(h) + QByteArray("\x08\x02\x00\x00", 4) + interlace);
}

// 8-bit RGB rows of w x h, each starting with the filter byte, compressed as one zlib stream.
QByteArray rgbStream(int w, int h, char filter = 0)
{
    // A row takes 1 + 3 * w bytes, so a 60 x 40 picture inflates to 40 * 181 = 7240 bytes.
    QByteArray rows;
    for (int y = 0; y < h; ++y) {
        rows += filter;
        for (int x = 0; x < w; ++x)
            rows += QByteArray(1, char(x * 7)) + char(y * 5) + char(x ^ y);
    }
    return qCompress(rows).mid(4); // qCompress puts a 4-byte length first
}

// A PNG whose image data is split over IDAT chunks of at most idatSize bytes.
QByteArray rgbPng(int w, int h, qsizetype idatSize = 1 << 30, char filter = 0, quint32 announcedHeight = 0)
{
    const QByteArray stream = rgbStream(w, h, filter);
    // An announced height of 0 means the true one. Any other value makes the header disagree with
    // the rows that follow.
    QByteArray png = signature + ihdr(quint32(w), announcedHeight ? announcedHeight : quint32(h));
    // mid() stops at the end of the stream, so the last chunk may be shorter. The default size is
    // large enough to give a single chunk.
    for (qsizetype at = 0; at < stream.size(); at += idatSize)
        png += chunk("IDAT", stream.mid(at, idatSize));
    return png + chunk("IEND", {});
}

// A photo-like picture as Qt writes it: many IDAT chunks of libpng's size.
QByteArray photoPng()
{
    QImage image(300, 200, QImage::Format_RGB32);
    // The fixed seed gives the same picture on each run, and the noise keeps it from compressing
    // into too few chunks.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x & 0xff, (y + int(random.bounded(8))) & 0xff, (x + y) & 0xff));
    return test::encodedImage(image, "PNG");
}

// Where each chunk of a PNG starts.
QList<qsizetype> chunkStarts(const QByteArray &png)
{
    QList<qsizetype> starts;
    // Needs 8 readable bytes, the length and the type, and then skips the body plus 12. A 13 byte
    // IHDR at 8 thus leads to 33. A chunk cut off in its body or CRC is still listed, and random
    // bytes give meaningless but harmless offsets.
    for (qsizetype at = 8; at + 8 <= png.size();) {
        starts.append(at);
        const auto *p = reinterpret_cast<const uchar *>(png.constData()) + at;
        at += qsizetype(quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]) + 12;
    }
    return starts;
}

// Takes a copy, so the caller's bytes stay intact. Flipping one bit always changes the byte,
// whatever its value.
QByteArray flipped(QByteArray bytes, qsizetype at)
{
    bytes[at] = char(bytes[at] ^ 0x40);
    return bytes;
}

// Feeds the bytes between successive cuts, then the rest. Cuts must ascend; one that repeats, goes
// back or lies at or past the end is skipped, so no piece is empty unless the whole input is. For
// 10 bytes, cuts 3, 3, 20 give pieces of 3 and 7.
PngVerdict checkInPieces(const QByteArray &png, const QList<qsizetype> &cuts)
{
    PngStreamCheck check;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        if (cut <= from || cut >= png.size())
            continue;
        check.feed(QByteArrayView(png).sliced(from, cut - from));
        from = cut;
    }
    check.feed(QByteArrayView(png).sliced(from));
    return check.finish();
}

} // namespace

// Lets the verdict travel through the test table, whose cells are stored as QVariant.
Q_DECLARE_METATYPE(tesserine::PngVerdict)

class PngCheckTest : public QObject {
    Q_OBJECT

private slots:
    void verdictsDoNotDependOnHowBytesArrive_data();
    void verdictsDoNotDependOnHowBytesArrive();
    void verdictIsReadyWhenTheLastByteLands();
};

void PngCheckTest::verdictsDoNotDependOnHowBytesArrive_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<PngVerdict>("verdict");

    const QByteArray photo = photoPng();
    const QList<qsizetype> starts = chunkStarts(photo);
    // More than four chunks keep the entries at 2 and 3 used below apart from the last one, IEND.
    QVERIFY(starts.size() > 4); // several IDAT chunks
    const qsizetype secondIdat = starts.at(2);
    const qsizetype iend = starts.last();
    const QByteArray split = rgbPng(60, 40, 200);
    // Deflate data damaged inside one chunk whose CRC is made right again: only inflating finds it.
    QByteArray badZlib = rgbStream(60, 40);
    for (qsizetype i = 20; i < 60; ++i)
        badZlib[i] = char(0xff);
    const QByteArray badZlibPng = signature + ihdr(60, 40) + chunk("IDAT", badZlib) + chunk("IEND", {});
    // The explicit length 10 keeps the zero byte between keyword and text: 7 + 1 + 2.
    const QByteArray text = chunk("tEXt", QByteArray("Comment\0hi", 10));

    QTest::newRow("whole, written by Qt") << photo << PngVerdict::whole;
    QTest::newRow("whole, one IDAT") << rgbPng(60, 40) << PngVerdict::whole;
    QTest::newRow("whole, IDAT of 200 bytes") << split << PngVerdict::whole;
    // IEND takes the last 12 bytes, so this offset lies right before it.
    QTest::newRow("whole, empty IDAT after the stream's end")
        << rgbPng(60, 40).insert(rgbPng(60, 40).size() - 12, chunk("IDAT", {})) << PngVerdict::whole;
    QTest::newRow("extra bytes after IEND") << photo + QByteArray(5000, 'x') << PngVerdict::whole;
    QTest::newRow("empty") << QByteArray() << PngVerdict::damaged;
    QTest::newRow("cut in the signature") << photo.left(5) << PngVerdict::damaged;
    QTest::newRow("signature alone") << photo.left(8) << PngVerdict::damaged;
    QTest::newRow("cut in IHDR") << photo.left(20) << PngVerdict::damaged;
    // This cut falls on a boundary, so each chunk present is complete and only the missing rest
    // shows the damage.
    QTest::newRow("cut at an IDAT's start") << photo.left(secondIdat) << PngVerdict::damaged;
    QTest::newRow("cut in an IDAT's header") << photo.left(secondIdat + 5) << PngVerdict::damaged;
    QTest::newRow("cut in an IDAT's body") << photo.left(secondIdat + 100) << PngVerdict::damaged;
    // A chunk ends with its 4 byte CRC, so stopping 2 bytes before the next chunk leaves half of
    // it.
    QTest::newRow("cut in an IDAT's CRC") << photo.left(starts.at(3) - 2) << PngVerdict::damaged;
    QTest::newRow("cut right before IEND") << photo.left(iend) << PngVerdict::damaged;
    QTest::newRow("cut in IEND's CRC") << photo.left(photo.size() - 1) << PngVerdict::damaged;
    QTest::newRow("not a PNG") << QByteArray("GIF89a and so on, long enough to hold chunks") << PngVerdict::damaged;
    // The first 8 bytes are length and type, so offset 30 is in the body and the stored CRC no
    // longer matches.
    QTest::newRow("IDAT failing its CRC") << flipped(photo, secondIdat + 30) << PngVerdict::damaged;
    QTest::newRow("IDAT's CRC itself wrong") << flipped(photo, starts.at(3) - 1) << PngVerdict::damaged;
    QTest::newRow("IEND failing its CRC") << flipped(photo, photo.size() - 2) << PngVerdict::damaged;
    // Byte 10 of the inserted chunk is in its text. Damage in a chunk not needed for the pixels
    // leaves the matter undecided, not damaged.
    QTest::newRow("ancillary chunk failing its CRC")
        << flipped(rgbPng(60, 40).insert(33, text), 33 + 10) << PngVerdict::undecided;
    QTest::newRow("ancillary chunk between IHDR and IDAT") << rgbPng(60, 40).insert(33, text) << PngVerdict::whole;
    QTest::newRow("bad zlib data") << badZlibPng << PngVerdict::damaged;
    // The CRC and the compression are right here; only the filter byte 9, outside PNG's 0 to 4, is
    // wrong.
    QTest::newRow("unknown row filter") << rgbPng(60, 40, 200, 9) << PngVerdict::damaged;
    // 41 rows would need 7421 bytes, but the stream holds 7240. The next row announces 39 and so
    // leaves 181 bytes over.
    QTest::newRow("fewer rows than announced") << rgbPng(60, 40, 200, 0, 41) << PngVerdict::damaged;
    QTest::newRow("more rows than announced") << rgbPng(60, 40, 200, 0, 39) << PngVerdict::damaged;
    QTest::newRow("huge dimensions announced") << rgbPng(60, 40, 200, 0, 0x7fffffff) << PngVerdict::damaged;
    QTest::newRow("zero width") << signature + ihdr(0, 40) + chunk("IEND", {}) << PngVerdict::damaged;
    QTest::newRow("IDAT before IHDR") << signature + chunk("IDAT", rgbStream(4, 4)) + ihdr(4, 4) + chunk("IEND", {})
                                      << PngVerdict::damaged;
    QTest::newRow("interlaced") << signature + ihdr(4, 4, 1) + chunk("IEND", {}) << PngVerdict::undecided;
    // Index 2 is the second IDAT, after IHDR and the first one. The copy is needed because
    // insert() changes its object and split is const.
    QTest::newRow("IDAT run broken by another chunk")
        << QByteArray(split).insert(chunkStarts(split).at(2), text) << PngVerdict::undecided;
    // The length field holds 2^31, one above the largest that PNG permits.
    QTest::newRow("chunk length over 2^31")
        << signature + ihdr(4, 4) + QByteArray("\x80\x00\x00\x00IDAT", 8) + QByteArray(64, 0) << PngVerdict::damaged;
}

// The check made as a transfer's pieces come in gives the whole-file verdict, wherever the pieces
// end: in a chunk's header, its body, its CRC, or right on a boundary.
void PngCheckTest::verdictsDoNotDependOnHowBytesArrive()
{
    QFETCH(QByteArray, png);
    QFETCH(PngVerdict, verdict);
    QCOMPARE(checkPngStructure(png), verdict);

    // Single bytes split every field. Steps of 3, 7 and 13 shift against the 4 byte fields, so the
    // cuts fall at varying places in them.
    for (const qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(7), qsizetype(13), qsizetype(4096)}) {
        QList<qsizetype> cuts;
        for (qsizetype at = piece; at < png.size(); at += piece)
            cuts.append(at);
        QVERIFY2(checkInPieces(png, cuts) == verdict, qPrintable(QStringLiteral("pieces of %1").arg(piece)));
    }
    for (const qsizetype start : chunkStarts(png)) {
        // Relative to a chunk's start, -1 falls in the CRC before it, or in the signature for the
        // first chunk. 4 parts the length from the type, 8 is where the body begins and 9 is one
        // byte further.
        for (const qsizetype offset : {-1, 0, 1, 4, 8, 9}) {
            QVERIFY2(checkInPieces(png, {start + offset}) == verdict,
                     qPrintable(QStringLiteral("cut at %1").arg(start + offset)));
        }
    }
}

// What a pasteboard relies on to have the verdict at hand once a transfer ends: a whole PNG is
// settled by its IEND, damage as soon as it is seen.
void PngCheckTest::verdictIsReadyWhenTheLastByteLands()
{
    const QByteArray photo = photoPng();
    PngStreamCheck whole;
    // The missing byte is the last of IEND's CRC, so nothing can be settled yet.
    whole.feed(QByteArrayView(photo).first(photo.size() - 1));
    QVERIFY(!whole.settled());
    whole.feed(QByteArrayView(photo).last(1));
    QCOMPARE(whole.settled(), PngVerdict::whole);

    const QList<qsizetype> starts = chunkStarts(photo);
    const QByteArray damaged = flipped(photo, starts.at(2) + 30);
    PngStreamCheck early;
    // Stops exactly where the damaged chunk's CRC is complete, the earliest point at which the
    // mismatch can show.
    early.feed(QByteArrayView(damaged).first(starts.at(3)));
    QCOMPARE(early.settled(), PngVerdict::damaged);
    // The intact chunks that follow must not overturn a verdict already reached.
    early.feed(QByteArrayView(damaged).sliced(starts.at(3)));
    QCOMPARE(early.finish(), PngVerdict::damaged);
}

QTEST_MAIN(PngCheckTest)
#include "test_png_check.moc"
