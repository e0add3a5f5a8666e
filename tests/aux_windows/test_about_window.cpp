// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "aux_windows/AboutContent.h"
#include "aux_windows/AboutWindow.h"
#include "aux_windows/AuxWindows.h"
#include "aux_windows/CommandClosableWindow.h"
#include "aux_windows/LicenseAgreementWindow.h"
#include "platform/Localization.h"
#include "platform/ProductLink.h"
#include "platform/richtext/RichText.h"
#include "support/TestEnvironment.h"
#include "support/UrlCatcher.h"
#include "updates/ApplicationInfo.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QtQml/qqmlextensionplugin.h>

// Checks the about and licence windows from their texts and icon up to the finished QML views. The
// content functions are called directly first; after that the controllers build their windows on a
// fresh QQmlEngine for each test, and the items are found by object name and read through their
// properties. Links are followed through a catcher that stands in for the browser and is emptied
// before each test. The last test makes a view that cannot load and checks what is left behind.
Q_IMPORT_QML_PLUGIN(Tesserine_AuxWindowsPlugin)

using namespace tesserine;
using namespace tesserine::test;

namespace {

// One solid colour throughout, so a single pixel is enough to tell which pixmap an image came
// from.
QPixmap filled(QSize size, QColor color)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return pixmap;
}

QString collapsed(QString text)
{
    // Each run of spaces and line breaks becomes one space and the ends are cut, so "a\n  b "
    // gives "a b" and texts wrapped differently still compare equal.
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

// Every fragment of the document and whether any carries a colour of its own.
bool hasOwnColour(const QTextDocument &document)
{
    // Only the foreground set on a text fragment counts; a colour that the view supplies itself is
    // not part of the document.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush))
                return true;
        }
    }
    return false;
}

QQuickItem *item(QWindow *window, const char *name)
{
    // The search goes through all descendants. A missing window or item aborts the whole program
    // through qFatal, so callers can use the result without checking it.
    QQuickItem *found = window ? window->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        qFatal("no item %s in the window", name);
    return found;
}

QColor secondaryOf(const QPalette &palette)
{
    // The window text colour at 62 percent opacity; the credits item has to arrive at exactly this
    // value, alpha included.
    QColor color = palette.color(QPalette::Active, QPalette::WindowText);
    color.setAlphaF(0.62f);
    return color;
}

} // namespace

class TestAboutWindow : public QObject {
    Q_OBJECT

    UrlCatcher m_catcher;

private slots:
    void initTestCase()
    {
        // Has to run before the data functions, which already look up translated texts with
        // qtTrId() for their expected values.
        installTranslations(*QCoreApplication::instance());
        // From here QDesktopServices::openUrl() calls the catcher's open slot for https links, and
        // no browser starts.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_catcher, "open");
    }
    // The handler is a member of this object, so it must be unregistered before the object goes.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    // Runs before every data row as well, so no row sees the links opened by an earlier one.
    void init() { m_catcher.opened.clear(); }

    void theIconIsTheWidestRepresentation_data()
    {
        // "chosen" is an index into "sizes", and -1 stands for no representation at all.
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("chosen");
        QTest::newRow("largest in the middle") << QList<QSize>{{16, 16}, {256, 256}, {32, 32}} << 256 << 1;
        // The second and third are both 128 wide. The earlier one, index 1, has to win although
        // the third is taller.
        QTest::newRow("equal widths keep the first") << QList<QSize>{{48, 48}, {128, 64}, {128, 128}} << 128 << 1;
        QTest::newRow("one size") << QList<QSize>{{64, 64}} << 64 << 0;
        // An icon without pixmaps gives an image of width 0.
        QTest::newRow("none") << QList<QSize>{} << 0 << -1;
    }
    void theIconIsTheWidestRepresentation()
    {
        QFETCH(QList<QSize>, sizes);
        QFETCH(int, width);
        QFETCH(int, chosen);
        // Each representation in a colour of its own, so the image tells which was taken.
        const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
        QIcon icon;
        // Sizes and colours are paired by index, so a row can have at most three sizes.
        for (int i = 0; i < sizes.size(); ++i)
            icon.addPixmap(filled(sizes[i], colours[i]));
        const QImage image = aboutIcon(icon);
        QCOMPARE(image.width(), width);
        // An empty image has no pixel to read, so the colour is checked only when something was
        // chosen.
        if (chosen >= 0)
            QCOMPARE(image.pixelColor(width / 2, image.height() / 2), colours[chosen]);
    }

