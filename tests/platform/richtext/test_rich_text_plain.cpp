// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The text-only reading path must give exactly what the document path renders, byte for byte,
// including where it gives nothing at all.
#include "platform/richtext/RichText.h"
#include "platform/richtext/RichTextInternal.h"
#include "support/Images.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

using namespace tesserine;

namespace {

// The reference result: builds the whole document and renders it as text. A refused input stays
// nullopt, so that a refusal can be compared with the other path's refusal instead of passing for
// empty text.
std::optional<QString> viaDocument(const QByteArray &data, bool isRtfd)
{
    const auto document = readRichDocument(data, isRtfd);
    if (!document)
        return std::nullopt;
    return plainRendering(*document);
}

QString describe(const std::optional<QString> &text)
{
    if (!text)
        return QStringLiteral("<nullopt>");
    QString out;
    for (QChar ch : *text) {
        if (ch.unicode() >= 0x20 && ch.unicode() < 0x7F)
            out += ch;
        else
            out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

// A small image as file bytes in the named format, for use as hex or binary picture data or as an
// attachment.
QByteArray encoded(const char *format)
{
    return test::encodedImage(test::filledImage(QSize(4, 2), Qt::red, QImage::Format_RGB32), format);
}

// Packs the text under the name TXT.rtf beside the given attachments. The copy is needed because
// the parameter is const.
QByteArray rtfd(const QByteArray &text, const richtext::Attachments &attachments = {})
{
    richtext::Attachments files = attachments;
    files.insert(QStringLiteral("TXT.rtf"), text);
    return richtext::serializeFlatRtfd(files);
}

} // namespace

// Runs each input through readRichPlainText and viaDocument and compares the two, so most rows
// carry no expected text. A row proves that the paths agree, not which result is right. Only the
// paragraph cap test also checks how the text ends.
class TestRichTextPlain : public QObject {
    Q_OBJECT

private slots:
    void fixturesAgree_data();
    void fixturesAgree();
    void trickyInputsAgree_data();
    void trickyInputsAgree();
    void paragraphCapAgrees();
};

void TestRichTextPlain::fixturesAgree_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("isRtfd");
    const QDir dir(test::testDataPath(QStringLiteral("richtext")));
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    // A missing or empty folder would otherwise leave no rows, and nothing would be compared.
    QVERIFY(!names.isEmpty());
    // Every file both ways: the wrong reading must give nothing on both paths too.
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QTest::addRow("%s as rtf", qPrintable(name)) << bytes << false;
        QTest::addRow("%s as rtfd", qPrintable(name)) << bytes << true;
    }
}

void TestRichTextPlain::fixturesAgree()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, isRtfd);
    QCOMPARE(describe(readRichPlainText(data, isRtfd)), describe(viaDocument(data, isRtfd)));
}

