// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// HTML read without a document: the text it shows, and how deeply it nests.
#include "platform/richtext/RichText.h"

#include <QtTest>

using namespace tesserine;

// Checks two functions that read HTML straight from a string: plainTextFromHtml, which gives the
// visible text, and htmlNestingDepth, which gives the deepest level of open elements. Each has a
// _data slot that fills a table and a slot of the same name that QtTest runs once per row, so a
// new case needs just a new row. The slots share no state. The last slot feeds both functions very
// large input instead of a table.
class TestHtmlText : public QObject {
    Q_OBJECT

private slots:
    void plainText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("a browser's copy") << "<html><body>\n<!--StartFragment--><p>Hello <b>bold</b> world</p>"
                                             "<!--EndFragment-->\n</body></html>"
                                          << "Hello bold world";
        // The second li ends the first one without a closing tag, and the last block leaves no
        // line break at the end of the text.
        QTest::newRow("blocks end lines") << "<h1>Title</h1><div>one</div><div>two</div><ul><li>a<li>b</ul>"
                                          << "Title\none\ntwo\na\nb";
        QTest::newRow("white space collapses") << "  <p>  many \n\t spaces   here </p>  "
                                               << "many spaces here";
        QTest::newRow("line breaks") << "one<br>two<br/><br>three"
                                     << "one\ntwo\n\nthree";
        QTest::newRow("preformatted text is kept") << "<pre>a  b\n  c</pre>after"
                                                   << "a  b\n  c\nafter";
        QTest::newRow("table cells") << "<table><tr><td>a</td><td>b</td></tr><tr><th>c<th>d</table>"
                                     << "a\tb\nc\td";
        // 65 is A in decimal and x42 is B in hex, while x1F600 lies past 16 bits and takes two
        // QString units. The name eacute stays as written, and the no-break space (c2 a0) is not
        // collapsed into the space before it.
        QTest::newRow("character references")
            << "&lt;tag&gt; &amp; &quot;q&quot; &#65;&#x42;&#x1F600; caf&eacute; &unknown; a&b &nbsp;x"
            << QString::fromUtf8("<tag> & \"q\" AB\xf0\x9f\x98\x80 caf&eacute; &unknown; a&b \xc2\xa0x");
        // Zero, a lone surrogate and a value past 0x10FFFF are no characters, so each becomes
        // U+FFFD (ef bf bd).
        QTest::newRow("references out of range")
            << "&#0;&#xD800;&#x110000;" << QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
        QTest::newRow("scripts, styles and the head are not text")
            << "<head><title>T</title><style>p{color:red}</style></head><body><script>if (a<b) x='</p>';"
               "</script>shown</body>"
            << "shown";
        QTest::newRow("a head left open ends at the body") << "<head><meta charset=utf-8><body>text"
                                                           << "text";
        QTest::newRow("quoted '>' in an attribute") << "<a title=\"x > y\" href='>'>link</a>"
                                                    << "link";
        // A '<' followed by a space or a digit opens no tag, so nothing after it is swallowed.
        QTest::newRow("a lone '<' is text") << "1 < 2 and 3 <4"
                                            << "1 < 2 and 3 <4";
        QTest::newRow("comments and declarations") << "<!DOCTYPE html><!-- <b>no</b> --><?xml x?>yes"
                                                   << "yes";
        QTest::newRow("unterminated markup") << "text<b class=\"open"
                                             << "text";
        QTest::newRow("unterminated comment") << "text<!-- never closed"
                                              << "text";
        QTest::newRow("nothing") << ""
                                 << "";
    }

    void plainText()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(plainTextFromHtml(html), text);
    }

    void nestingDepth_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("depth");
        QTest::newRow("flat") << "text" << 0;
        // Five elements are open around x but the depth is 4, because p does not count.
        QTest::newRow("a page") << "<html><body><div><p><b>x</b></p></div></body></html>" << 4;
        QTest::newRow("siblings do not nest") << QString("<span>x</span>").repeated(1000) << 1;
        QTest::newRow("nested") << QString("<div>").repeated(700) + "x" + QString("</div>").repeated(700) << 700;
        // Nothing closes a font element implicitly, so each one left open adds a level.
        QTest::newRow("left open") << QString("<font color=red>x").repeated(600) << 600;
        // A parser closes these itself, so they never pile up.
        QTest::newRow("paragraphs and items left open") << QString("<p>a<li>b<td>c").repeated(1000) << 0;
        QTest::newRow("void elements") << QString("<br><img src=a><hr/>").repeated(1000) << 0;
        QTest::newRow("self-closed") << QString("<x/>").repeated(1000) << 0;
        QTest::newRow("tags inside a script are text")
            << "<script>" + QString("<div>").repeated(1000) + "</script>" << 1;
        // Stray closing tags must not take the count below zero: from -2, the b would only reach
        // -1 and the result would miss its level.
        QTest::newRow("more closed than opened") << "</div></div><b>x</b>" << 1;
    }

    void nestingDepth()
    {
        QFETCH(QString, html);
        QFETCH(int, depth);
        QCOMPARE(htmlNestingDepth(html), depth);
    }

    // 40,000 levels in 440 kB, which Qt's parser takes over a minute for.
    void deeplyNestedHtmlIsReadInOnePass()
    {
        const QString html = QString("<div>").repeated(40000) + "deep text" + QString("</div>").repeated(40000);
        QCOMPARE(htmlNestingDepth(html), 40000);
        QCOMPARE(plainTextFromHtml(html), QStringLiteral("deep text"));
        // 800,000 characters in which every reference sits one level deeper than the one before.
        const QString references = QString("&amp;<b>").repeated(100000);
        QCOMPARE(plainTextFromHtml(references), QString("&").repeated(100000));
    }
};

QTEST_GUILESS_MAIN(TestHtmlText)
#include "test_html_text.moc"
