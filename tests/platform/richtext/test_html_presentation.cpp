// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/richtext/RichText.h"
#include "support/TestEnvironment.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

using namespace tesserine;

namespace {

const HtmlDefaults boardDefaults{QStringLiteral("Board Sans"), 15};

QString fixture(const QString &name)
{
    QFile file(test::testDataPath(QStringLiteral("richtext/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// The page as a tile reads it: HTML presented as RTF, read back by the codec.
std::unique_ptr<QTextDocument> asTile(const QString &html)
{
    return readRtf(rtfFromHtml(html, boardDefaults));
}

QTextCharFormat formatAt(const QTextDocument &document, const QString &needle)
{
    const QTextCursor found = document.find(needle, 0, QTextDocument::FindCaseSensitively);
    if (found.isNull())
        return {};
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    cursor.setPosition(found.selectionStart() + 1);
    return cursor.charFormat();
}

QString describeRun(const QTextCharFormat &format)
{
    return QStringLiteral("%1pt %2%3%4")
        .arg(format.fontPointSize())
        .arg(format.fontFamilies().toStringList().value(0))
        .arg(format.fontWeight() > QFont::Medium ? QStringLiteral(" bold") : QString())
        .arg(format.fontItalic() ? QStringLiteral(" italic") : QString());
}

// Spacing and indent of the block, in pixels: "top bottom start" where start is where its first
// line begins, and "hang" when later lines begin further in (under the text after a marker).
QString describeBlock(const QTextBlock &block)
{
    const QTextBlockFormat format = block.blockFormat();
    return QStringLiteral("%1 %2 %3%4%5")
        .arg(format.topMargin(), 0, 'g', 5)
        .arg(format.bottomMargin(), 0, 'g', 5)
        .arg(format.leftMargin() + format.textIndent(), 0, 'g', 5)
        .arg(format.textIndent() < 0 ? QStringLiteral(" hang") : QString())
        .arg(format.tabPositions().isEmpty() ? QString()
                                             : QStringLiteral(" tabs %1").arg(format.tabPositions().size()));
}

} // namespace

// HTML exactly as Chromium and Firefox put a selected page on the clipboard, presented as RTF.
class TestHtmlPresentation : public QObject {
    Q_OBJECT

private slots:
    void aCopiedPageReadsAsInTheBrowser_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("Chromium") << "chromium-article.html";
        QTest::newRow("Firefox") << "firefox-article.html";
    }

    // The two browsers wrap the same page differently; the tile comes out the same.
    void aCopiedPageReadsAsInTheBrowser()
    {
        QFETCH(QString, page);
        const auto document = asTile(fixture(page));
        QVERIFY(document);
        QCOMPARE(plainRendering(*document),
                 QStringLiteral("Field notes\n"
                                "The survey of the northern ridge is done; see the ridge report for the maps.\n"
                                "What we found\n"
                                "\u2022\u00a0Three new springs\n"
                                "\u2022\u00a0A collapsed stone hut\n"
                                "Next steps\n"
                                "1.\u00a0Measure the flow\n"
                                "2.\u00a0Photograph the hut\n"
                                "Written on the way down.\n"
                                "Spring\tFlow (l/min)\n"
                                "North\t12\n"
                                "East\t4"));

        // Headings keep the browser's relative sizes; text at the browser's default (Chromium
        // names its Times New Roman, Firefox nothing) takes the board's face and size.
        const QList<std::pair<QString, QString>> runs = {{"Field notes", "30pt Board Sans bold"},
                                                         {"The survey", "15pt Board Sans"},
                                                         {"northern ridge", "15pt Board Sans bold"},
                                                         {"What we found", "22.5pt Board Sans bold"},
                                                         {"Next steps", "17.5pt Board Sans bold"},
                                                         {"stone", "15pt Board Sans italic"},
                                                         {"Written on", "15pt Board Sans italic"},
                                                         {"Spring", "15pt Board Sans bold"},
                                                         {"North", "15pt Board Sans"}};
        for (const auto &[needle, expected] : runs)
            QCOMPARE(describeRun(formatAt(*document, needle)), expected);
        QCOMPARE(formatAt(*document, QStringLiteral("ridge report")).anchorHref(),
                 QStringLiteral("https://example.org/ridge"));
        // The marker is the item's, not a link's or a word's.
        QCOMPARE(describeRun(formatAt(*document, QStringLiteral("\u2022"))), QStringLiteral("15pt Board Sans"));

        // Block spacing as the browser collapses it, none before the first block or after the
        // last; list items hang their marker, table rows put their cells at tab stops.
        const QList<std::pair<QString, QString>> blocks = {
            {"Field notes", "0 12 0"},        {"The survey", "0 12 0"},        {"What we found", "4 12 0"},
            {"Three new", "0 0 24 hang"},     {"A collapsed", "0 12 24 hang"}, {"Measure", "0 0 24 hang"},
            {"Spring\tFlow", "0 0 0 tabs 1"}, {"North\t12", "0 0 0 tabs 1"},   {"East\t4", "0 0 0 tabs 1"},
        };
        for (const auto &[needle, expected] : blocks)
            QCOMPARE(describeBlock(document->find(needle, 0, QTextDocument::FindCaseSensitively).block()), expected);
        // The second column starts past the widest cell of the first, the same in every row.
        const QTextCharFormat header = formatAt(*document, QStringLiteral("Spring"));
        const qreal widest = QFontMetricsF(header.font()).horizontalAdvance(QStringLiteral("Spring"));
        for (const QString &row : {QStringLiteral("Spring\tFlow"), QStringLiteral("East\t4")}) {
            const QList<QTextOption::Tab> tabs =
                document->find(row, 0, QTextDocument::FindCaseSensitively).block().blockFormat().tabPositions();
            QCOMPARE(tabs.size(), 1);
            QVERIFY2(tabs.first().position > widest && tabs.first().position < widest + 20,
                     qPrintable(QStringLiteral("%1 for %2").arg(tabs.first().position).arg(widest)));
        }
    }

    // A page's own styles (Chromium inlines them) are kept, its sizes in proportion to the
    // browser's 16 pixels.
    void aPagesOwnStylesStay()
    {
        const auto document = asTile(fixture(QStringLiteral("chromium-styled.html")));
        QVERIFY(document);
        QCOMPARE(describeRun(formatAt(*document, QStringLiteral("Release"))),
                 QStringLiteral("26.25pt Helvetica Neue bold"));
        QCOMPARE(describeRun(formatAt(*document, QStringLiteral("Version"))), QStringLiteral("17pt Georgia"));
        QCOMPARE(describeRun(formatAt(*document, QStringLiteral("Published"))), QStringLiteral("12.25pt Georgia"));
        QCOMPARE(formatAt(*document, QStringLiteral("Release")).foreground().color(), QColor(26, 77, 143));
        // Firefox leaves the page's style sheet behind: the same page in the board's own style.
        const auto plain = asTile(fixture(QStringLiteral("firefox-styled.html")));
        QCOMPARE(describeRun(formatAt(*plain, QStringLiteral("Release"))), QStringLiteral("30pt Board Sans bold"));
        QCOMPARE(describeRun(formatAt(*plain, QStringLiteral("Published"))), QStringLiteral("15pt Board Sans"));
    }

    void facesAndSizes_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("run");

        QTest::newRow("Chromium's default face") << "<p style=\"font-family: &quot;Times New Roman&quot;\">x</p>"
                                                 << "15pt Board Sans";
        QTest::newRow("Times New Roman the page chose, with fallbacks")
            << "<p style=\"font-family: 'Times New Roman', Times, serif\">x</p>"
            << "15pt Times New Roman";
        QTest::newRow("a generic face only") << "<p style=\"font-family: sans-serif\">x</p>"
                                             << "15pt Board Sans";
        QTest::newRow("a named face with a generic fallback") << "<p style=\"font-family: Georgia, serif\">x</p>"
                                                              << "15pt Georgia";
        QTest::newRow("code stays monospace") << "<p><code>x</code></p>"
                                              << "15pt monospace";
        QTest::newRow("medium is the default size") << "<p style=\"font-size: medium\">x</p>"
                                                    << "15pt Board Sans";
        QTest::newRow("pixels relative to the browser's 16") << "<p style=\"font-size: 20px\">x</p>"
                                                             << "18.75pt Board Sans";
        QTest::newRow("points as CSS points") << "<p style=\"font-size: 12pt\">x</p>"
                                              << "15pt Board Sans";
        QTest::newRow("small") << "<p><small>x</small></p>"
                               << "13.25pt Board Sans";
        QTest::newRow("x-large") << "<p><span style=\"font-size: x-large\">x</span></p>"
                                 << "22.5pt Board Sans";
        QTest::newRow("h4") << "<h4>x</h4>"
                            << "15pt Board Sans bold";
        QTest::newRow("h6") << "<h6>x</h6>"
                            << "10pt Board Sans bold";
        QTest::newRow("a heading's own size") << "<h2 style=\"font-size: 16px\">x</h2>"
                                              << "15pt Board Sans bold";
    }

    void facesAndSizes()
    {
        QFETCH(QString, html);
        QFETCH(QString, run);
        const auto document = asTile(html);
        QVERIFY(document);
        QCOMPARE(describeRun(formatAt(*document, QStringLiteral("x"))), run);
    }

    void listMarkers_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<qreal>("deepestMarker"); // where the last item's marker starts

        QTest::newRow("nested bullets") << "<ul><li>a<ul><li>b</li><li>c<ul><li>d</li></ul></li></ul></li></ul>"
                                        << "\u2022\u00a0a\n\u25E6\u00a0b\n\u25E6\u00a0c\n\u25AA\u00a0d" << 72.0;
        QTest::newRow("letters") << "<ol type=\"a\"><li>x</li><li>y</li></ol>"
                                 << "a.\u00a0x\nb.\u00a0y" << 24.0;
        QTest::newRow("roman numerals") << "<ol type=\"I\"><li>x</li><li>y</li><li>z</li><li>w</li></ol>"
                                        << "I.\u00a0x\nII.\u00a0y\nIII.\u00a0z\nIV.\u00a0w" << 24.0;
        QTest::newRow("squares") << "<ul style=\"list-style-type: square\"><li>x</li></ul>"
                                 << "\u25AA\u00a0x" << 24.0;
    }

    void listMarkers()
    {
        QFETCH(QString, html);
        QFETCH(QString, plain);
        QFETCH(qreal, deepestMarker);
        const auto document = asTile(html);
        QVERIFY(document);
        QCOMPARE(plainRendering(*document), plain);
        const QTextBlockFormat last = document->lastBlock().blockFormat();
        QCOMPARE(last.leftMargin() + last.textIndent(), deepestMarker);
        QVERIFY(last.textIndent() < 0);
    }

    // HTML has no tab stops: paragraphs laid out at the same stops reach HTML (and the tile view,
    // which draws from it) as a table whose columns start at those stops.
    void tabStopsBecomeTableColumnsInHtml_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("plain");      // the document read back from the HTML
        QTest::addColumn<QStringList>("tables"); // each table's rows, cells joined by '|'
        QTest::addColumn<QString>("after");      // a run after the tables keeps its look
        QTest::addColumn<qreal>("spaceAbove");   // pixels above the first table, if not the first block

        QTest::newRow("rows between paragraphs")
            << QByteArray("{\\rtf1\\sa240 before\\par\\pard\\tx1440 a\\tab b\\par c\\tab d\\par\\pard{\\b after}\\par}")
            << "before\na\nb\nc\nd\n\nafter\n"
            << QStringList{"a|b;c|d"} << "after" << 16.0;
        QTest::newRow("two runs with other stops are two tables")
            << QByteArray("{\\rtf1\\pard\\tx1440 a\\tab b\\par\\pard\\tx2880 c\\tab d\\tab e\\par\\pard{\\b after}}")
            << "\na\nb\n\nc\nd\ne\n\nafter" << QStringList{"a|b", "c|d|e"} << "after" << -1.0;
        QTest::newRow("a run longer than a table may be keeps its tabs")
            << "{\\rtf1\\pard\\tx1440 " + QByteArray("a\\tab b\\par ").repeated(2001) + "\\pard{\\b after}}"
            << QString("a\tb\n").repeated(2001) + "after" << QStringList{} << "after" << -1.0;
        QTest::newRow("a tab without stops stays in its paragraph")
            << QByteArray("{\\rtf1 a\\tab b\\par{\\b after}}") << "a\tb\nafter" << QStringList{} << "after" << 0.0;
        QTest::newRow("stops without a tab stay a paragraph")
            << QByteArray("{\\rtf1\\pard\\tx1440 a b\\par\\pard{\\b after}}") << "a b\nafter" << QStringList{}
            << "after" << 0.0;
    }

