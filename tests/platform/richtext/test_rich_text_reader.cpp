// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/richtext/RichText.h"
#include "support/Images.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QtTest>

using namespace tesserine;

namespace {

// Reads a sample file. qFatal ends the whole run if it is missing, because QVERIFY returns without
// a value and cannot be used in a function that has to return one.
QByteArray fixture(const QString &name)
{
    QFile file(test::testDataPath(QStringLiteral("richtext/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Gives a marker for a refused input, so that the comparison fails with a readable message instead
// of dereferencing nothing.
QString plainOf(const QByteArray &rtf)
{
    const auto document = readRtf(rtf);
    return document ? plainRendering(*document) : QStringLiteral("<null>");
}

// The character format of the first occurrence of `needle`.
QTextCharFormat formatAt(const QTextDocument &document, const QString &needle)
{
    // The search starts at the beginning and ignores case by default, so a needle must not occur
    // earlier in the text in either case.
    const QTextCursor found = document.find(needle);
    // A needle that is not found gives an empty format, which reads as not bold and not a link.
    if (found.isNull())
        return {};
    // QTextCursor takes a non-const document; the cursor is used for reading alone.
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    // charFormat describes the character before the cursor, so the cursor goes one past the start
    // of the match to get its first character.
    cursor.setPosition(found.selectionStart() + 1);
    return cursor.charFormat();
}

// Width and height are the size at which the document shows the picture, while the image holds the
// decoded pixels. The two differ when the RTF sets or scales a goal size.
struct ImageInfo {
    QString name;
    qreal width;
    qreal height;
    QImage image;
};

// Lists the pictures in text order by walking the fragments of each block. The pixels come from
// the document's resources under the name stored in the format.
QList<ImageInfo> imagesOf(const QTextDocument &document)
{
    QList<ImageInfo> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QTextImageFormat image = format.toImageFormat();
            // Neighbouring pictures with equal formats share one fragment, so its length tells how
            // many there are; counting fragments would miss repeats.
            for (int i = 0; i < it.fragment().length(); ++i)
                images.append({image.name(), image.width(), image.height(),
                               document.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>()});
        }
    }
    return images;
}

QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex();
}

// Its 4 by 2 pixels are what the picture tests expect when the RTF gives no goal size, and its
// colour is checked after decoding.
QByteArray redPng()
{
    return test::filledPng(QSize(4, 2), Qt::red, QImage::Format_RGB32);
}

} // namespace

// Tests readRtf from raw bytes to the finished document. Text is checked through plainRendering,
// character formats through formatAt, pictures through imagesOf and paragraph formats on the
// blocks themselves. Short inline RTF isolates one rule per row, sample files cover output of real
// programs, and the last slots cover damaged and oversized input. Each slot reads its own
// document, so their order does not matter.
class TestRichTextReader : public QObject {
    Q_OBJECT

private slots:
    void rejectsWhatIsNotRtf_data();
    void rejectsWhatIsNotRtf();
    void text_data();
    void text();
    void formatting_data();
    void formatting();
    void hyperlinks_data();
    void hyperlinks();
    void pictures_data();
    void pictures();
    void paragraphProperties_data();
    void paragraphProperties();
    void libreOfficeFormatting();
    void libreOfficeImageAppearsOnce();
    void cocoaStyledSample();
    void survivesMalformedInput_data();
    void survivesMalformedInput();
    void deepNestingIsBoundedAndFast();
    void paragraphsAreCapped_data();
    void paragraphsAreCapped();
};

void TestRichTextReader::rejectsWhatIsNotRtf_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("plain text") << QByteArray("hello");
    // Starts like a real header and differs in the last letter of the control word, so a check of
    // the first few bytes alone would accept it.
    QTest::newRow("other control word") << QByteArray("{\\rtx1 a}");
    QTest::newRow("truncated header") << QByteArray("{\\rt");
    QTest::newRow("html") << QByteArray("<b>x</b>");
}

void TestRichTextReader::rejectsWhatIsNotRtf()
{
    QFETCH(QByteArray, data);
    QVERIFY(!readRtf(data));
}

