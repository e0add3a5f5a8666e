// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/recognition/TextRecognition.h"

#include "support/Images.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace tesserine;
using tesserine::test::encodedImage;

Q_DECLARE_METATYPE(QList<tesserine::RecognizedLine>)

namespace {

// A line box from its left edge and vertical midpoint, in normalised bottom-left coordinates.
QRectF box(double left, double middle, double width = 0.2, double height = 0.04)
{
    // The rectangle starts at its lower edge: box(0.1, 0.5) spans 0.48 to 0.52 upwards. As boxes
    // here share the default height, comparing edges or midpoints gives the same difference.
    return QRectF(left, middle - height / 2, width, height);
}

// The default confidence of 0.9 lies well above the 0.4 needed to be kept, so a row that leaves it
// out tests only order or trimming.
RecognizedLine line(const QString &text, double left, double middle, double confidence = 0.9)
{
    return RecognizedLine{box(left, middle), confidence, text};
}

QImage paper(QSize size, QColor color = Qt::white)
{
    // A new QImage holds uninitialised pixels, so the fill must come before any drawing or
    // reading.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QFont screenFont(int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // Size in pixels, not points, keeps the glyphs equally large whatever the screen's resolution.
    font.setPixelSize(pixels);
    return font;
}

// Text drawn at the given baselines, in black on white.
QByteArray textPng(QSize size, const QList<std::pair<QPoint, QString>> &texts, int pixels = 20)
{
    QImage image = paper(size);
    QPainter painter(&image);
    painter.setFont(screenFont(pixels));
    painter.setPen(Qt::black);
    for (const auto &[at, text] : texts)
        painter.drawText(at, text);
    // Painting has to be finished before the image is read for encoding.
    painter.end();
    return encodedImage(image);
}

// Something like a photograph: soft colour gradients under blotches and grain.
QByteArray photoPng()
{
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 480);
    sky.setColorAt(0, QColor(90, 140, 210));
    sky.setColorAt(0.6, QColor(200, 190, 160));
    sky.setColorAt(1, QColor(70, 90, 40));
    painter.fillRect(image.rect(), sky);
    // A fixed seed repeats the same number sequence on every run. Each draw uses up numbers, so
    // one added or removed here changes everything painted after it.
    QRandomGenerator random(7);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        // Radii run from 20 to 99, since bounded(80) excludes 80. The gradient fades to
        // transparent at the radius, so a blotch has no hard rim.
        QRadialGradient blotch(random.bounded(640), random.bounded(480), 20 + random.bounded(80));
        blotch.setColorAt(0, QColor::fromHsv(random.bounded(360), 80 + random.bounded(100), 80 + random.bounded(150)));
        blotch.setColorAt(1, Qt::transparent);
        painter.setBrush(blotch);
        painter.drawEllipse(blotch.center(), blotch.radius(), blotch.radius());
    }
    QPen twig(QColor(60, 50, 30), 2);
    // Short strokes, 1 to 4 pixels wide and up to 40 pixels long in each direction, give the
    // picture edges about the size of letter strokes, yet nothing to read.
    for (int i = 0; i < 300; ++i) {
        twig.setColor(QColor::fromHsv(random.bounded(360), random.bounded(255), random.bounded(255)));
        twig.setWidth(1 + random.bounded(4));
        painter.setPen(twig);
        const QPoint from(random.bounded(640), random.bounded(480));
        painter.drawLine(from, from + QPoint(random.bounded(-40, 40), random.bounded(-40, 40)));
    }
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        // The cast holds because Format_RGB32 stores each pixel as one 32-bit QRgb. The painter
        // was ended first, as the pixels are now written directly.
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The upper bound is exclusive, so the grain runs from -18 to 18. One value serves all
            // three channels, which varies brightness more than hue.
            const int grain = random.bounded(-18, 19);
            const QRgb c = row[x];
            // qRgb keeps only the low eight bits of a channel: unclamped, 250 + 18 = 268 would
            // wrap to 12, a dark speck in a bright area.
            row[x] = qRgb(std::clamp(qRed(c) + grain, 0, 255), std::clamp(qGreen(c) + grain, 0, 255),
                          std::clamp(qBlue(c) + grain, 0, 255));
        }
    }
    return encodedImage(image);
}