void TestRichTextPlain::trickyInputsAgree_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("isRtfd");
    const QByteArray png = encoded("PNG").toHex();
    const QByteArray jpeg = encoded("JPEG").toHex();
    const QByteArray pngBytes = encoded("PNG");
    // Shorthand for plain RTF rows; rows for RTFD data are written out because their flag is true.
    const auto rtf = [](const char *name, const QByteArray &data) { QTest::newRow(name) << data << false; };

    // What is not a document.
    rtf("empty", QByteArray());
    rtf("not rtf", "hello");
    rtf("header cut short", "{\\rt");
    rtf("leading whitespace", " \r\n\t{\\rtf1 a}");
    rtf("header only", "{\\rtf");
    // The g after \x02 is no hex digit, so the escape ends there and the word stays intact.
    QTest::newRow("rtfd garbage") << QByteArray("rtfd\x01\x02garbage") << true;
    // A well-formed container that holds an image but no TXT.rtf entry.
    QTest::newRow("rtfd without text") << richtext::serializeFlatRtfd({{QStringLiteral("a.png"), pngBytes}}) << true;
    QTest::newRow("rtfd whose text is not rtf") << rtfd("plain words") << true;

    // Breaks.
    rtf("line and par", "{\\rtf1 a\\line b\\par c\\\nd\\\r\ne\\sect f\\page g}");
    rtf("trailing par", "{\\rtf1 a\\par\\par}");
    // Negative values wrap by 65536: -560 is 64976 (U+FDD0) and -559 is 64977 (U+FDD1), so both
    // spellings of the two characters appear. With the default of one fallback character, the
    // letter after each escape is skipped.
    rtf("separators as unicode", "{\\rtf1 a\\u8232 b\\u8233 c\\u-560 d\\u-559 e\\u64976 f\\u64977 g}");
    rtf("control characters", "{\\rtf1 a\\u0 b\\u13 c\\u10 d\\u9 e\\u7 f\\'0d g\\'0a h}");
    rtf("tabs and cells", "{\\rtf1 a\\tab b\tc\\cell d\\nestcell e}");
    rtf("table",
        "{\\rtf1\\trowd\\cellx1000\\cellx2000 \\intbl a\\cell b\\cell\\row\\trowd\\cellx1000 c\\cell\\row after}");
    rtf("aligned paragraphs", "{\\rtf1\\qc a\\par\\qr b\\par\\pard c{\\qj d\\par}e}");

    // Unicode escapes and their fallbacks.
    rtf("u with fallback", "{\\rtf1 a\\u8364?b\\uc2\\u8364??c\\uc0\\u8364 d}");
    rtf("fallback hex byte", "{\\rtf1 a\\u233\\'e9b}");
    rtf("fallback control word", "{\\rtf1 a\\u233\\par b}");
    // Three fallback characters are announced but the group closes after one, so the skipping has
    // to end with the group on both paths.
    rtf("fallback cut by group", "{\\rtf1\\uc3 a{\\u233 x}yz}");
    rtf("negative u", "{\\rtf1\\u-3913?\\u-1?}");
    // -10179 is 0xD83D and -8704 is 0xDE00, which together make U+1F600.
    rtf("surrogate pair", "{\\rtf1\\u-10179?\\u-8704?}");
    rtf("lone high surrogate then text", "{\\rtf1\\u-10179?a}");
    rtf("lone high surrogate at end", "{\\rtf1 a\\u-10179?}");
    // The pending half has to be settled before the break, or the two paths could order them
    // differently.
    rtf("lone high surrogate before par", "{\\rtf1\\u-10179?\\par b}");
    rtf("lone low surrogate", "{\\rtf1\\u-8704?a}");
    rtf("named characters",
        "{\\rtf1\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~\\_\\-\\{\\}\\\\}");
    rtf("object replacement typed", "{\\rtf1 a\\u65532?b}");

    // Code pages.
    rtf("windows 1252", "{\\rtf1\\ansi caf\\'e9 \\'80\\'9f\\'81}");
    rtf("ansicpg 1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\u1078?}");
    rtf("mac roman", "{\\rtf1\\mac \\'8e\\'a5}");
    rtf("shift jis font",
        "{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS Mincho;}{\\f1 Arial;}}\\f0 \\'93\\'fa\\'96\\'7b\\f1 x}");
    // The group opens between the lead byte c4 and its trail byte e3, so a decoder that is reset
    // at each brace would split the character.
    rtf("multibyte split by group", "{\\rtf1{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0\\'c4{\\'e3}\\'ba\\'c3}");
    rtf("raw high bytes in code page", "{\\rtf1\\ansicpg1251 \xcf\xf0\xe8 }");
    rtf("font table with unicode", "{\\rtf1{\\fonttbl{\\f0 \\u1060?ont;}}\\f0 a}");

    // Fields.
    rtf("hyperlink", "{\\rtf1 see {\\field{\\*\\fldinst{HYPERLINK \"https://example.org\"}}{\\fldrslt{link}}} now}");
    rtf("field with switches", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \\\\l \"top\" \\\\o \"tip\"}{\\fldrslt top}}}");
    rtf("non-link field", "{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}} of 9}");
    rtf("nested fields", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt a{\\field{\\*\\fldinst HYPERLINK y}"
                         "{\\fldrslt b}}c}}d}");
    rtf("field without result", "{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK x}}b}");

    // Pictures: only decodable PNG and JPEG become an attachment character.
    rtf("png picture", "{\\rtf1 a{\\pict\\pngblip\\picwgoal600\\pichgoal300 " + png + "}b}");
    rtf("jpeg picture", "{\\rtf1 a{\\pict\\jpegblip " + jpeg + "}b}");
    // The count after \bin must match the bytes exactly, since raw PNG data may contain braces and
    // backslashes that would otherwise be read as RTF.
    rtf("binary picture",
        "{\\rtf1 a{\\pict\\pngblip\\bin" + QByteArray::number(pngBytes.size()) + " " + pngBytes + "}b}");
    rtf("undecodable picture", "{\\rtf1 a{\\pict\\pngblip 89504e470d0a1a0a0000}b}");
    rtf("truncated picture", "{\\rtf1 a{\\pict\\pngblip " + png.left(png.size() / 2) + "}b}");
    rtf("metafile picture", "{\\rtf1 a{\\pict\\emfblip 0102030405}b}");
    // The same picture is offered in two forms; both paths must make the same choice between them.
    rtf("shape picture twice",
        "{\\rtf1{\\*\\shppict{\\pict\\pngblip " + png + "}}{\\nonshppict{\\pict\\pngblip " + png + "}}x}");
    rtf("picture in bold run", "{\\rtf1{\\b a{\\pict\\pngblip " + png + "}}b}");
    rtf("picture after high surrogate", "{\\rtf1\\u-10179?{\\pict\\pngblip " + png + "}}");
    // A picture inside the font table lies outside the body text, though its data is decodable.
    rtf("picture outside text", "{\\rtf1{\\fonttbl{\\pict\\pngblip " + png + "}}x}");

    // Attachments of a flat RTFD.
    const richtext::Attachments files = {{QStringLiteral("dot.png"), pngBytes},
                                         {QStringLiteral("photo.jpg"), encoded("JPEG")},
                                         {QStringLiteral("broken.png"), QByteArray("not an image")}};
    // The byte ac after the inner group is the placeholder for the attachment, and the files map
    // supplies the image by name.
    QTest::newRow("rtfd attachment and placeholder")
        << rtfd("{\\rtf1 a{{\\NeXTGraphic dot.png \\width200 \\height200}\xac}b}", files) << true;
    QTest::newRow("rtfd attachment with unicode placeholder")
        << rtfd("{\\rtf1 a{{\\NeXTGraphic photo.jpg}\\u65532?}b}", files) << true;
    // The name is not among the files, so there is no image to stand for the placeholder.
    QTest::newRow("rtfd missing attachment") << rtfd("{\\rtf1 a{{\\NeXTGraphic gone.png}\xac}b}", files) << true;
    QTest::newRow("rtfd undecodable attachment") << rtfd("{\\rtf1 a{{\\NeXTGraphic broken.png}\xac}b}", files) << true;
    QTest::newRow("rtfd placeholder then par") << rtfd("{\\rtf1{{\\NeXTGraphic dot.png}}\\par\xac}", files) << true;
    // A round trip: the RTF is read into a document, written as RTFD and then read by both paths.
    // The dereference relies on readRtf accepting this literal.
    QTest::newRow("rtfd written back") << writeRtfd(*readRtf("{\\rtf1 x{\\pict\\pngblip " + png + "}y\\par z}"))
                                       << true;
    // The same markup as above but as bare RTF, where no files come along.
    rtf("attachment outside rtfd", "{\\rtf1 a{{\\NeXTGraphic dot.png}\xac}b}");

    // Malformed and limits.
    rtf("unclosed groups", "{\\rtf1 a{\\b b{\\i c");
    rtf("text after the document", "{\\rtf1 a}}b");
    rtf("bin beyond data", "{\\rtf1 a\\bin999999999 xyz");
    rtf("skipped destinations", "{\\rtf1{\\info{\\title t}}{\\*\\unknown u}{\\stylesheet s}{\\header h}x}");
    rtf("deep nesting", "{\\rtf1 " + QByteArray(5000, '{') + "\\b deep" + QByteArray(5000, '}') + " shallow}");
    rtf("truncated escapes", "{\\rtf1 a\\'4");
    rtf("formatting churn", "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}a\\b b\\b0\\cf1 c\\i\\ul d\\plain e\\super f}");
}