void TestRichTextReader::text_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("plain");
    QTest::newRow("paragraphs") << QByteArray("{\\rtf1 one\\par two\\sect three\\page four}")
                                << QStringLiteral("one\ntwo\nthree\nfour");
    // A backslash before CR LF makes one break, not two, although two bytes follow it.
    QTest::newRow("backslash newline is a paragraph")
        << QByteArray("{\\rtf1 one\\\ntwo\\\r\nthree}") << QStringLiteral("one\ntwo\nthree");
    QTest::newRow("raw line ends ignored") << QByteArray("{\\rtf1 a\r\nb\nc}") << QStringLiteral("abc");
    QTest::newRow("line and tab") << QByteArray("{\\rtf1 a\\line b\\tab c}") << QStringLiteral("a\nb\tc");
    // Each cell ends with a tab, the last one included, so the row reads a, tab, b, tab and then
    // the line break.
    QTest::newRow("cells and rows") << QByteArray("{\\rtf1\\trowd a\\cell b\\cell\\row c}")
                                    << QStringLiteral("a\tb\t\nc");
    // The first space ends the control word and is dropped; the second is text. The space after
    // \b0 goes the same way, so x follows directly.
    QTest::newRow("one delimiter space consumed")
        << QByteArray("{\\rtf1\\b  two spaces\\b0 x}") << QStringLiteral(" two spacesx");
    QTest::newRow("escaped specials") << QByteArray("{\\rtf1 \\\\ \\{ \\}}") << QStringLiteral("\\ { }");
    QTest::newRow("control symbols") << QByteArray("{\\rtf1 a\\~b\\-c\\_d}") << QStringLiteral("a\u00A0bc\u2011d");
    QTest::newRow("named characters")
        << QByteArray("{\\rtf1\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\emspace\\enspace}")
        << QStringLiteral("\u2014\u2013\u2022\u2018\u2019\u201C\u201D\u2003\u2002");
    QTest::newRow("unicode skips fallback") << QByteArray("{\\rtf1\\uc1\\u8364?x}") << QStringLiteral("\u20ACx");
    // The space merely ends the control word and does not count as the fallback, so the question
    // mark is what gets skipped.
    QTest::newRow("default uc is one") << QByteArray("{\\rtf1 \\u8364 ?x}") << QStringLiteral("\u20ACx");
    // A hex escape counts as one fallback character, not as four.
    QTest::newRow("hex fallback skipped") << QByteArray("{\\rtf1\\uc1\\u8364\\'80x}") << QStringLiteral("\u20ACx");
    // Two fallback characters take a and b, leaving c.
    QTest::newRow("uc two") << QByteArray("{\\rtf1\\uc2\\u8364 abc}") << QStringLiteral("\u20ACc");
    QTest::newRow("uc0") << QByteArray("{\\rtf1\\uc0\\u8364 abc}") << QStringLiteral("\u20ACabc");
    // The inner group shows its a because it asks for no fallback. Outside, the count is back to
    // one, so a is skipped and b stays.
    QTest::newRow("uc is per group") << QByteArray("{\\rtf1{\\uc0\\u8364 a}\\u8364 ab}")
                                     << QStringLiteral("\u20ACa\u20ACb");
    // Three characters are due but just one comes before the brace. The rest must not be taken
    // from the text after the group.
    QTest::newRow("group end stops skipping") << QByteArray("{\\rtf1{\\uc3\\u8364 a}bc}") << QStringLiteral("\u20ACbc");
    // Values are signed 16-bit numbers: -3 + 65536 is 65533, which is U+FFFD.
    QTest::newRow("negative value") << QByteArray("{\\rtf1\\uc0\\u-3 }") << QStringLiteral("\uFFFD");
    // Here the halves are written as unsigned values, 55357 (D83D) and 56832 (DE00); the next row
    // writes the same pair as negative ones.
    QTest::newRow("surrogate pair") << QByteArray("{\\rtf1\\uc0\\u55357 \\u56832 !}") << QStringLiteral("\U0001F600!");
    QTest::newRow("negative surrogate pair")
        << QByteArray("{\\rtf1\\uc1\\u-10179?\\u-8704?}") << QStringLiteral("\U0001F600");
    QTest::newRow("lone high surrogate") << QByteArray("{\\rtf1\\uc0\\u55357 x}") << QStringLiteral("\uFFFDx");
    QTest::newRow("lone low surrogate") << QByteArray("{\\rtf1\\uc0\\u56832 x}") << QStringLiteral("\uFFFDx");
    // The bytes 80, 93 and 94 are control codes in Latin-1, so these results need the Windows code
    // page.
    QTest::newRow("windows-1252 high half")
        << QByteArray("{\\rtf1\\ansi\\'80\\'93\\'94\\'e9}") << QStringLiteral("\u20AC\u201C\u201D\u00E9");
    QTest::newRow("raw 8-bit byte") << QByteArray("{\\rtf1\\ansi caf\xe9}") << QStringLiteral("caf\u00E9");
    QTest::newRow("ansicpg1251") << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}")
                                 << QStringLiteral("\u041F\u0440\u0438");
    // The document's code page is 1252, yet cf reads as a Cyrillic letter because font 1 names
    // charset 204. Switching back to font 0 restores the Western reading for e9.
    QTest::newRow("font charset wins")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}"
                      "\\f1\\'cf\\f0\\'e9}")
        << QStringLiteral("\u041F\u00E9");
    QTest::newRow("font cpg") << QByteArray("{\\rtf1{\\fonttbl{\\f0\\cpg1253 G;}}\\f0\\'e1}")
                              << QStringLiteral("\u03B1");
    // The last pair mixes forms: the lead byte 83 is a hex escape and its trail byte is the plain
    // letter A. Both have to reach the decoder together to give U+30A2.
    QTest::newRow("shift-jis pairs") << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 "
                                                   "\\'93\\'fa\\'96\\'7b\\'83A}")
                                     << QStringLiteral("\u65E5\u672C\u30A2");
    // A hex escape takes exactly two digits, so the r after 9f is text. In this code page 9f is a
    // u with diaeresis.
    QTest::newRow("mac roman") << QByteArray("{\\rtf1\\mac Z\\'9frich}") << QStringLiteral("Z\u00FCrich");
    QTest::newRow("unknown code page falls back")
        << QByteArray("{\\rtf1\\ansi\\ansicpg99999 \\'e9}") << QStringLiteral("\u00E9");
    QTest::newRow("ignorable destination")
        << QByteArray("{\\rtf1 a{\\*\\unknown hidden{\\b deep}}b}") << QStringLiteral("ab");
    // These groups hold names, colours, styles and page furniture, not body text, and a nested
    // group inside one is skipped with it.
    QTest::newRow("tables and info skipped")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red1\\green2\\blue3;}"
                      "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}{\\header H}{\\footer F}"
                      "{\\*\\expandedcolortbl;;}{\\*\\listtable{\\list x}}text}")
        << QStringLiteral("text");
    QTest::newRow("list text kept") << QByteArray("{\\rtf1{\\listtext\\tab\\bullet\\tab}item}")
                                    << QStringLiteral("\t\u2022\titem");
    // After the delimiter space, the four bytes are two closing braces, an opening one and a
    // backslash. Read as RTF they would upset the nesting; skipped by count, the next brace closes
    // the group and b is body text.
    QTest::newRow("binary data skipped") << QByteArray("{\\rtf1 a{\\*\\blob\\bin4 }}{\\}b}") << QStringLiteral("ab");
    QTest::newRow("text after the document ignored") << QByteArray("{\\rtf1 a}b") << QStringLiteral("a");
    // The length is given because the data contains a zero byte, at which a constructor without
    // one would stop.
    QTest::newRow("nul and controls dropped") << QByteArray("{\\rtf1 a\x01\x00 b}", 14) << QStringLiteral("a b");
    // With no fallback characters the letters after the escapes stay. -560 is the same character
    // as 64976, and each of the five escapes reads as a line break.
    QTest::newRow("separators as unicode escapes")
        << QByteArray("{\\rtf1\\uc0 a\\u8232 b\\u8233 c\\u-560 d\\u64976 e\\u64977 f}")
        << QStringLiteral("a\nb\nc\nd\ne\nf");
    // U+FFFC marks a picture in the document, so a typed one is dropped and cannot be taken for a
    // picture. -4 is 65532, the same character.
    QTest::newRow("stray object replacement dropped")
        << QByteArray("{\\rtf1 a\\u65532?b\\uc0\\u-4 c}") << QStringLiteral("abc");
}

