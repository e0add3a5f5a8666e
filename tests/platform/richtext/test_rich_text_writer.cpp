// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/richtext/RichText.h"
#include "platform/richtext/RichTextInternal.h"
#include "support/Images.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QtEndian>
#include <QtTest>

using namespace tesserine;

namespace {

// Reads a whole file from the richtext test data. A file that can't be opened ends the test
// program through qFatal, so callers never have to tell a missing fixture from an empty one.
QByteArray fixture(const QString &name)
{
    QFile file(test::testDataPath(QStringLiteral("richtext/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// The default of 4x2 pixels is relied on far from here: expectations such as "pixels=4x2" in the
// image tests come from it, while "image=WxH" is the size at which the picture is shown.
QByteArray pngOf(const QColor &color, QSize size = QSize(4, 2))
{
    return test::filledPng(size, color, QImage::Format_RGB32);
}

// Gives "-" both for an unset property and for a brush without a style, so a document that leaves
// a colour out compares equal to one that sets Qt::NoBrush. Otherwise the result is "#rrggbb",
// which leaves alpha out of the comparison.
QString describeColor(const QTextCharFormat &format, QTextFormat::Property property)
{
    if (!format.hasProperty(property) || format.brushProperty(property).style() == Qt::NoBrush)
        return QStringLiteral("-");
    return format.brushProperty(property).color().name();
}

// One line per run of equally formatted text, so that two documents compare run by run whatever
// the fragment boundaries inside them.
QStringList describe(const QTextDocument &document)
{
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Vertical alignment bits are masked out, so only the horizontal part takes part in the
        // comparison.
        const int align = int(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
        QString previousAttributes;
        QString text;
        // Writes out the run collected so far under the attributes it was collected with, so it
        // must be called before previousAttributes is replaced. The first fragment of a block also
        // triggers it, since its attributes differ from the empty start value; the check for empty
        // text keeps that from adding a line.
        auto flush = [&] {
            if (!text.isEmpty())
                lines.append(previousAttributes + QStringLiteral(" «") + text + QStringLiteral("»"));
            text.clear();
        };
        // Written for each block, even one without text, so an empty paragraph that gets lost or
        // added shows up as a difference.
        lines.append(QStringLiteral("block align=%1").arg(align == int(Qt::AlignLeading) ? int(Qt::AlignLeft) : align));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            // The underline is recorded by style number rather than as on or off, which keeps a
            // dashed line apart from a single one. A point size that isn't set reads as 0.
            QString attributes =
                QStringLiteral("b=%1 i=%2 u=%3 s=%4 pt=%5 fg=%6 bg=%7 font=%8 href=%9")
                    .arg(f.fontWeight() >= QFont::Bold)
                    .arg(f.fontItalic())
                    .arg(int(f.underlineStyle()))
                    .arg(f.fontStrikeOut())
                    .arg(f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : 0.0)
                    .arg(describeColor(f, QTextFormat::ForegroundBrush), describeColor(f, QTextFormat::BackgroundBrush),
                         f.fontFamilies().toStringList().value(0), f.anchorHref());
            if (f.isImageFormat()) {
                // The resource name is left out of the line on purpose of comparison: two
                // documents may call the same picture by different names. The shown size, the
                // pixel size and the colour of the top left pixel identify it instead. If the name
                // leads to no image, the line says "pixels=0x0" with an empty colour, and
                // pixelColor() isn't called on a null image.
                const QTextImageFormat image = f.toImageFormat();
                const QImage pixels =
                    document.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
                attributes += QStringLiteral(" image=%1x%2 pixels=%3x%4 color=%5")
                                  .arg(image.width())
                                  .arg(image.height())
                                  .arg(pixels.width())
                                  .arg(pixels.height())
                                  .arg(pixels.isNull() ? QString() : pixels.pixelColor(0, 0).name());
            }
            // Neighbouring fragments with equal attributes are joined here. Two adjacent images
            // that look the same would therefore share one line holding two object replacement
            // characters, which matters to tests that count lines.
            if (attributes != previousAttributes)
                flush();
            previousAttributes = attributes;
            text += fragment.text();
        }
        // No later fragment follows the last run of a block to push it out, so it is flushed here,
        // before the next block line is added.
        flush();
    }
    return lines;
}

// Stores the decoded 4x2 picture under the given name and inserts a reference to it, shown at
// width x height. The name is the resource key, so inserting the same name twice, as the "images"
// sample does with "red", makes both references use one resource.
void insertImage(QTextDocument &document, QTextCursor &cursor, const QString &name, const QColor &color, qreal width,
                 qreal height)
{
    QImage image;
    image.loadFromData(pngOf(color));
    document.addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(width);
    format.setHeight(height);
    cursor.insertImage(format);
}

// Builds the input documents for the tests by name. A kind that matches no branch, such as
// "empty", yields a document without any text.
std::unique_ptr<QTextDocument> sampleDocument(const QString &kind)
{
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    // Every run starts from a fresh format, so nothing set for one piece of text carries over to
    // the next.
    const auto run = [&](const QString &text, auto &&style) {
        QTextCharFormat format;
        style(format);
        cursor.insertText(text, format);
    };
    const auto none = [](QTextCharFormat &) {};
    if (kind == QLatin1String("formatting")) {
        run(QStringLiteral("Plain "), none);
        run(QStringLiteral("bold"), [](QTextCharFormat &f) { f.setFontWeight(QFont::Bold); });
        run(QStringLiteral("italic"), [](QTextCharFormat &f) { f.setFontItalic(true); });
        run(QStringLiteral("under"), [](QTextCharFormat &f) { f.setUnderlineStyle(QTextCharFormat::SingleUnderline); });
        run(QStringLiteral("dash"), [](QTextCharFormat &f) { f.setUnderlineStyle(QTextCharFormat::DashUnderline); });
        run(QStringLiteral("strike"), [](QTextCharFormat &f) { f.setFontStrikeOut(true); });
        run(QStringLiteral("big"), [](QTextCharFormat &f) { f.setFontPointSize(18); });
        // RTF font sizes count half points, and 13.333 pt would be 26.666 of them, which is no
        // whole number. The round trip test still expects this size back to the precision that
        // describe() prints.
        run(QStringLiteral("fraction"), [](QTextCharFormat &f) { f.setFontPointSize(13.333); });
        run(QStringLiteral("red"), [](QTextCharFormat &f) { f.setForeground(QColor(200, 10, 20)); });
        run(QStringLiteral("marked"), [](QTextCharFormat &f) { f.setBackground(QColor(255, 255, 0)); });
        run(QStringLiteral("mono"), [](QTextCharFormat &f) { f.setFontFamilies({QStringLiteral("Courier New")}); });
        run(QStringLiteral("all"), [](QTextCharFormat &f) {
            f.setFontWeight(QFont::Bold);
            f.setFontItalic(true);
            f.setFontStrikeOut(true);
            f.setForeground(QColor(200, 10, 20));
            f.setFontFamilies({QStringLiteral("DejaVu Sans")});
        });
        // The address holds braces and a backslash, which have a meaning of their own in RTF and
        // have to survive as plain characters. The next run continues the same link in bold, and
        // the one after it starts another link with no text between, so both a format change
        // inside a link and a border between two links are covered.
        run(QStringLiteral("link"), [](QTextCharFormat &f) {
            f.setAnchor(true);
            f.setAnchorHref(QStringLiteral("https://example.com/a?b=c&d={e}\\f"));
        });
        run(QStringLiteral(" bold link"), [](QTextCharFormat &f) {
            f.setAnchor(true);
            f.setAnchorHref(QStringLiteral("https://example.com/a?b=c&d={e}\\f"));
            f.setFontWeight(QFont::Bold);
        });
        run(QStringLiteral(" other"), [](QTextCharFormat &f) {
            f.setAnchor(true);
            f.setAnchorHref(QStringLiteral("https://example.org/"));
        });
        QTextBlockFormat centered;
        centered.setAlignment(Qt::AlignHCenter);
        cursor.insertBlock(centered);
        run(QStringLiteral("Centered"), none);
        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
        cursor.insertBlock(right);
        run(QStringLiteral("Right"), none);
        // An explicit default format is needed here: insertBlock() without an argument would carry
        // the right alignment of the previous block over.
        cursor.insertBlock(QTextBlockFormat());
        run(QStringLiteral("Left again"), none);
    } else if (kind == QLatin1String("characters")) {
        run(QStringLiteral("Ünïcödé 日本語 Привет 😀 €"), none);
        cursor.insertBlock();
        run(QStringLiteral("tab\there, line\u2028break, nbsp\u00A0x, specials \\ { } ;"), none);
        // Two block breaks in a row leave an empty paragraph between the texts.
        cursor.insertBlock();
        cursor.insertBlock();
        run(QStringLiteral("after an empty paragraph"), none);
    } else if (kind == QLatin1String("images")) {
        run(QStringLiteral("Before "), none);
        insertImage(*document, cursor, QStringLiteral("red"), Qt::red, 30, 15);
        run(QStringLiteral(" between "), none);
        insertImage(*document, cursor, QStringLiteral("blue"), Qt::blue, 8, 4);
        // Follows the blue image directly and reuses the red resource at another size, so the
        // writer has to keep the shown size per use and not per picture.
        insertImage(*document, cursor, QStringLiteral("red"), Qt::red, 4, 2);
        cursor.insertBlock();
        insertImage(*document, cursor, QStringLiteral("green"), Qt::green, 60, 30);
    }
    return document;
}

// Wraps RTF text in a container and reads it back through the public reader, so the result is null
// whenever readRtfd() refuses it. The attachment name contains a space, which the text has to
// refer to in the same spelling.
std::unique_ptr<QTextDocument> rtfdWithText(const QByteArray &text, bool withImage = true)
{
    richtext::Attachments files;
    files.insert(QStringLiteral("TXT.rtf"), text);
    if (withImage)
        files.insert(QStringLiteral("my image.png"), pngOf(Qt::red));
    return readRtfd(richtext::serializeFlatRtfd(files));
}

// Reads a little-endian 32-bit word at any byte offset, aligned or not. There is no bounds check:
// offset + 4 must not exceed the size of the data.
quint32 wordAt(const QByteArray &data, qsizetype offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

// Overwrites four bytes in place, with the same bounds requirement as wordAt(). The non-const
// data() detaches first, so changing a copy of a QByteArray leaves the array it was copied from as
// it was.
void putWord(QByteArray &data, qsizetype offset, quint32 value)
{
    qToLittleEndian<quint32>(value, data.data() + offset);
}

} // namespace

// Checks the RTF, RTFD and HTML conversions against each other, mostly by writing a sample
// document, reading it back and comparing describe() of both. Qt Test runs each private slot as a
// test; a slot ending in _data fills the table for the slot of the same name, which then runs once
// per row. The tests share no state, as each builds its own documents, so they can run alone or in
// any order. The container tests also look at raw bytes, to pin down the layout and the handling
// of damaged input.
class TestRichTextWriter : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void writesPortableRtf();
    void writtenImagesKeepTheirBytes();
    void rtfdKeepsAttachmentsInOtherFormats_data();
    void rtfdKeepsAttachmentsInOtherFormats();
    void readsCocoaRtfd();
    void attachmentPlaceholders_data();
    void attachmentPlaceholders();
    void rtfdLayout();
    void rejectsDamagedRtfd_data();
    void rejectsDamagedRtfd();
    void everyTruncatedRtfdIsRejected();
    void htmlIntoRtf();
    void htmlNeverLoadsFiles();
    void htmlFromDocumentInlinesImages();
    void copiedTextKeepsItsImages();
};

void TestRichTextWriter::roundTrip_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("rtfd");
    // Each kind is run in both formats, which makes eight rows.
    for (const char *kind : {"formatting", "characters", "images", "empty"}) {
        QTest::addRow("%s as rtf", kind) << QString::fromLatin1(kind) << false;
        QTest::addRow("%s as rtfd", kind) << QString::fromLatin1(kind) << true;
    }
}

void TestRichTextWriter::roundTrip()
{
    QFETCH(QString, kind);
    QFETCH(bool, rtfd);
    const auto original = sampleDocument(kind);
    const QByteArray data = rtfd ? writeRtfd(*original) : writeRtf(*original);
    const auto read = readRichDocument(data, rtfd);
    // The reader returns null on failure, and QVERIFY leaves the test at that point, so the
    // dereferences below are reached only with a document.
    QVERIFY(read);
    // Compared ahead of the detailed description because lost or added text is easier to read from
    // this message.
    QCOMPARE(plainRendering(*read), plainRendering(*original));
    QCOMPARE(describe(*read), describe(*original));
    // Writing what was read gives the same bytes again: nothing drifts over repeated edits.
    if (!rtfd)
        QCOMPARE(writeRtf(*read), data);
}

void TestRichTextWriter::writesPortableRtf()
{
    const QByteArray rtf = writeRtf(*sampleDocument(QStringLiteral("characters")));
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    // The cast matters where char is signed: a byte such as 0xE9 would be negative there and would
    // pass a plain comparison with 0x80.
    for (char c : rtf)
        QVERIFY2(static_cast<unsigned char>(c) < 0x80, "the writer emits 7-bit RTF only");
    // Characters beyond the BMP are written as a surrogate pair of \u escapes.
    QVERIFY(rtf.contains("\\u-10179 \\u-8704 "));
    QVERIFY(!rtf.contains("\\info"));
    QVERIFY(!rtf.contains("\\paperw"));
}

// Compares encoded bytes and not just pixels, so a writer that decoded the picture and encoded it
// anew could fail even though the image looked the same.
void TestRichTextWriter::writtenImagesKeepTheirBytes()
{
    const QByteArray png = pngOf(Qt::magenta, QSize(3, 3));
    const QByteArray rtf = "{\\rtf1{\\pict\\pngblip " + png.toHex() + "}}";
    const auto document = readRtf(rtf);
    QVERIFY(document);
    // Line breaks are removed first because the writer may wrap the hex digits. toHex() gives
    // lower case, so the digits in the output have to be lower case too.
    QVERIFY(writeRtf(*document).replace('\n', QByteArray()).contains(png.toHex()));
    const auto files = richtext::parseFlatRtfd(writeRtfd(*document));
    QVERIFY(files);
    // value() returns an empty array for a name that isn't there, so this also fails if the
    // attachment is missing or named otherwise.
    QCOMPARE(files->value(QStringLiteral("image1.png")), png);
}

void TestRichTextWriter::rtfdKeepsAttachmentsInOtherFormats_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("bitmap") << QSize(3, 2);
    // Wider than the PNG writer accepts: re-encoding would lose the image.
    QTest::newRow("too wide for png") << QSize(1000001, 1);
}

void TestRichTextWriter::rtfdKeepsAttachmentsInOtherFormats()
{
    QFETCH(QSize, size);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "BMP"));
    richtext::Attachments files;
    // The inner group names the attachment, and the byte 0xAC after it is the placeholder
    // character that the reader has to turn into the image rather than into text.
    files.insert(QStringLiteral("TXT.rtf"),
                 QByteArray("{\\rtf1 a{{\\NeXTGraphic pic.bmp \\width40 \\height20}\xac}b}"));
    files.insert(QStringLiteral("pic.bmp"), bmp);
    const auto document = readRtfd(richtext::serializeFlatRtfd(files));
    QVERIFY(document);
    QCOMPARE(plainRendering(*document), QStringLiteral("a\uFFFCb"));
    const QByteArray written = writeRtfd(*document);
    const auto writtenFiles = richtext::parseFlatRtfd(written);
    QVERIFY(writtenFiles);
    // The attachment gets a new, numbered name but keeps its extension and its exact bytes.
    QCOMPARE(writtenFiles->value(QStringLiteral("image1.bmp")), bmp);
    const auto again = readRtfd(written);
    QVERIFY(again);
    QCOMPARE(describe(*again), describe(*document));
}