void TestRichTextPlain::trickyInputsAgree()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, isRtfd);
    QCOMPARE(describe(readRichPlainText(data, isRtfd)), describe(viaDocument(data, isRtfd)));
}

void TestRichTextPlain::paragraphCapAgrees()
{
    // Past the paragraph cap breaks become line breaks in the document; the text must not change.
    QByteArray data = "{\\rtf1\\qc ";
    // Gives 500,100 paragraph breaks. Even steps add a line break before theirs and odd steps an
    // x, so the text mixes both kinds of break on either side of the cap.
    for (int i = 0; i < 500100; ++i)
        data += i % 2 ? "x\\par " : "\\line\\par ";
    data += "end}";
    const std::optional<QString> plain = readRichPlainText(data, false);
    QVERIFY(plain);
    // QVERIFY prints just the condition, so a mismatch does not dump a text of about a million
    // characters. A nullopt on the document side compares unequal.
    QVERIFY(*plain == viaDocument(data, false));
    // The last two steps are 500098, which gives two line breaks, and 500099, which gives x and
    // one more. This guards against both paths losing the tail in the same way.
    QVERIFY(plain->endsWith(QStringLiteral("\n\nx\nend")));
}

// The document path builds a QTextDocument, which needs a GUI application for its fonts.
QTEST_MAIN(TestRichTextPlain)
#include "test_rich_text_plain.moc"