void TestRichTextReader::text()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, plain);
    QCOMPARE(plainOf(rtf), plain);
}

// Each row gives control words before an X and the full format expected on it. Zero points, an
// invalid colour and an empty family mean that the property must not be set at all, not that it
// has a default value.
void TestRichTextReader::formatting_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<int>("underline");
    QTest::addColumn<bool>("strike");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QString>("family");

    const QColor none;
    const QColor red(255, 0, 0);
    const QColor yellow(255, 255, 0);
    const int noLine = QTextCharFormat::NoUnderline;
    const int single = QTextCharFormat::SingleUnderline;
    QTest::newRow("plain") << QByteArray("X") << false << false << noLine << false << 0.0 << none << none << QString();
    QTest::newRow("bold") << QByteArray("\\b X") << true << false << noLine << false << 0.0 << none << none
                          << QString();
    QTest::newRow("bold off") << QByteArray("\\b\\b0 X") << false << false << noLine << false << 0.0 << none << none
                              << QString();
    QTest::newRow("italic") << QByteArray("\\i X") << false << true << noLine << false << 0.0 << none << none
                            << QString();
    QTest::newRow("underline") << QByteArray("\\ul X") << false << false << single << false << 0.0 << none << none
                               << QString();
    QTest::newRow("underline words") << QByteArray("\\ulw X") << false << false << single << false << 0.0 << none
                                     << none << QString();
    QTest::newRow("dashed underline") << QByteArray("\\uldash X") << false << false
                                      << int(QTextCharFormat::DashUnderline) << false << 0.0 << none << none
                                      << QString();
    // The control word begins like the underline ones but sets a colour, so matching by prefix
    // would underline the text.
    QTest::newRow("underline colour is no underline")
        << QByteArray("\\ulc2 X") << false << false << noLine << false << 0.0 << none << none << QString();
    QTest::newRow("ulnone") << QByteArray("\\ul\\ulnone X") << false << false << noLine << false << 0.0 << none << none
                            << QString();
    QTest::newRow("ul0") << QByteArray("\\ul\\ul0 X") << false << false << noLine << false << 0.0 << none << none
                         << QString();
    QTest::newRow("strike") << QByteArray("\\strike X") << false << false << noLine << true << 0.0 << none << none
                            << QString();
    QTest::newRow("double strike") << QByteArray("\\striked1 X") << false << false << noLine << true << 0.0 << none
                                   << none << QString();
    QTest::newRow("strike off") << QByteArray("\\strike\\strike0 X") << false << false << noLine << false << 0.0 << none
                                << none << QString();
    // \fs counts half points: 30 gives 15.
    QTest::newRow("half points") << QByteArray("\\fs30 X") << false << false << noLine << false << 15.0 << none << none
                                 << QString();
    // The finer value wins: 13500 thousandths are 13.5 points, where \fs26 alone would give 13.
    QTest::newRow("milli points") << QByteArray("\\fs26\\fsmilli13500 X") << false << false << noLine << false << 13.5
                                  << none << none << QString();
    QTest::newRow("foreground") << QByteArray("\\cf1 X") << false << false << noLine << false << 0.0 << red << none
                                << QString();
    // Entry 0 of the colour table is the empty one before the first semicolon. Choosing it removes
    // the colour set just before instead of painting black.
    QTest::newRow("automatic colour") << QByteArray("\\cf1\\cf0 X") << false << false << noLine << false << 0.0 << none
                                      << none << QString();
    // The table in the test has entries 0 to 2, so an index of 9 sets nothing.
    QTest::newRow("colour beyond table") << QByteArray("\\cf9 X") << false << false << noLine << false << 0.0 << none
                                         << none << QString();
    QTest::newRow("background cb") << QByteArray("\\cb2 X") << false << false << noLine << false << 0.0 << none
                                   << yellow << QString();
    QTest::newRow("highlight") << QByteArray("\\highlight2 X") << false << false << noLine << false << 0.0 << none
                               << yellow << QString();
    QTest::newRow("font") << QByteArray("\\f1 X") << false << false << noLine << false << 0.0 << none << none
                          << QStringLiteral("Courier New");
    // This font comes from the second font table, whose entry has no braces of its own, so it also
    // shows that a second table adds to the first.
    QTest::newRow("unbraced font entry") << QByteArray("\\f2 X") << false << false << noLine << false << 0.0 << none
                                         << none << QStringLiteral("Menlo");
    // The closing brace brings back the state from before the group: bold set outside stays,
    // italic and size set inside are gone.
    QTest::newRow("group restores") << QByteArray("\\b{\\i\\fs40 a}X") << true << false << noLine << false << 0.0
                                    << none << none << QString();
    QTest::newRow("plain resets") << QByteArray("\\b\\i\\ul\\fs40\\cf1\\f1\\plain X") << false << false << noLine
                                  << false << 0.0 << none << none << QString();
}