    void aScalableIconIsDrawnLarge()
    {
        const QImage image =
            aboutIcon(QIcon(QStringLiteral(TESSERINE_SOURCE_DIR "/resources/app.tesserine.Tesserine.svg")));
        // An SVG can be drawn at any size, so the expected size is set by aboutIcon() and not by a
        // stored pixmap.
        QCOMPARE(image.size(), QSize(256, 256));
    }

    void theShippedTextsNameWhatTesserineUses()
    {
        const std::unique_ptr<QTextDocument> credits = aboutCreditsText();
        const QString text = credits->toPlainText();
        for (const char *name : {"Qt 6", "LGPL-3.0", "Tesseract", "Leptonica", "BSD-2-Clause", "simdjson", "Apache-2.0",
                                 "MIT", "GLib", "libxcb", "Material Design icons font", "DejaVu"})
            QVERIFY2(text.contains(QString::fromLatin1(name)), name);
        // Finding the fallback sentence here would mean that the shipped credits were not loaded.
        QVERIFY(!text.contains(qtTrId("about.credits.unavailable")));

        // The licence window carries Tesserine's own licence word for word, then the notices.
        QFile license(QStringLiteral(TESSERINE_SOURCE_DIR "/LICENSE"));
        QVERIFY(license.open(QIODevice::ReadOnly));
        // The licence file and the rich text break their lines in different places, so both sides
        // are collapsed before they are compared.
        const QString agreement = collapsed(licenseAgreementText()->toPlainText());
        QVERIFY(agreement.startsWith(collapsed(QString::fromUtf8(license.readAll()))));
        for (const char *name : {"Third-party notices", "Qt 6", "Tesseract", "Leptonica", "simdjson", "GLib", "libxcb",
                                 "Material Design icons font", "DejaVu"})
            QVERIFY2(agreement.contains(QString::fromLatin1(name)), name);
    }

    void textsFallBackAndLoseTheirColours_data()
    {
        QTest::addColumn<bool>("credits");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        // 0 marks a row in which the file loads; any other value is the font size, in pixels, that
        // the fallback text must have.
        QTest::addColumn<int>("fallbackPixelSize");
        const QString missing = testDataPath(QStringLiteral("about/missing.rtf"));
        const QString notRtf = testDataPath(QStringLiteral("about/not-rtf.txt"));
        const QString coloured = testDataPath(QStringLiteral("about/coloured.rtf"));
        const QString unavailable = qtTrId("about.credits.unavailable");
        // A file that is there but is not RTF must end in the same fallback as a missing one.
        QTest::newRow("credits missing") << true << missing << unavailable << 14;
        QTest::newRow("credits not RTF") << true << notRtf << unavailable << 14;
        QTest::newRow("credits with colours") << true << coloured << "Red and bold blue\nplain" << 0;
        // The licence has its own fallback, the constant licenseAgreementFallback at 13 pixels,
        // where the credits use a translated sentence at 14.
        QTest::newRow("licence missing") << false << missing << licenseAgreementFallback << 13;
        QTest::newRow("licence not RTF") << false << notRtf << licenseAgreementFallback << 13;
        QTest::newRow("licence with colours") << false << coloured << "Red and bold blue\nplain" << 0;
    }
    void textsFallBackAndLoseTheirColours()
    {
        QFETCH(bool, credits);
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(int, fallbackPixelSize);
        // Both functions are held to the same rules, so one test body serves them and the flag
        // picks which is called.
        const std::unique_ptr<QTextDocument> document = credits ? aboutCreditsText(path) : licenseAgreementText(path);
        QCOMPARE(plainRendering(*document), text);
        QVERIFY(!hasOwnColour(*document));
        QTextCursor cursor(document.get());
        // A cursor reports the format of the character before it, so position 1 reads the first
        // character.
        cursor.setPosition(1);
        if (fallbackPixelSize) {
            // The fallback's size is set in pixels while the RTF's is in points, and a QFont holds
            // only one of the two, so each branch asks for a different one.
            QCOMPARE(cursor.charFormat().font().pixelSize(), fallbackPixelSize);
        } else {
            // The document's own fonts and sizes stay.
            QCOMPARE(cursor.charFormat().fontPointSize(), 14.0);
            // In "Red and bold blue" the word starts at index 8, so position 9 reads the format of
            // its "b".
            cursor.setPosition(document->toPlainText().indexOf(QStringLiteral("bold")) + 1);
            QVERIFY(cursor.charFormat().fontWeight() >= QFont::Bold);
        }
        // Nor does the text the view shows bring one back.
        QVERIFY(!richTextForView(*document).contains(QStringLiteral("color:")));
    }