void TestRichTextWriter::readsCocoaRtfd()
{
    const auto document = readRtfd(fixture(QStringLiteral("cocoa_attachments.rtfd")));
    QVERIFY(document);
    // The fixture holds one image inside a line and one alone in the second paragraph. The checks
    // below expect each exactly once, with a shown size that differs from its pixel size.
    QCOMPARE(plainRendering(*document), QStringLiteral("Before \uFFFC after\n\uFFFC"));
    const QStringList lines = describe(*document);
    QVERIFY2(lines.filter(QStringLiteral("image=144x72 pixels=4x2 color=#ff0000")).size() == 1,
             qPrintable(lines.join(u'\n')));
    QVERIFY2(lines.filter(QStringLiteral("image=10x10 pixels=1x1 color=#0000ff")).size() == 1,
             qPrintable(lines.join(u'\n')));
}

void TestRichTextWriter::attachmentPlaceholders_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("plain");
    // Leaves two groups open, the document and the one around the attachment. Each row adds its
    // form of the placeholder and closes both, so braces have to be counted when a row is added or
    // changed.
    const QByteArray head = "{\\rtf1\\ansi a{{\\NeXTGraphic my image.png \\width80 \\height40 \\appleaqc\n}";
    QTest::newRow("raw byte") << head + "\xac}b}" << QStringLiteral("a\uFFFCb");
    // The same byte 0xAC, spelled as an RTF hex escape.
    QTest::newRow("hex escape") << head + "\\'ac}b}" << QStringLiteral("a\uFFFCb");
    QTest::newRow("unicode escape") << head + "\\uc0\\u65532 }b}" << QStringLiteral("a\uFFFCb");
    // Here the byte comes after the attachment group has closed, and the result is still a single
    // object character. The literal is split because "\xacb" would be read as one longer hex
    // escape.
    QTest::newRow("no placeholder") << head + "}\xac"
                                              "b}"
                                    << QStringLiteral("a\uFFFCb");
    // Only the placeholder is swallowed: an ordinary character in its position stays in the text,
    // after the image.
    QTest::newRow("other text kept") << head + "x}b}" << QStringLiteral("a\uFFFCxb");
    // Without a file of that name both the image and its placeholder disappear, leaving just the
    // text around them.
    QTest::newRow("missing file") << QByteArray("{\\rtf1 a{{\\NeXTGraphic gone.png \\width80}\xac}b}")
                                  << QStringLiteral("ab");
}