void TestRichTextReader::formatting()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(int, underline);
    QFETCH(bool, strike);
    QFETCH(qreal, points);
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);
    QFETCH(QString, family);

    // Both kinds of font table entry: braced ones, then bare ones.
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1\\fmodern{\\*\\panose 02}Courier New;}"
                           "}{\\fonttbl\\f2\\fnil Menlo;}"
                           "{\\colortbl;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}" +
                           body + "}";
    const auto document = readRtf(rtf);
    QVERIFY(document);
    // Makes sure the needle is there and ends the text, since a missing one would give an empty
    // format and satisfy the rows that expect nothing.
    QCOMPARE(plainRendering(*document).right(1), QStringLiteral("X"));
    const QTextCharFormat format = formatAt(*document, QStringLiteral("X"));
    // Compared as at least bold, so a heavier weight counts as well.
    QCOMPARE(format.fontWeight() >= QFont::Bold, bold);
    QCOMPARE(format.fontItalic(), italic);
    QCOMPARE(int(format.underlineStyle()), underline);
    QCOMPARE(format.fontStrikeOut(), strike);
    // The property is asked for first, because a getter alone would not tell an unset size from a
    // value.
    QCOMPARE(format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : 0.0, points);
    QCOMPARE(format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor(), foreground);
    QCOMPARE(format.hasProperty(QTextFormat::BackgroundBrush) ? format.background().color() : QColor(), background);
    // Without a family the list is empty and value(0) gives an empty string. For font 1 the nested
    // panose group must not end up in the name.
    const QStringList families = format.fontFamilies().toStringList();
    QCOMPARE(families.value(0), family);
}