    void tabStopsBecomeTableColumnsInHtml()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, plain);
        QFETCH(QStringList, tables);
        QFETCH(QString, after);
        QFETCH(qreal, spaceAbove);
        const auto document = readRtf(rtf);
        QVERIFY(document);
        const auto shown = fromHtml(toHtml(*document));
        QCOMPARE(plainRendering(*shown), plain);
        QStringList found;
        for (QTextFrame *frame : shown->rootFrame()->childFrames()) {
            auto *table = qobject_cast<QTextTable *>(frame);
            if (!table)
                continue;
            QStringList rows;
            for (int row = 0; row < table->rows(); ++row) {
                QStringList cells;
                for (int column = 0; column < table->columns(); ++column) {
                    const QTextTableCell cell = table->cellAt(row, column);
                    QTextCursor text = cell.firstCursorPosition();
                    text.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                    if (!text.selectedText().isEmpty())
                        cells.append(text.selectedText());
                }
                rows.append(cells.join(QLatin1Char('|')));
            }
            found.append(rows.join(QLatin1Char(';')));
            // The first column is as wide as the first stop (one inch) from the line's start.
            const QList<QTextLength> widths = table->format().columnWidthConstraints();
            QVERIFY(!widths.isEmpty());
            QCOMPARE(widths.first().type(), QTextLength::FixedLength);
        }
        QCOMPARE(found, tables);
        if (!tables.isEmpty()) {
            auto *table = qobject_cast<QTextTable *>(shown->rootFrame()->childFrames().first());
            // As laid out, the space the paragraph before asks for (Qt's layout leaves out a
            // paragraph's bottom margin before a frame).
            shown->setTextWidth(600);
            QAbstractTextDocumentLayout *layout = shown->documentLayout();
            const qreal beforeEnd = layout->blockBoundingRect(shown->findBlock(table->firstPosition() - 1)).bottom();
            const qreal firstCell = layout->blockBoundingRect(shown->findBlock(table->firstPosition())).top();
            if (spaceAbove >= 0)
                QCOMPARE(firstCell - beforeEnd, spaceAbove);
        }
        QVERIFY(formatAt(*shown, after).fontWeight() > QFont::Medium);
    }

    // The table of a copied page lines its columns up in the tile.
    void aCopiedTableKeepsItsColumnsInTheTile()
    {
        const auto document = asTile(fixture(QStringLiteral("firefox-article.html")));
        QVERIFY(document);
        const QString html = toHtml(*document);
        const auto shown = fromHtml(html);
        QTextTable *table = nullptr;
        for (QTextFrame *frame : shown->rootFrame()->childFrames())
            table = table ? table : qobject_cast<QTextTable *>(frame);
        QVERIFY(table);
        QCOMPARE(table->rows(), 3);
        QCOMPARE(table->columns(), 2);
        QVERIFY(formatAt(*shown, QStringLiteral("Spring")).fontWeight() > QFont::Medium);
        QCOMPARE(formatAt(*shown, QStringLiteral("North")).fontPointSize(), 15.0);
        QVERIFY(plainRendering(*shown).startsWith(QStringLiteral("Field notes\n")));
    }

    void theBoardFaceIsTheApplicationsByDefault()
    {
        const auto document = readRtf(rtfFromHtml(QStringLiteral("<p>x</p>")));
        QVERIFY(document);
        QCOMPARE(formatAt(*document, QStringLiteral("x")).fontFamilies().toStringList(),
                 QStringList{QGuiApplication::font().family()});
        QCOMPARE(formatAt(*document, QStringLiteral("x")).fontPointSize(), 15.0);
    }
};

QTEST_MAIN(TestHtmlPresentation)
#include "test_html_presentation.moc"