void TestRichTextWriter::attachmentPlaceholders()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, plain);
    const auto document = rtfdWithText(text);
    QVERIFY(document);
    QCOMPARE(plainRendering(*document), plain);
    // The row without a file has no image to look for. For the others, \width80 and \height40 are
    // twentieths of the shown size, which gives 4x2.
    if (plain.contains(QChar::ObjectReplacementCharacter))
        QVERIFY(describe(*document).filter(QStringLiteral("image=4x2 pixels=4x2 color=#ff0000")).size() == 1);
}

void TestRichTextWriter::rtfdLayout()
{
    const QByteArray data = writeRtfd(*sampleDocument(QStringLiteral("images")));
    // The length is passed explicitly because the literal contains zero bytes, at which a plain C
    // string would end.
    QVERIFY(data.startsWith(QByteArray("rtfd\0\0\0\0\3\0\0\0", 12)));
    const auto files = richtext::parseFlatRtfd(data);
    QVERIFY(files);
    // The sample uses three resources in four places, and each use gets a file of its own. The
    // listing entry "." is not among the parsed files.
    QCOMPARE(QSet<QString>(files->keyBegin(), files->keyEnd()),
             (QSet<QString>{QStringLiteral("TXT.rtf"), QStringLiteral("image1.png"), QStringLiteral("image2.png"),
                            QStringLiteral("image3.png"), QStringLiteral("image4.png")}));
    const QByteArray text = files->value(QStringLiteral("TXT.rtf"));
    QVERIFY(text.startsWith("{\\rtf1"));
    // The first image is shown at 30x15, and the sizes are written in twentieths: 30 * 20 = 600
    // and 15 * 20 = 300.
    QVERIFY(text.contains("{{\\NeXTGraphic image1.png \\width600 \\height300"));
    QVERIFY(!text.contains("\\pict"));
    // The listing entry is present, first in name order, and describes the other entries.
    QCOMPARE(wordAt(data, 12), quint32(files->size() + 1));
    QCOMPARE(wordAt(data, 16), quint32(1));
    QCOMPARE(data.mid(20, 1), QByteArray("."));
}

