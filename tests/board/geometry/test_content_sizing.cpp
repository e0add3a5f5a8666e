// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/geometry/ContentSizing.h"
#include "platform/Localization.h"
#include "support/Images.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <cmath>

using namespace tesserine;

namespace {

// Checks the tile sizes contentTileSize gives for plain text, images, file lists and rich text. In
// the main table the preset fixes the width (153, 204 or 272), while the content decides the
// height, which is raised to at least 56 and stops at the cell. Text heights depend on the font,
// so fixed numbers are used where a bound decides the result; other tests compare against
// measuredTextHeight or a second call. Each _data function fills the rows that the test function
// of the same name fetches one at a time.
QByteArray png(int width, int height)
{
    return test::filledPng(QSize(width, height), Qt::darkCyan, QImage::Format_RGB32);
}

QString lines(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("line %1").arg(i));
    return list.join(QLatin1Char('\n'));
}

} // namespace

// The data tables store and fetch their columns through QMetaType, so the project's own types have
// to be declared to it before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(TileSize)
Q_DECLARE_METATYPE(TileContent)
Q_DECLARE_METATYPE(RichFormat)

class TestContentSizing : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test function, so text built by the sizing code is
    // looked up with the translations already installed.
    void initTestCase() { installTranslations(*QCoreApplication::instance()); }

    void sizeFromContent_data()
    {
        QTest::addColumn<TileContent>("content");
        QTest::addColumn<TileSize>("preset");
        QTest::addColumn<QSizeF>("size");
        const TileSize medium = TileSize::medium;
        // A short line plus its 32-point allowance stays under 56, so the lower bound decides the
        // height and the row does not depend on the exact font metrics.
        QTest::newRow("one line") << TileContent::plain(QStringLiteral("abc")) << medium << QSizeF(204, 56);
        QTest::newRow("one line, small") << TileContent::plain(QStringLiteral("abc")) << TileSize::small
                                         << QSizeF(153, 56);
        // Forty lines are far taller than the cell, so the upper bound decides: 141 for medium
        // and, in the next row, 188 for large.
        QTest::newRow("many lines stop at the cell") << TileContent::plain(lines(40)) << medium << QSizeF(204, 141);
        QTest::newRow("many lines, large") << TileContent::plain(lines(40)) << TileSize::large << QSizeF(272, 188);
        QTest::newRow("empty text") << TileContent::plain(QString()) << medium << QSizeF(204, 56);
        // 100 / 400 x 180 + 24 = 69.
        QTest::newRow("wide image") << TileContent::image(png(400, 100)) << medium << QSizeF(204, 69);
        // 400 / 100 x 180 + 24 = 744, lowered to the cell.
        QTest::newRow("tall image") << TileContent::image(png(100, 400)) << medium << QSizeF(204, 141);
        // 100 / 400 x 129 + 24 = 56.25, rounded up.
        QTest::newRow("wide image, small") << TileContent::image(png(400, 100)) << TileSize::small << QSizeF(153, 57);
        // 10 / 1000 x 180 + 24 = 25.8, which is below the lower bound and becomes 56.
        QTest::newRow("flat image raised") << TileContent::image(png(1000, 10)) << medium << QSizeF(204, 56);
        // Without readable dimensions there is no ratio to scale by, and the tile takes the full
        // height of the cell.
        QTest::newRow("undecodable image") << TileContent::image("not an image") << medium << QSizeF(204, 141);
        // A PNG starts with an 8-byte signature and a 4-byte chunk length, so 12 bytes look like a
        // PNG but end before the width and height.
        QTest::newRow("truncated image header")
            << TileContent::image(png(400, 100).left(12)) << medium << QSizeF(204, 141);
        // 50 / 1 x 180 + 24 = 9024: an extreme ratio must still end at the cell height.
        QTest::newRow("one pixel wide") << TileContent::image(png(1, 50)) << medium << QSizeF(204, 141);
        // One name: 56 after raising, plus 30.
        QTest::newRow("one file") << TileContent::files({QStringLiteral("/home/u/report.pdf")}, {}) << medium
                                  << QSizeF(204, 86);
        QTest::newRow("one file, small") << TileContent::files({QStringLiteral("/home/u/report.pdf")}, {})
                                         << TileSize::small << QSizeF(153, 86);
        QTest::newRow("rich one line") << TileContent::rich("{\\rtf1 abc}", QStringLiteral("abc"), RichFormat::Rtf)
                                       << medium << QSizeF(204, 56);
    }
    void sizeFromContent()
    {
        QFETCH(TileContent, content);
        QFETCH(TileSize, preset);
        QFETCH(QSizeF, size);
        QCOMPARE(contentTileSize(content, preset), size);
    }

    // A long text may be measured from its beginning only; the size must be the one measuring
    // all of it gives.
    void longTextsMeasureAsAWhole_data()
    {
        // Each row would go wrong in its own way if only a prefix were measured carelessly: a
        // prefix of blanks hides the lines after it, and trailing blanks or a word without break
        // points wrap differently from ordinary text.
        QTest::addColumn<QString>("text");
        QTest::newRow("many thousand lines") << lines(30000);
        QTest::newRow("blank beginning") << QString(6000, QLatin1Char(' ')) + lines(40);
        QTest::newRow("one short line, trailing blanks") << QStringLiteral("abc") + QString(6000, QLatin1Char(' '));
        QTest::newRow("one unbroken word") << QString(9000, QLatin1Char('w'));
        // The emoji takes two UTF-16 units, at indexes 4095 and 4096, so a prefix of 4096 units
        // would end between its halves.
        QTest::newRow("surrogate pair at the cut") << QString(4095, QLatin1Char('\n')) + QStringLiteral("\U0001F600x");
    }
    void longTextsMeasureAsAWhole()
    {
        QFETCH(QString, text);
        // 172 points is the medium width less the 32-point allowance. The expected height is then
        // rounded up and held between 56 and 141, as in the table above: a measured height of 70.2
        // gives 71 + 32 = 103.
        const double whole = measuredTextHeight(text, 204 - 32);
        const double expected = std::min(std::max(std::ceil(std::ceil(whole) + 32), 56.0), 141.0);
        QCOMPARE(contentTileSize(TileContent::plain(text), TileSize::medium), QSizeF(204, expected));
    }

    // Rich content is measured 16 points wider with a 16-point allowance; when its data does not
    // give a document with text, its plain rendering is measured instead.
    void richFallsBackToPlainText_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<RichFormat>("format");
        QTest::newRow("not RTF") << QByteArray("garbage") << RichFormat::Rtf;
        // This one is valid RTF but holds no text, so a successful decode alone is not enough to
        // use the document.
        QTest::newRow("empty document") << QByteArray("{\\rtf1 }") << RichFormat::Rtf;
        // The bytes would be readable as RTF; it is the declared format that decides how they are
        // read, and as RTFD they give no document.
        QTest::newRow("RTF labelled RTFD") << QByteArray("{\\rtf1 x}") << RichFormat::Rtfd;
    }
    void richFallsBackToPlainText()
    {
        QFETCH(QByteArray, data);
        QFETCH(RichFormat, format);
        // Four short lines: tall enough to leave the lower bound, short enough to stay in a cell.
        const QString text = lines(4);
        const double plainHeight = contentTileSize(TileContent::plain(text), TileSize::medium).height();
        // The rich tile is expected 16 lower, so the plain height must exceed 72; otherwise the
        // lower bound of 56 would hide the difference. In the same way, a plain height cut at 141
        // would no longer show the real text height.
        QVERIFY(plainHeight > 56 + 16);
        QVERIFY(plainHeight < 141);
        QCOMPARE(contentTileSize(TileContent::rich(data, text, format), TileSize::medium),
                 QSizeF(204, plainHeight - 16));
    }

    void richIsMeasuredWithItsOwnFormats()
    {
        // 48-point lines: far taller than the plain rendering in the measuring font.
        const TileContent big = TileContent::rich("{\\rtf1\\fs96 A\\par B}", QStringLiteral("A\nB"), RichFormat::Rtf);
        // RTF gives font sizes in half-points, so fs96 is 48 points. The second comparison uses
        // the same plain text with unreadable data and gets 56, which shows that the 141 comes
        // from the document's own formats.
        QCOMPARE(contentTileSize(big, TileSize::medium), QSizeF(204, 141));
        QCOMPARE(
            contentTileSize(TileContent::rich("garbage", QStringLiteral("A\nB"), RichFormat::Rtf), TileSize::medium),
            QSizeF(204, 56));
    }

    // Capture sizes a document on its thread; the tile made later gets the same size, and only
    // for the document and preset that were measured.
    void sizingAheadGivesTheSameSize()
    {
        const TileContent tall =
            TileContent::rich("{\\rtf1\\fs96 A\\par B\\par C}", QStringLiteral("A\nB\nC"), RichFormat::Rtf);
        const TileContent small = TileContent::rich("{\\rtf1 A}", QStringLiteral("A"), RichFormat::Rtf);
        // Indexed by int(preset), so the presets' values have to stay within 0 to 2. The array is
        // filled before measureContentAhead runs, so these reference sizes cannot come from its
        // result.
        QSizeF direct[3];
        for (const TileSize preset : allTileSizes)
            direct[int(preset)] = contentTileSize(tall, preset);
        measureContentAhead(tall, TileSize::small);
        // Just the small preset was measured ahead. The other presets must still get their own
        // sizes and not the one prepared for small.
        for (const TileSize preset : allTileSizes)
            QCOMPARE(contentTileSize(tall, preset), direct[int(preset)]);
        // The preset is the one measured ahead but the document is another, so a result looked up
        // by preset alone would fail here.
        QVERIFY(contentTileSize(small, TileSize::small) != direct[int(TileSize::small)]);
    }

    void filesSummary_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("summary");
        QTest::newRow("three names") << QStringList{QStringLiteral("/a/one.txt"), QStringLiteral("/b/two"),
                                                    QStringLiteral("three.png")}
                                     << QStringLiteral("one.txt\ntwo\nthree.png");
        // The last line gives the total, 5, and not the 2 names left out.
        QTest::newRow("five: three names and the count")
            << QStringList{QStringLiteral("/a/1"), QStringLiteral("/a/2"), QStringLiteral("/a/3"),
                           QStringLiteral("/a/4"), QStringLiteral("/a/5")}
            << QStringLiteral("1\n2\n3\n5 files");
        QTest::newRow("folder with a trailing slash")
            << QStringList{QStringLiteral("/home/u/Music/")} << QStringLiteral("Music");
        // Removing the trailing slash and taking the last part would leave nothing for the root,
        // so it is shown as it is.
        QTest::newRow("root") << QStringList{QStringLiteral("/")} << QStringLiteral("/");
        QTest::newRow("none") << QStringList{} << QString();
    }
    void filesSummary()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, summary);
        QCOMPARE(filesSummaryText(paths), summary);
    }

    void manyFilesAreTallerThanOne()
    {
        const QStringList five{QStringLiteral("/a/1"), QStringLiteral("/a/2"), QStringLiteral("/a/3"),
                               QStringLiteral("/a/4"), QStringLiteral("/a/5")};
        // The four-line summary plus the 32 and 30 allowances: within the cell, above one file.
        const QSizeF size = contentTileSize(TileContent::files(five, {}), TileSize::medium);
        QCOMPARE(size.width(), 204.0);
        QVERIFY2(size.height() > 86 && size.height() <= 141, qPrintable(QString::number(size.height())));
        // Fifteen paths also summarise to three names and a count, so the height depends on the
        // lines of the summary and not on the number of files.
        QCOMPARE(contentTileSize(TileContent::files(five + five + five, {}), TileSize::medium), size);
    }
};

// Measuring text needs fonts, and therefore the GUI application object this macro creates before
// running the tests. The moc output is included below because the Q_OBJECT class is defined in a
// source file.
QTEST_MAIN(TestContentSizing)
#include "test_content_sizing.moc"