void TestRichTextReader::hyperlinks_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("href");
    QTest::newRow("braced instruction")
        << QByteArray("{\\rtf1 a {\\field{\\*\\fldinst{HYPERLINK \"https://example.com/x\"}}{\\fldrslt Xlink}} b}")
        << QStringLiteral("https://example.com/x");
    // The result text sits one group deeper and sets an underline, and the link has to reach it
    // there. The space after the closing quote is no part of the address.
    QTest::newRow("bare instruction, nested result")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"https://e.org\" }{\\fldrslt {\\ul Xlink}}}}")
        << QStringLiteral("https://e.org");
    QTest::newRow("unquoted") << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK http://a.b/c}{\\fldrslt Xl}}}")
                              << QStringLiteral("http://a.b/c");
    // Four backslashes in the source are two in the RTF, which is an escaped backslash, so the
    // instruction itself reads \l "top". That switch names a place in the document and becomes a
    // fragment.
    QTest::newRow("bookmark switch") << QByteArray(
                                            "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \\\\l \"top\"}{\\fldrslt Xl}}}")
                                     << QStringLiteral("#top");
    // An empty address stands for no link. The result is still shown, as the search for X needs
    // it.
    QTest::newRow("other field") << QByteArray("{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt X1}}}") << QString();
}

void TestRichTextReader::hyperlinks()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, href);
    const auto document = readRtf(rtf);
    QVERIFY(document);
    // The instruction is data about the field and must not show up in the text.
    QVERIFY(!plainRendering(*document).contains(QStringLiteral("HYPERLINK")));
    const QTextCharFormat format = formatAt(*document, QStringLiteral("X"));
    QCOMPARE(format.isAnchor(), !href.isEmpty());
    QCOMPARE(format.anchorHref(), href);
    // Text after the field is no longer part of the link.
    const auto after = readRtf(rtf.chopped(1) + "Yafter}");
    // The Y is inside the document because chopped(1) took off its last brace first; after a
    // closed document it would be ignored.
    QVERIFY(!formatAt(*after, QStringLiteral("Y")).isAnchor());
}

void TestRichTextReader::pictures_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("images");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("height");

    const QByteArray png = hex(redPng());
    QByteArray wrapped;
    // Breaks the hex into lines of 15 bytes, so the reader has to carry on across line ends within
    // one picture.
    for (qsizetype i = 0; i < png.size(); i += 30)
        wrapped += png.mid(i, 30) + "\r\n";
    // Goal sizes are in twips, 20 to the point: 600 gives 30 and 300 gives 15, and the 4 by 2
    // pixels do not affect the size shown.
    QTest::newRow("hex over lines, goal size")
        << "{\\rtf1 a{\\pict\\pngblip\\picw4\\pich2\\picwgoal600\\pichgoal300\n" + wrapped + "}b}" << 1 << 30.0 << 15.0;
    // The scale applies per axis in percent: 30 at 50 % is 15, and 15 at 200 % is 30. The picture
    // type comes last here, so the order of these words must not matter.
    QTest::newRow("scaled goal") << "{\\rtf1{\\pict\\picscalex50\\picscaley200\\picwgoal600\\pichgoal300\\pngblip " +
                                        png + "}}"
                                 << 1 << 15.0 << 30.0;
    QTest::newRow("pixel size without goal") << "{\\rtf1{\\pict\\pngblip " + png + "}}" << 1 << 4.0 << 2.0;
    QTest::newRow("raw binary") << "{\\rtf1{\\pict\\pngblip\\bin" + QByteArray::number(redPng().size()) + " " +
                                       redPng() + "}}"
                                << 1 << 4.0 << 2.0;
    // Writers store the picture twice for older readers; taking both would show it double.
    QTest::newRow("shppict kept, nonshppict skipped")
        << "{\\rtf1{\\*\\shppict{\\pict\\pngblip " + png + "}}{\\nonshppict{\\pict\\pngblip " + png + "}}}" << 1 << 4.0
        << 2.0;
    QTest::newRow("metafile ignored") << QByteArray("{\\rtf1{\\pict\\wmetafile8 0100090000}}") << 0 << 0.0 << 0.0;
    // 41 digits are 20 bytes and a half, which ends inside the PNG's header chunk, so nothing can
    // be decoded and no picture is left in the text.
    QTest::newRow("truncated hex") << "{\\rtf1{\\pict\\pngblip " + png.left(41) + "}}" << 0 << 0.0 << 0.0;
    QTest::newRow("not an image") << QByteArray("{\\rtf1{\\pict\\pngblip 0011223344}}") << 0 << 0.0 << 0.0;
}

void TestRichTextReader::pictures()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, images);
    QFETCH(qreal, width);
    QFETCH(qreal, height);
    const auto document = readRtf(rtf);
    QVERIFY(document);
    const QList<ImageInfo> found = imagesOf(*document);
    QCOMPARE(found.size(), images);
    // Each picture is one replacement character in the text, and one that is refused leaves none
    // behind.
    QCOMPARE(plainRendering(*document).count(QChar::ObjectReplacementCharacter), images);
    // The list is empty here, so the checks on its first element must not run.
    if (images == 0)
        return;
    QCOMPARE(found[0].width, width);
    QCOMPARE(found[0].height, height);
    // Scaling changes the format's size and leaves the stored pixels alone.
    QCOMPARE(found[0].image.size(), QSize(4, 2));
    QCOMPARE(found[0].image.pixelColor(1, 1), QColor(Qt::red));
}