void TestRichTextWriter::rejectsDamagedRtfd_data()
{
    QTest::addColumn<QByteArray>("data");
    richtext::Attachments files;
    files.insert(QStringLiteral("TXT.rtf"), QByteArray("{\\rtf1 text}"));
    const QByteArray good = richtext::serializeFlatRtfd(files);
    // Layout: magic, version, tag, count=2, "." name, "TXT.rtf" name, two sizes, two values.
    const qsizetype count = 12;
    const qsizetype firstName = 16;
    const qsizetype secondName = firstName + 4 + 1;
    const qsizetype sizes = secondName + 4 + 7;
    // Make sure that the offsets worked out above (21 for the second name, 32 for the sizes) still
    // point at the intended words. If the serializer's layout changed, the rows below would
    // otherwise damage some other part and prove nothing.
    QCOMPARE(wordAt(good, count), quint32(2));
    QCOMPARE(wordAt(good, secondName), quint32(7));

    QTest::newRow("not rtfd") << QByteArray("{\\rtf1 text}");
    QTest::newRow("magic only") << QByteArray("rtfd");
    QTest::newRow("wrong root tag") << [&] {
        QByteArray d = good;
        // Replaces the tag 3, which marks a directory, at the root.
        putWord(d, 8, 1);
        return d;
    }();
    QTest::newRow("count lies") << [&] {
        QByteArray d = good;
        // The largest count a word can hold, with only two entries behind it; a reader that
        // reserved memory by this number first would ask for far too much.
        putWord(d, count, 0xFFFFFFFF);
        return d;
    }();
    QTest::newRow("name length lies") << [&] {
        QByteArray d = good;
        putWord(d, secondName, 0x7FFFFFFF);
        return d;
    }();
    QTest::newRow("value size lies") << [&] {
        QByteArray d = good;
        // The second size word, the one for TXT.rtf. The value is so close to the 32-bit limit
        // that adding an offset to it in 32 bits would wrap around to a small number.
        putWord(d, sizes + 4, 0xFFFFFFF0);
        return d;
    }();
    QTest::newRow("file length lies") << [&] {
        QByteArray d = good;
        // The text "{\rtf1 text}" is 12 bytes long and ends the container, so the word right
        // before it is its stored length.
        putWord(d, d.size() - 12 - 4, 0x7FFFFFF0);
        return d;
    }();
    QTest::newRow("padded length lies") << [&] {
        QByteArray d = good;
        // The same word with only the top bit set, which becomes negative if it is taken as a
        // signed 32-bit number.
        putWord(d, d.size() - 12 - 4, 0x80000000);
        return d;
    }();
    QTest::newRow("no text entry") << [] {
        // A container that the serializer itself produced, well formed but without TXT.rtf.
        richtext::Attachments other;
        other.insert(QStringLiteral("image.png"), pngOf(Qt::red));
        return richtext::serializeFlatRtfd(other);
    }();
    QTest::newRow("text is not rtf") << [] {
        richtext::Attachments other;
        other.insert(QStringLiteral("TXT.rtf"), QByteArray("plain words"));
        return richtext::serializeFlatRtfd(other);
    }();
    QTest::newRow("directories nested without end") << [] {
        // Each level is a directory holding one directory; only the innermost is empty.
        QByteArray value;
        // The innermost directory is a tag of 3 and a count of 0, 8 bytes in all.
        value.append("\3\0\0\0\0\0\0\0", 8);
        for (int level = 0; level < 64; ++level) {
            QByteArray outer;
            // Tag 3, one entry, a name of length 1 and the name "d" make 13 bytes; with the size
            // word each level adds 17. After 64 levels the value has 8 + 64 * 17 = 1096 bytes, and
            // every stored size matches what it encloses.
            outer.append("\3\0\0\0\1\0\0\0\1\0\0\0d", 13);
            QByteArray size(4, 0);
            putWord(size, 0, quint32(value.size()));
            outer += size + value;
            value = outer;
        }
        QByteArray d("rtfd\0\0\0\0", 8);
        return d + value;
    }();
}