// The content is no real trained data. That is enough where only the file name counts, and it
// doubles as a broken file for the engine. A failed QVERIFY marks the test as failed but returns
// only from this helper.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("trained data");
}

} // namespace

class TestTextRecognition : public QObject {
    Q_OBJECT

    QString m_tessdata;
    // Tesseract codes joined by "+", as in "eng+deu". Empty means no usable data, which the engine
    // tests take as their cue to skip.
    QString m_languages;

    // A real engine over the installed English data; the test is skipped where there is none.
    QString recognize(const QByteArray &data)
    {
        // The flag is passed along with the call and stays false, so nothing cancels the run. Each
        // call makes its own recognizer, so no engine state carries over between tests.
        const std::atomic<bool> never{false};
        return makeTesseractRecognizer(m_tessdata, m_languages)->recognize(data, never);
    }

private slots:
    // Qt Test runs this before the first test function. The directory must be set first, since the
    // languages are looked up in it. English is asked for explicitly, so results do not follow the
    // locale of the machine.
    void initTestCase()
    {
        m_tessdata = tessdataDirectory();
        m_languages = recognitionLanguages(m_tessdata, {QStringLiteral("en")});
    }

    void readingOrderPutsHigherLinesFirstAndSameLinesLeftToRight_data()
    {
        QTest::addColumn<QRectF>("a");
        QTest::addColumn<QRectF>("b");
        QTest::addColumn<bool>("aFirst");
        QTest::newRow("a higher") << box(0.5, 0.8) << box(0.1, 0.6) << true;
        QTest::newRow("a lower") << box(0.1, 0.6) << box(0.5, 0.8) << false;
        // The midpoints differ by 0.016 and count as two lines, so the higher box wins although it
        // is further right. With the 0.014 row below, this pins the tolerance between those two
        // values.
        QTest::newRow("just beyond the tolerance") << box(0.5, 0.516) << box(0.1, 0.5) << true;
        QTest::newRow("same line, a left and higher by 0.01") << box(0.1, 0.51) << box(0.5, 0.5) << true;
        QTest::newRow("same line, a right and higher by 0.01") << box(0.5, 0.51) << box(0.1, 0.5) << false;
        QTest::newRow("same line, a left and lower by 0.014") << box(0.1, 0.5) << box(0.5, 0.514) << true;
        // A box must not come before itself: sorting needs a strict order, and true in both
        // directions would break it.
        QTest::newRow("same box") << box(0.1, 0.5) << box(0.1, 0.5) << false;
    }
    void readingOrderPutsHigherLinesFirstAndSameLinesLeftToRight()
    {
        QFETCH(QRectF, a);
        QFETCH(QRectF, b);
        QFETCH(bool, aFirst);
        QCOMPARE(readingOrder(a, b), aFirst);
    }

    void linesAreOrderedFilteredTrimmedAndJoined_data()
    {
        QTest::addColumn<QList<RecognizedLine>>("lines");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QList<RecognizedLine>{} << QString();
        QTest::newRow("lower line given first")
            << QList<RecognizedLine>{line(QStringLiteral("second"), 0.1, 0.3), line(QStringLiteral("first"), 0.1, 0.7)}
            << QStringLiteral("first\nsecond");
        // Boxes on the same line are sorted left to right but still joined by a line break, not a
        // space.
        QTest::newRow("words on one line, right one higher by 0.01")
            << QList<RecognizedLine>{line(QStringLiteral("right"), 0.6, 0.51), line(QStringLiteral("left"), 0.1, 0.5)}
            << QStringLiteral("left\nright");
        // The limit is inclusive: exactly 0.4 is kept.
        QTest::newRow("0.39 left out, 0.4 kept")
            << QList<RecognizedLine>{line(QStringLiteral("unsure"), 0.1, 0.8, 0.39),
                                     line(QStringLiteral("sure enough"), 0.1, 0.5, 0.4)}
            << QStringLiteral("sure enough");
        // Text that is empty after trimming adds no line break either, so the two remaining lines
        // are adjacent.
        QTest::newRow("trimmed, blank lines dropped")
            << QList<RecognizedLine>{line(QStringLiteral("  padded words \n"), 0.1, 0.8),
                                     line(QStringLiteral(" \n\t"), 0.1, 0.6), line(QString(), 0.1, 0.5),
                                     line(QStringLiteral("last\n"), 0.1, 0.2)}
            << QStringLiteral("padded words\nlast");
        QTest::newRow("nothing confident")
            << QList<RecognizedLine>{line(QStringLiteral("noise"), 0.1, 0.5, 0.1)} << QString();
    }
    void linesAreOrderedFilteredTrimmedAndJoined()
    {
        QFETCH(QList<RecognizedLine>, lines);
        QFETCH(QString, text);
        QCOMPARE(recognizedLinesText(lines), text);
    }