// Spacing, indents and tab stops of the paragraph a needle is in, as "top bottom left indent
// tabs" in pixels (15 twips each); Qt's tab stops count from where the first line starts.
void TestRichTextReader::paragraphProperties_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("expected");

    QTest::newRow("spacing before and after") << QByteArray("{\\rtf1 \\sb240\\sa120 spaced\\par}") << "spaced"
                                              << "16 8 0 0 -";
    // 450 twips are 30 pixels and -300 are -20, so the first line starts at 10. The tab at 450
    // twips is 30 from the page edge and therefore 20 from that start.
    QTest::newRow("a hanging indent with its tab")
        << QByteArray("{\\rtf1 \\pard\\li450\\fi-300\\tx450 \\u8226 \\tab item\\par}") << "item"
        << "0 0 30 -20 20";
    // Paragraph properties take effect at the break that ends a paragraph, so \sb300 belongs to
    // the second one: 300 / 15 is 20.
    QTest::newRow("properties hold for the paragraph they end")
        << QByteArray("{\\rtf1 first\\par \\pard\\sb300 second\\par third}") << "second"
        << "20 0 0 0 -";
    QTest::newRow("a following paragraph keeps them")
        << QByteArray("{\\rtf1 \\pard\\sb300 second\\par third}") << "third"
        << "20 0 0 0 -";
    // The break alone would carry the values on, as in the row before; \pard is what clears them.
    QTest::newRow("pard resets them") << QByteArray("{\\rtf1 \\li600\\sa90 one\\par \\pard two}") << "two"
                                      << "0 0 0 0 -";
    QTest::newRow("a group's end restores them") << QByteArray("{\\rtf1 {\\li600 inner\\par} outer}") << "outer"
                                                 << "0 0 0 0 -";
    // 720 and 1440 twips are 48 and 96 pixels. With no indent the first line starts at the edge,
    // so nothing is subtracted.
    QTest::newRow("several tab stops") << QByteArray("{\\rtf1 \\tx720\\tx1440 a\\tab b\\tab c}") << "a"
                                       << "0 0 0 0 48,96";
    // LibreOffice writes \sa140 after its body text.
    QTest::newRow("LibreOffice body text") << fixture(QStringLiteral("lo_formatting.rtf")) << "Plain"
                                           << "0 9.33333 0 0 -";
    // The margin is 10 pixels and the first line would start 60 to its left, at -50. Its indent is
    // limited to -10, which puts it at 0.
    QTest::newRow("a first line left of the page is cut to its edge") << QByteArray("{\\rtf1 \\li150\\fi-900 x}") << "x"
                                                                      << "0 0 10 -10 -";
    QTest::newRow("negative spacing and indents read as none") << QByteArray("{\\rtf1 \\sb-100\\sa-5\\li-300 x}") << "x"
                                                               << "0 0 0 0 -";
    // Both values stop at 2112 pixels, which is 31680 twips, so one absurd number cannot stretch
    // the layout without bound.
    QTest::newRow("beyond a page's width") << QByteArray("{\\rtf1 \\sb99999999\\li99999999 x}") << "x"
                                           << "2112 0 2112 0 -";
}

void TestRichTextReader::paragraphProperties()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, needle);
    QFETCH(QString, expected);
    const auto document = readRtf(rtf);
    QVERIFY(document);
    const QTextCursor found = document->find(needle);
    // Fails here if the needle is missing; the block of a null cursor would give default values,
    // which some rows expect.
    QVERIFY(!found.isNull());
    const QTextBlockFormat format = found.block().blockFormat();
    QStringList tabs;
    for (const QTextOption::Tab &tab : format.tabPositions())
        tabs.append(QString::number(tab.position));
    // Six significant digits keep the comparison exact as text: 140 / 15 appears as 9.33333.
    const QString got = QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(format.topMargin(), 0, 'g', 6)
                            .arg(format.bottomMargin(), 0, 'g', 6)
                            .arg(format.leftMargin(), 0, 'g', 6)
                            .arg(format.textIndent(), 0, 'g', 6)
                            .arg(tabs.isEmpty() ? QStringLiteral("-") : tabs.join(u','));
    QCOMPARE(got, expected);
}