void TestRichTextWriter::rejectsDamagedRtfd()
{
    QFETCH(QByteArray, data);
    QVERIFY(!readRtfd(data));
}

void TestRichTextWriter::everyTruncatedRtfdIsRejected()
{
    const QByteArray data = writeRtfd(*sampleDocument(QStringLiteral("images")));
    // The complete container has to be accepted first; otherwise the loop would pass for a reader
    // that refuses everything.
    QVERIFY(readRtfd(data));
    // Covers each possible cut, from no bytes at all to all but the last one, and stops at the
    // first length that is accepted.
    for (qsizetype length = 0; length < data.size(); ++length) {
        if (readRtfd(data.left(length)))
            QFAIL(
                qPrintable(QStringLiteral("accepted a container cut at %1 of %2 bytes").arg(length).arg(data.size())));
    }
}

void TestRichTextWriter::htmlIntoRtf()
{
    const QString html = QStringLiteral("<p>Some <b>bold</b> and <a href=\"https://example.com/\">a link</a> "
                                        "<img src=\"data:image/png;base64,%1\" width=\"8\" height=\"4\"></p>")
                             .arg(QString::fromLatin1(pngOf(Qt::red).toBase64()));
    // Goes from HTML to RTF and back into a document, so the checks cover the RTF that was
    // produced and not just the HTML import.
    const auto document = readRtf(rtfFromHtml(html));
    QVERIFY(document);
    QCOMPARE(plainRendering(*document), QStringLiteral("Some bold and a link \uFFFC"));
    const QStringList lines = describe(*document);
    QVERIFY2(lines.filter(QStringLiteral("b=1")).filter(QStringLiteral("«bold»")).size() == 1,
             qPrintable(lines.join(u'\n')));
    QVERIFY(lines.filter(QStringLiteral("href=https://example.com/ «a link»")).size() == 1);
    QVERIFY(lines.filter(QStringLiteral("image=8x4 pixels=4x2 color=#ff0000")).size() == 1);
}