    void languagesAreEnglishAndTheInstalledUiLanguages_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<QString>("languages");
        const QStringList common = {QStringLiteral("eng"), QStringLiteral("deu"), QStringLiteral("osd")};
        // de-DE and de both lead to deu, which may appear only once. The installed osd is not
        // picked, as no UI language asks for it.
        QTest::newRow("German user") << common << QStringList{QStringLiteral("de-DE"), QStringLiteral("de")}
                                     << QStringLiteral("eng+deu");
        QTest::newRow("English user") << common << QStringList{QStringLiteral("en-GB"), QStringLiteral("en")}
                                      << QStringLiteral("eng");
        QTest::newRow("French not installed")
            << common << QStringList{QStringLiteral("fr-FR")} << QStringLiteral("eng");
        QTest::newRow("C locale") << common << QStringList{QStringLiteral("C")} << QStringLiteral("eng");
        // English is added only when installed; otherwise the UI language stands alone.
        QTest::newRow("no English data") << QStringList{QStringLiteral("deu")} << QStringList{QStringLiteral("de")}
                                         << QStringLiteral("deu");
        QTest::newRow("no trained data") << QStringList{} << QStringList{QStringLiteral("de")} << QString();
        // The script decides between chi_tra and chi_sim: zh-Hant takes the traditional data and
        // leaves the simplified out, though both are installed.
        QTest::newRow("scripts and names Tesseract spells its own way")
            << QStringList{QStringLiteral("eng"), QStringLiteral("chi_tra"), QStringLiteral("chi_sim"),
                           QStringLiteral("nor"), QStringLiteral("srp_latn")}
            << QStringList{QStringLiteral("zh-Hant-TW"), QStringLiteral("nb-NO"), QStringLiteral("sr-Latn-RS")}
            << QStringLiteral("eng+chi_tra+nor+srp_latn");
    }
    void languagesAreEnglishAndTheInstalledUiLanguages()
    {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, uiLanguages);
        QFETCH(QString, languages);
        // Every row gets a fresh folder, so files of an earlier row cannot count as installed.
        QTemporaryDir dir;
        for (const QString &code : installed)
            touch(dir.filePath(code + QStringLiteral(".traineddata")));
        QCOMPARE(recognitionLanguages(dir.path(), uiLanguages), languages);
    }

    void trainedDataIsFoundThroughThePrefixFirst()
    {
        const QByteArray saved = qgetenv("TESSDATA_PREFIX");
        // The guard also runs when a QCOMPARE fails and returns early, so later tests do not
        // inherit a prefix to a deleted folder.
        const auto restore = qScopeGuard([&] { qputenv("TESSDATA_PREFIX", saved); });
        const bool debianHasData = !QDir(QStringLiteral("/usr/share/tesseract-ocr/5/tessdata"))
                                        .entryList({QStringLiteral("*.traineddata")}, QDir::Files)
                                        .isEmpty();
        // The expected fallback depends on the machine, so the test holds with or without the
        // Debian package.
        const QString fallback = debianHasData ? QStringLiteral("/usr/share/tesseract-ocr/5/tessdata") : QString();

        QTemporaryDir folder;
        touch(folder.filePath(QStringLiteral("eng.traineddata")));
        qputenv("TESSDATA_PREFIX", QFile::encodeName(folder.path()));
        QCOMPARE(tessdataDirectory(), folder.path());

        // The prefix may also name the parent of a tessdata folder. The trailing slash must not
        // show up doubled in the result.
        QTemporaryDir parent;
        QVERIFY(QDir(parent.path()).mkdir(QStringLiteral("tessdata")));
        touch(parent.filePath(QStringLiteral("tessdata/eng.traineddata")));
        qputenv("TESSDATA_PREFIX", QFile::encodeName(parent.path() + QStringLiteral("/")));
        QCOMPARE(tessdataDirectory(), parent.filePath(QStringLiteral("tessdata")));

        // A prefix without trained data is passed over rather than returned.
        QTemporaryDir empty;
        qputenv("TESSDATA_PREFIX", QFile::encodeName(empty.path()));
        QCOMPARE(tessdataDirectory(), fallback);
    }

    void imagesArePreparedAsTesseractReadsThem()
    {
        // Transparency is flattened onto white, not onto the black of its colour values.
        QImage clear(40, 20, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        // The temporary painter is destroyed at the end of the statement, so painting is finished
        // before the image is used. Columns 0 to 9 become black; the checks read column 5 inside
        // them and column 30 outside.
        QPainter(&clear).fillRect(0, 0, 10, 20, Qt::black);
        QImage prepared = recognitionImage(clear, 1);
        QCOMPARE(prepared.format(), QImage::Format_Grayscale8);
        QCOMPARE(qGray(prepared.pixel(30, 10)), 255);
        QCOMPARE(qGray(prepared.pixel(5, 10)), 0);

        // A dark theme is turned into dark text on light.
        QImage dark = paper(QSize(40, 20), QColor(30, 30, 30));
        QPainter(&dark).fillRect(0, 0, 10, 20, Qt::white);
        prepared = recognitionImage(dark, 1);
        // Inverted, the background of 30 becomes 255 - 30 = 225 and the white bar becomes 0.
        QCOMPARE(qGray(prepared.pixel(30, 10)), 225);
        QCOMPARE(qGray(prepared.pixel(5, 10)), 0);

        // Colour stays, enlarged by the factor.
        QImage coloured = paper(QSize(40, 20), QColor(250, 240, 200));
        prepared = recognitionImage(coloured, 2);
        QCOMPARE(prepared.format(), QImage::Format_RGB888);
        QCOMPARE(prepared.size(), QSize(80, 40));
        // The centre of the enlarged image, far from any edge, so scaling cannot blend in other
        // colours.
        QCOMPARE(prepared.pixelColor(40, 20), QColor(250, 240, 200));

        // Small images are doubled, those from 1920 x 1080 to 3840 x 2160 keep their size, and
        // 7680 x 4320 is halved to 3840 x 2160.
        QCOMPARE(recognitionScale(QSize(1000, 1000)), 2.0);
        QCOMPARE(recognitionScale(QSize(1920, 1080)), 1.0);
        QCOMPARE(recognitionScale(QSize(3840, 2160)), 1.0);
        QCOMPARE(recognitionImage(paper(QSize(7680, 4320)), recognitionScale(QSize(7680, 4320))).size(),
                 QSize(3840, 2160));
    }

    void twoLinesComeUpperFirst()
    {
        if (m_languages.isEmpty())
            QSKIP("no English trained data installed");
        // Painter coordinates grow downwards, so the baseline at 50 is the upper line, unlike the
        // bottom-left coordinates of the line boxes.
        const QByteArray image = textPng(QSize(480, 160), {{QPoint(24, 50), QStringLiteral("Meeting at noon")},
                                                           {QPoint(24, 110), QStringLiteral("Bring the report")}});
        QCOMPARE(recognize(image), QStringLiteral("Meeting at noon\nBring the report"));
    }

    // Two columns, the right one drawn higher by 1 % of the image height: Tesseract reads every
    // label as a line of its own, and each row still comes left to right, not right column first.
    void rowsOfTwoColumnsComeLeftToRight()
    {
        if (m_languages.isEmpty())
            QSKIP("no English trained data installed");
        // No descenders, so that every box has the same height and the midpoints differ by 0.01.
        const QStringList left = {QStringLiteral("Invoice number"), QStringLiteral("Paid in March"),
                                  QStringLiteral("Customer name"),  QStringLiteral("Street address"),
                                  QStringLiteral("Postal code"),    QStringLiteral("Phone number"),
                                  QStringLiteral("Order total")};
        const QStringList right = {QStringLiteral("Total amount"),   QStringLiteral("Open balance"),
                                   QStringLiteral("Account holder"), QStringLiteral("Batch number"),
                                   QStringLiteral("Local tax"),      QStringLiteral("Refund status"),
                                   QStringLiteral("Bank details")};
        QList<std::pair<QPoint, QString>> texts;
        QStringList expected;
        // The right baseline is 4 of 400 pixels higher, a difference of 0.01 that stays within the
        // same-line tolerance. Rows are 45 pixels or 0.1125 apart, far beyond it. Changing the
        // image height or the offsets shifts both ratios.
        for (int i = 0; i < left.size(); ++i) {
            texts.append({QPoint(24, 60 + 45 * i), left.at(i)});
            texts.append({QPoint(600, 56 + 45 * i), right.at(i)});
            expected << left.at(i) << right.at(i);
        }
        QCOMPARE(recognize(textPng(QSize(900, 400), texts)), expected.join(QLatin1Char('\n')));
    }

    void nothingUsableGivesEmptyText_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("photograph") << photoPng();
        QTest::newRow("blank page") << encodedImage(paper(QSize(300, 200)));
        // Starts with the PNG signature, so the data looks like an image until it is decoded.
        QTest::newRow("unreadable bytes") << QByteArrayLiteral("\x89PNG\r\n\x1a\n not really an image");
        QTest::newRow("no bytes") << QByteArray();
    }
    void nothingUsableGivesEmptyText()
    {
        QFETCH(QByteArray, data);
        if (m_languages.isEmpty())
            QSKIP("no English trained data installed");
        QCOMPARE(recognize(data), QString());
    }

    void missingOrBrokenTrainedDataGivesEmptyText()
    {
        const QByteArray image = textPng(QSize(400, 100), {{QPoint(24, 60), QStringLiteral("Readable words")}});
        const std::atomic<bool> never{false};
        QTemporaryDir empty;
        // An empty folder yields an empty language string, so the recognizer is made with nothing
        // to load. No installed data is needed here, hence no skip.
        QCOMPARE(makeTesseractRecognizer(empty.path(), recognitionLanguages(empty.path(), {}))->recognize(image, never),
                 QString());
        QTemporaryDir broken;
        touch(broken.filePath(QStringLiteral("eng.traineddata")));
        auto engine = makeTesseractRecognizer(broken.path(), QStringLiteral("eng"));
        QCOMPARE(engine->recognize(image, never), QString());
        // The second call uses the same engine on purpose: after a failed load it must again
        // return empty text.
        QCOMPARE(engine->recognize(image, never), QString());
    }

    void cancellingGivesEmptyText()
    {
        if (m_languages.isEmpty())
            QSKIP("no English trained data installed");
        // Set before the call, so this covers cancelling ahead of the work, not midway. The image
        // is readable, so that only the flag accounts for the empty result.
        const std::atomic<bool> cancelled{true};
        const QByteArray image = textPng(QSize(400, 100), {{QPoint(24, 60), QStringLiteral("Readable words")}});
        QCOMPARE(makeTesseractRecognizer(m_tessdata, m_languages)->recognize(image, cancelled), QString());
    }
};

// Drawing text with QFont needs a GUI application object, which QTEST_MAIN creates and the guiless
// variant does not.
QTEST_MAIN(TestTextRecognition)
#include "test_text_recognition.moc"