    void theAboutWindowShowsTheApplication_data()
    {
        QTest::addColumn<bool>("withIcon");
        QTest::newRow("with an icon") << true;
        QTest::newRow("without an icon") << false;
    }
    void theAboutWindowShowsTheApplication()
    {
        QFETCH(bool, withIcon);
        QQmlEngine engine;
        // Without an icon set here the sources keep their defaults, and the icon item is then
        // expected to be hidden, not drawn empty.
        AboutSources sources;
        if (withIcon)
            sources.icon = QIcon(filled(QSize(256, 256), Qt::red));
        AboutWindow about(engine, sources);
        about.showAboutWindow();
        CommandClosableWindow *window = about.window();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->title(), qtTrId("about.title"));
        QCOMPARE(window->size(), QSize(500, 600));
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(item(window, "icon")->isVisible(), withIcon);
        QQuickItem *name = item(window, "name");
        QCOMPARE(name->property("text").toString(), appDisplayName());
        QCOMPARE(name->property("font").value<QFont>().pixelSize(), 28);
        QCOMPARE(name->property("font").value<QFont>().weight(), QFont::DemiBold);
        // The version text is a translated pattern whose two places take the short version and
        // then the build number.
        QCOMPARE(item(window, "version")->property("text").toString(),
                 qtTrId("about.version").arg(appShortVersion(), appBuildNumber()));
        QCOMPARE(item(window, "copyright")->property("text").toString(), appCopyright());
        QVERIFY(item(window, "credits")->property("text").toString().contains(QStringLiteral("Leptonica")));
        // Long credits scroll inside at most 200 pixels, so they cannot push the other items out
        // of the fixed window.
        QVERIFY(item(window, "creditsScroll")->height() <= 200);