void TestRichTextWriter::htmlNeverLoadsFiles()
{
    // The image and the style sheet really exist and can be read, so their absence from the result
    // shows that they weren't loaded, not that they weren't found.
    QTemporaryDir dir;
    QFile image(dir.filePath(QStringLiteral("secret.png")));
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.write(pngOf(Qt::red));
    image.close();
    QFile css(dir.filePath(QStringLiteral("style.css")));
    QVERIFY(css.open(QIODevice::WriteOnly));
    css.write("p { font-weight: bold; }");
    css.close();
    const QString imageUrl = QUrl::fromLocalFile(image.fileName()).toString();
    // The image is named twice, once as a file URL and once as a bare path, since the two could be
    // resolved in different ways.
    const QString html = QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"></head><body>"
                                        "<p>text <img src=\"%2\"> <img src=\"%3\"></p></body></html>")
                             .arg(QUrl::fromLocalFile(css.fileName()).toString(), imageUrl, image.fileName());
    const auto document = fromHtml(html);
    QVERIFY(!document->resource(QTextDocument::ImageResource, QUrl(imageUrl)).isValid());
    const QByteArray rtf = writeRtf(*document);
    QVERIFY(!rtf.contains("\\pict"));
    // Bold text would be the trace of the style sheet. The search also matches longer control
    // words that begin with \b, such as \blue, so any of those in the output fails this check too.
    QVERIFY(!rtf.contains("\\b"));
    QVERIFY(!toHtml(*document).contains(QStringLiteral("base64")));
}