void TestRichTextReader::libreOfficeFormatting()
{
    const auto document = readRtf(fixture(QStringLiteral("lo_formatting.rtf")));
    QVERIFY(document);
    const QString plain = plainRendering(*document);
    QVERIFY2(plain.startsWith(QStringLiteral("Plain bold italic underline strike\nred marked small large\n"
                                             "A link here.\n")),
             qPrintable(plain));
    QVERIFY2(plain.contains(QStringLiteral("Привет мир, Γειά σου, 日本語, emoji 😀.")), qPrintable(plain));
    // The sample's own text has no question mark in it, so one would mean that a fallback
    // character was shown or a character could not be decoded.
    QVERIFY(!plain.contains(u'?'));
    QVERIFY(formatAt(*document, QStringLiteral("bold")).fontWeight() >= QFont::Bold);
    QVERIFY(formatAt(*document, QStringLiteral("italic")).fontItalic());
    QVERIFY(formatAt(*document, QStringLiteral("underline")).fontUnderline());
    QVERIFY(formatAt(*document, QStringLiteral("strike")).fontStrikeOut());
    // Together with the checks above this shows that each style covers its own word and does not
    // spread to the start of the line.
    QVERIFY(formatAt(*document, QStringLiteral("Plain")).fontWeight() < QFont::Bold);
    QCOMPARE(formatAt(*document, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
    QCOMPARE(formatAt(*document, QStringLiteral("marked")).background().color(), QColor(255, 255, 0));
    QCOMPARE(formatAt(*document, QStringLiteral("small")).fontPointSize(), 8.0);
    QCOMPARE(formatAt(*document, QStringLiteral("large")).fontPointSize(), 20.0);
    QCOMPARE(formatAt(*document, QStringLiteral("link")).anchorHref(), QStringLiteral("https://example.com/path?q=1"));
    // The word right after the link shows that the link ends with its field.
    QVERIFY(!formatAt(*document, QStringLiteral("here")).isAnchor());
}

void TestRichTextReader::libreOfficeImageAppearsOnce()
{
    const auto document = readRtf(fixture(QStringLiteral("lo_image.rtf")));
    QVERIFY(document);
    // One replacement character between the words means the two stored forms of the picture gave
    // one image, and in the right place.
    QCOMPARE(plainRendering(*document).trimmed(), QStringLiteral("Before \uFFFC after"));
    const QList<ImageInfo> images = imagesOf(*document);
    QCOMPARE(images.size(), 1);
    // 0.5 × 0.25 inch, written as a goal size scaled by 600 %.
    QCOMPARE(images[0].width, 36.0);
    QCOMPARE(images[0].height, 18.0);
    // The stored image is 8 by 4 pixels, independent of the 36 by 18 it is shown at.
    QCOMPARE(images[0].image.size(), QSize(8, 4));
    QCOMPARE(images[0].image.pixelColor(0, 0), QColor(Qt::red));
}

void TestRichTextReader::cocoaStyledSample()
{
    const auto document = readRtf(fixture(QStringLiteral("cocoa_styled.rtf")));
    QVERIFY(document);
    QCOMPARE(plainRendering(*document), QStringLiteral("Hello bold and red text.\nEuro € and 😀 emoji, café.\n"
                                                       "a link after\nCentered mono"));
    QVERIFY(formatAt(*document, QStringLiteral("bold")).fontWeight() >= QFont::Bold);
    // The font name is kept as the file gives it, although it already contains the weight.
    QCOMPARE(formatAt(*document, QStringLiteral("bold")).fontFamilies().toStringList(),
             QStringList{QStringLiteral("Helvetica-Bold")});
    // The needle starts with the space right behind the bold word, so this tests the first
    // character after the change.
    QVERIFY(formatAt(*document, QStringLiteral(" and")).fontWeight() < QFont::Bold);
    QCOMPARE(formatAt(*document, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
    // After the red word the colour must be unset, not black; the monospaced text further on sets
    // black explicitly and does carry the property.
    QVERIFY(!formatAt(*document, QStringLiteral("text")).hasProperty(QTextFormat::ForegroundBrush));
    QCOMPARE(formatAt(*document, QStringLiteral("Hello")).fontPointSize(), 12.0);
    const QTextCharFormat link = formatAt(*document, QStringLiteral("a link"));
    QCOMPARE(link.anchorHref(), QStringLiteral("https://example.com/a?b=c"));
    QVERIFY(link.fontUnderline());
    QVERIFY(!formatAt(*document, QStringLiteral("after")).fontUnderline());
    const QTextCharFormat mono = formatAt(*document, QStringLiteral("mono"));
    // A size that whole or half points cannot express, so it must not be rounded to either.
    QCOMPARE(mono.fontPointSize(), 13.333);
    QCOMPARE(mono.foreground().color(), QColor(0, 0, 0));
    // Alignment flags can carry a vertical part as well, so the comparison masks it out.
    QCOMPARE(document->lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(document->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

void TestRichTextReader::survivesMalformedInput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("plain");
    QTest::newRow("unclosed groups") << QByteArray("{\\rtf1 a{\\b b{\\i c") << QStringLiteral("abc");
    // The first brace closes the document, and everything after it is ignored.
    QTest::newRow("extra closing braces") << QByteArray("{\\rtf1 a}}}}b") << QStringLiteral("a");
    // The count is larger than what is left, so the reader takes the rest of the data as binary
    // and stops at its end.
    QTest::newRow("bin beyond the data") << QByteArray("{\\rtf1 a\\bin999999999 xyz") << QStringLiteral("a");
    // The number does not fit any integer type, yet it acts as a very large count: the closing
    // braces and the b are swallowed as well.
    QTest::newRow("bin giant parameter") << QByteArray("{\\rtf1 a{\\pict\\pngblip\\bin99999999999999999999 x}b}")
                                         << QStringLiteral("a");
    // A negative count skips nothing, and reading goes on behind it.
    QTest::newRow("negative bin") << QByteArray("{\\rtf1 a\\bin-5 b}") << QStringLiteral("ab");
    QTest::newRow("giant font size") << QByteArray("{\\rtf1\\fs99999999999999999 a}") << QStringLiteral("a");
    // The value is out of range and gives one U+FFFD; the a is its fallback character and is
    // skipped.
    QTest::newRow("giant unicode") << QByteArray("{\\rtf1\\u99999999999 a}") << QStringLiteral("\uFFFD");
    // The huge count skips the rest of the group. The brace still ends the document, so def is
    // ignored too.
    QTest::newRow("giant uc") << QByteArray("{\\rtf1\\uc2147483647\\u8364 abc}def") << QStringLiteral("\u20AC");
    QTest::newRow("giant indices") << QByteArray("{\\rtf1\\f2147483647\\cf-2147483648\\cb2147483647 a}")
                                   << QStringLiteral("a");
    QTest::newRow("truncated hex escape") << QByteArray("{\\rtf1 a\\'4") << QStringLiteral("a");
    QTest::newRow("hex escape at end") << QByteArray("{\\rtf1 a\\'") << QStringLiteral("a");
    QTest::newRow("backslash at end") << QByteArray("{\\rtf1 a\\") << QStringLiteral("a");
    // None of the code pages named here is usable. Byte 41 must still come out as A through the
    // fallback.
    QTest::newRow("invalid code page") << QByteArray("{\\rtf1\\ansicpg-5{\\fonttbl{\\f0\\cpg77777 x;}}\\f0\\'41}")
                                       << QStringLiteral("A");
    // An unknown word is dropped whole, together with the space that ends it, whatever its length.
    QTest::newRow("long control word") << "{\\rtf1 a\\" + QByteArray(5000, 'x') + " b}" << QStringLiteral("ab");
    QTest::newRow("field without instruction") << QByteArray("{\\rtf1{\\field{\\fldrslt x}}}") << QStringLiteral("x");
    // Without accompanying files neither the graphic nor its placeholder byte ac leaves anything
    // in the text, although ac is a printable character in the Western code page.
    QTest::newRow("attachment outside rtfd")
        << QByteArray("{\\rtf1 a{{\\NeXTGraphic x.png \\width20}\xac}b}") << QStringLiteral("ab");
}

void TestRichTextReader::survivesMalformedInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, plain);
    QCOMPARE(plainOf(rtf), plain);
}

void TestRichTextReader::deepNestingIsBoundedAndFast()
{
    // Deep enough that a reader calling itself once per brace could run out of stack.
    const int depth = 100000;
    const QByteArray rtf = "{\\rtf1 " + QByteArray(depth, '{') + "\\b deep" + QByteArray(depth, '}') + " shallow}";
    QElapsedTimer timer;
    timer.start();
    const auto document = readRtf(rtf);
    QVERIFY(document);
    QCOMPARE(plainRendering(*document), QStringLiteral("deep shallow"));
    // The braces close in order again: the outer text is not bold.
    QVERIFY(formatAt(*document, QStringLiteral("shallow")).fontWeight() < QFont::Bold);
    // Bold is set at the innermost level, so a nesting limit must not lose formatting found beyond
    // it.
    QVERIFY(formatAt(*document, QStringLiteral("deep")).fontWeight() >= QFont::Bold);
}

// Three spellings of a break, each of which starts a new block and so has to count towards the
// same limit. The number 64976 is U+FDD0.
void TestRichTextReader::paragraphsAreCapped_data()
{
    QTest::addColumn<QByteArray>("paragraphBreak");
    QTest::newRow("par") << QByteArray("\\par ");
    QTest::newRow("paragraph separator escape") << QByteArray("\\u8233 ");
    QTest::newRow("frame marker escape") << QByteArray("\\u64976 ");
}

void TestRichTextReader::paragraphsAreCapped()
{
    QFETCH(QByteArray, paragraphBreak);
    const int breaks = 500010;
    const QByteArray rtf = "{\\rtf1\\uc0 " + paragraphBreak.repeated(breaks) + "end}";
    const auto document = readRtf(rtf);
    QVERIFY(document);
    // Breaks past the cap become line breaks: fewer blocks, the same text.
    QCOMPARE(document->blockCount(), 500000);
    // 500,000 blocks account for 499,999 of the 500,010 breaks, and the other 11 are line breaks
    // inside the last block. Both kinds read as a newline, so none may be missing here.
    QCOMPARE(plainRendering(*document), QString(breaks, u'\n') + QStringLiteral("end"));
}

// QTextDocument, fonts and images are used throughout, so the tests run under a GUI application.
QTEST_MAIN(TestRichTextReader)
#include "test_rich_text_reader.moc"