        // The signal is emitted directly on each item, so the test depends on neither the layout
        // nor a real pointer.
        for (const char *link : {"websiteLink", "privacyLink", "supportLink"})
            QMetaObject::invokeMethod(item(window, link), "clicked");
        const ProductLinkConfiguration &links = ProductLinkConfiguration::current();
        // Compares order as well as content: one link for each click, in the order website,
        // privacy, support.
        QCOMPARE(m_catcher.opened, (QList<QUrl>{QUrl(links.website), QUrl(links.privacy), QUrl(links.support)}));
    }

    void withoutItsCreditsTheAboutWindowSaysSo()
    {
        QQmlEngine engine;
        AboutSources sources;
        sources.creditsPath = testDataPath(QStringLiteral("about/missing.rtf"));
        AboutWindow about(engine, sources);
        about.showAboutWindow();
        QVERIFY(about.window());
        const QString shown = item(about.window(), "credits")->property("text").toString();
        // The view may wrap the sentence in markup, so it is searched for and not compared whole.
        QVERIFY(shown.contains(qtTrId("about.credits.unavailable")));
    }

    // The credits take the palette's secondary text colour, and keep taking it when the palette
    // changes, as when the desktop switches to dark.
    void theCreditsFollowThePalette()
    {
        // The palette belongs to the whole application, so it is kept here and put back at the end
        // for the tests that follow.
        const QPalette original = QGuiApplication::palette();
        QQmlEngine engine;
        AboutWindow about(engine);
        about.showAboutWindow();
        QQuickItem *credits = item(about.window(), "credits");
        QCOMPARE(credits->property("color").value<QColor>(), secondaryOf(original));

        QPalette dark = original;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
        QGuiApplication::setPalette(dark);
        // The change may reach the QML binding only after events have been handled, so the
        // comparison is retried for a while.
        QTRY_COMPARE(credits->property("color").value<QColor>(), secondaryOf(dark));
        QGuiApplication::setPalette(original);
    }

    void eachWindowIsMadeOnceAndKeepsItsPlace_data()
    {
        QTest::addColumn<bool>("about");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("title");
        QTest::newRow("about") << true << QSize(500, 600) << qtTrId("about.title");
        QTest::newRow("licence") << false << QSize(560, 640) << qtTrId("help.license");
    }
    void eachWindowIsMadeOnceAndKeepsItsPlace()
    {
        QFETCH(bool, about);
        QFETCH(QSize, size);
        QFETCH(QString, title);
        QQmlEngine engine;
        AboutWindow aboutWindow(engine);
        LicenseAgreementWindow licenseWindow(engine);
        // Shows the window that the row is about and returns its current pointer, so that later
        // calls can be compared with the first.
        const auto show = [&] {
            if (about)
                aboutWindow.showAboutWindow();
            else
                licenseWindow.showLicenseAgreementWindow();
            return about ? aboutWindow.window() : licenseWindow.window();
        };
        CommandClosableWindow *first = show();
        QVERIFY(first);
        QVERIFY(QTest::qWaitForWindowExposed(first));
        QCOMPARE(first->size(), size);
        QCOMPARE(first->title(), title);
        // A place chosen by the test, so that finding it again later shows the window was neither
        // rebuilt nor placed afresh.
        first->setPosition(40, 30);

        // Closing only puts it away; choosing the item again brings back the same window.
        QTest::keyClick(first, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        // With Shift held the shortcut must not close; the plain Ctrl+W below must.
        QVERIFY(first->isVisible());
        QTest::keyClick(first, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!first->isVisible());
        CommandClosableWindow *second = show();
        // The same pointer, so closing did not destroy the window and the controller did not make
        // another.
        QCOMPARE(second, first);
        QVERIFY(second->isVisible());
        QCOMPARE(second->position(), QPoint(40, 30));
        // Asking once more while the window is already visible must not add a second one.
        show();
        int windows = 0;
        for (QWindow *window : QGuiApplication::topLevelWindows())
            windows += qobject_cast<CommandClosableWindow *>(window) ? 1 : 0;
        // Two controllers exist but only one was asked to show, so a count of 1 also shows that a
        // controller makes its window no earlier than needed.
        QCOMPARE(windows, 1);
    }

    void theLicenceWindowShowsTheAgreementOrItsFallback_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        // One phrase of the licence is enough here, as the full wording is compared in an earlier
        // test.
        QTest::newRow("shipped") << licenseAgreementResource << "Permission is hereby granted";
        QTest::newRow("missing") << testDataPath(QStringLiteral("about/missing.rtf")) << licenseAgreementFallback;
    }
    void theLicenceWindowShowsTheAgreementOrItsFallback()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QQmlEngine engine;
        LicenseAgreementWindow license(engine, path);
        license.showLicenseAgreementWindow();
        QVERIFY(license.window());
        QQuickItem *text = item(license.window(), "licenseText");
        QVERIFY(text->property("text").toString().contains(shown));
        // The agreement uses the palette's Text role at full strength, unlike the credits with
        // their faded WindowText.
        QCOMPARE(text->property("color").value<QColor>(), QGuiApplication::palette().color(QPalette::Text));
    }

    // A view that cannot be made (a missing file, one that does not compile) gives no window and
    // takes its controller along, instead of bringing the application down.
    void aViewThatCannotBeMadeGivesNoWindow_data()
    {
        QTest::addColumn<QByteArray>("source");
        // An empty source means that the file is never written, so the URL points to nothing.
        QTest::newRow("missing file") << QByteArray();
        // "x:" has no value, which is a syntax error in QML.
        QTest::newRow("does not compile")
            << QByteArray("import QtQuick\nItem { required property QtObject controller; x: }\n");
    }
    void aViewThatCannotBeMadeGivesNoWindow()
    {
        QFETCH(QByteArray, source);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("View.qml"));
        if (!source.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(source) == source.size());
        }
        QQmlEngine engine;
        // It has no parent, so makeAuxiliaryWindow() is what must delete it on failure; the
        // QPointer turns null when that happens.
        QPointer<QObject> controller = new QObject;
        // Also a check: QtTest fails the test if no warning matching this pattern arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("window view")));
        QCOMPARE(
            makeAuxiliaryWindow(engine, QUrl::fromLocalFile(path), controller, QSize(100, 100), QStringLiteral("t")),
            nullptr);
        QVERIFY(!controller);
    }
};

QTEST_MAIN(TestAboutWindow)
#include "test_about_window.moc"