void TestRichTextWriter::htmlFromDocumentInlinesImages()
{
    const auto original = sampleDocument(QStringLiteral("images"));
    const QString html = toHtml(*original);
    QVERIFY(html.contains(QStringLiteral("data:image/png;base64,")));
    const auto back = fromHtml(html);
    QCOMPARE(plainRendering(*back), plainRendering(*original));
    const QStringList lines = describe(*back);
    // Exactly one line matches although the red picture is used twice, because the second use is
    // shown at 4x2.
    QVERIFY2(lines.filter(QStringLiteral("image=30x15 pixels=4x2 color=#ff0000")).size() == 1,
             qPrintable(lines.join(u'\n')));
    QVERIFY(lines.filter(QStringLiteral("image=60x30 pixels=4x2 color=#00ff00")).size() == 1);
    // The document itself still names its own resources.
    QVERIFY(!toHtml(*readRtf("{\\rtf1 \\b x}")).contains(QStringLiteral("data:")));
}

void TestRichTextWriter::copiedTextKeepsItsImages()
{
    // Starts from a document that the reader made, so the image names are the ones the reader
    // gives out.
    const auto source = readRtf(writeRtf(*sampleDocument(QStringLiteral("images"))));
    QVERIFY(source);
    QTextDocument target;
    QTextCursor(&target).insertFragment(QTextDocumentFragment(source.get()));
    // The inserted formats refer to images by name only, so the target needs resources under the
    // same names before writeRtf() looks them up.
    copyImageResources(*source, target);
    const auto back = readRtf(writeRtf(target));
    QVERIFY(back);
    QCOMPARE(describe(*back), describe(*source));
}

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestRichTextWriter)
#include "test_rich_text_writer.moc"
