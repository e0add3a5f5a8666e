// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "aux_windows/AboutWindow.h"
#include "aux_windows/CommandClosableWindow.h"
#include "aux_windows/LicenseAgreementWindow.h"
#include "platform/Localization.h"
#include "platform/ProductLink.h"
#include "support/UrlCatcher.h"
#include "updates/ApplicationInfo.h"
#include "updates/window/VersionCheckWindows.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScopeGuard>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Tests the update window inside the process: feeds built in code go to VersionCheckWindows, QML
// items are looked up by object name, and clicks, keys, sizes and colours are checked on them.
// init() and cleanup() give each test function and data row its own engine and windows object,
// while the https handler stays installed for the whole run. One test also opens the About and
// licence windows on the same engine. The macro links in the static QML plugin that the engine
// needs to find the window's module.
Q_IMPORT_QML_PLUGIN(Tesserine_UpdateWindowPlugin)

using namespace tesserine;
using namespace tesserine::test;

namespace {

// The version runs through title and download address, so feed("9.2") is titled "Tesserine 9.2"
// and its address ends in 9.2. Tests that need a part missing clear it on their own copy.
VersionFeed feed(const QString &version = QStringLiteral("9.1"))
{
    VersionFeed feed;
    feed.latestVersion = version;
    feed.title = QStringLiteral("Tesserine ") + version;
    feed.info = QStringLiteral("Faster board.");
    feed.downloadURL = QUrl(QStringLiteral("https://tesserine.app/get/") + version);
    feed.offer = VersionCheckOffer{QStringLiteral("Rate us"), QStringLiteral("Rate"),
                                   QUrl(QStringLiteral("https://tesserine.app/rate"))};
    return feed;
}

// Searches the window's children recursively by object name. A missing item, or a null window,
// ends the whole program through qFatal(), so callers may use the result without checking it.
QQuickItem *item(CommandClosableWindow *window, const char *name)
{
    QQuickItem *found = window ? window->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        qFatal("no item %s in the update window", name);
    return found;
}

// A failed check returns from this helper only, so the calling test goes on without a click having
// been made.
void click(CommandClosableWindow *window, QQuickItem *target)
{
    QVERIFY(target && target->isVisible());
    // In a Qt Quick window scene coordinates are window coordinates, which is what mouseClick()
    // expects.
    const QPointF center = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, center.toPoint());
}

// A desktop palette far from Fusion's own, dark or light, every role set.
QPalette desktopPalette(bool dark)
{
    QPalette palette;
    // With dark set, the Window level 236 becomes (19, 19, 14) and the WindowText level 20 becomes
    // (235, 235, 230), so background and text trade places.
    const auto gray = [dark](int light) {
        return dark ? QColor(255 - light, 255 - light, 250 - light) : QColor(light, light, light);
    };
    // setColor() without a group sets the active, inactive and disabled colours alike, so a
    // control's state does not alter the expected colour.
    palette.setColor(QPalette::Window, gray(236));
    palette.setColor(QPalette::WindowText, gray(20));
    palette.setColor(QPalette::Base, gray(250));
    palette.setColor(QPalette::AlternateBase, gray(240));
    palette.setColor(QPalette::Text, gray(10));
    palette.setColor(QPalette::Button, gray(228));
    palette.setColor(QPalette::ButtonText, gray(15));
    palette.setColor(QPalette::Light, gray(255));
    palette.setColor(QPalette::Midlight, gray(242));
    palette.setColor(QPalette::Mid, gray(180));
    palette.setColor(QPalette::Dark, gray(120));
    palette.setColor(QPalette::Shadow, gray(40));
    // The one role with a real hue, and a different one for dark and light, so a change of palette
    // shows here too.
    palette.setColor(QPalette::Highlight, dark ? QColor(61, 174, 233) : QColor(20, 90, 200));
    palette.setColor(QPalette::HighlightedText, gray(252));
    palette.setColor(QPalette::PlaceholderText, gray(140));
    return palette;
}

QColor paletteColor(QQuickItem *control, const char *role)
{
    // Reads the palette of a QML control through its properties, as there is no C++ type to call.
    // Without a palette object the result is an invalid colour, and the comparison fails instead
    // of the program crashing.
    const QObject *palette = control->property("palette").value<QObject *>();
    return palette ? palette->property(role).value<QColor>() : QColor();
}

} // namespace

class TestUpdateWindow : public QObject {
    Q_OBJECT

    UrlCatcher m_catcher;
    std::unique_ptr<QQmlEngine> m_engine;
    // Declared after the engine, so it is destroyed first, the same order that cleanup() follows.
    std::unique_ptr<VersionCheckWindows> m_windows;

    // The result of the wait is dropped, so the window comes back even if it never became active.
    // A test that depends on the focus has to check isActive() itself, as keys() does.
    CommandClosableWindow *showActive(const VersionFeed &shown)
    {
        m_windows->showUpdateWindow(shown);
        CommandClosableWindow *window = m_windows->updateWindow();
        if (window)
            (void)QTest::qWaitForWindowActive(window);
        return window;
    }

private slots:
    void initTestCase()
    {
        // Without installed translations qtTrId() returns the bare id, and comparisons with
        // translated text would prove little.
        installTranslations(*QCoreApplication::instance());
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_catcher, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    // Runs before each data row as well, so neither an open window nor a caught address carries
    // over.
    void init()
    {
        m_catcher.opened.clear();
        m_engine = std::make_unique<QQmlEngine>();
        m_windows = std::make_unique<VersionCheckWindows>(*m_engine);
    }
    void cleanup()
    {
        // The windows object was built on a reference to the engine, so it goes first.
        m_windows.reset();
        m_engine.reset();
    }

    void showsTheFeed()
    {
        CommandClosableWindow *window = showActive(feed());
        QVERIFY(window && window->isVisible());
        // The frame shows no title; the feed's title is an item inside the window.
        QCOMPARE(window->title(), QString());
        QCOMPARE(item(window, "title")->property("text").toString(), QStringLiteral("Tesserine 9.1"));
        // Built from the same translation as the window's own line, so a new wording does not
        // break the test. The offered version comes first, the running one second.
        QCOMPARE(item(window, "versionLine")->property("text").toString(),
                 qtTrId("updates.window.versionLine").arg(QStringLiteral("9.1"), appShortVersion()));
        QVERIFY(item(window, "info")->isVisible());
        QVERIFY(item(window, "offerBox")->isVisible());
        QCOMPARE(item(window, "offerButton")->property("text").toString(), QStringLiteral("Rate"));
    }

    void laterWindowReplacesTheEarlier()
    {
        // QPointer turns null when the window is deleted, which the wait below relies on; a plain
        // pointer would dangle.
        QPointer<CommandClosableWindow> first = showActive(feed(QStringLiteral("9.1")));
        CommandClosableWindow *second = showActive(feed(QStringLiteral("9.2")));
        QVERIFY(second && second != first);
        // Deletion may be left to the event loop, so this polls.
        QTRY_VERIFY(!first);
        int shown = 0;
        // Goes through all top-level windows of the application, so an earlier window that was
        // merely forgotten, but still showed, would make the count 2.
        for (QWindow *window : QGuiApplication::topLevelWindows())
            shown += window->isVisible() && qobject_cast<CommandClosableWindow *>(window) ? 1 : 0;
        QCOMPARE(shown, 1);
        QVERIFY(item(second, "versionLine")->property("text").toString().contains(QStringLiteral("9.2")));
    }

    void size_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("withOffer");
        QTest::newRow("nothing but the header") << QString() << false;
        QTest::newRow("short notes and an offer") << QStringLiteral("Fixes.") << true;
        // 60 times 38 characters, 2280 in all, far more than fits on a few lines.
        QTest::newRow("long notes") << QStringLiteral("A line of release notes that goes on. ").repeated(60) << true;
    }
    void size()
    {
        QFETCH(QString, info);
        QFETCH(bool, withOffer);
        VersionFeed shown = feed();
        shown.info = info;
        // An empty optional stands for a feed without an offer; the offer box and its button must
        // then be hidden.
        if (!withOffer)
            shown.offer.reset();
        CommandClosableWindow *window = showActive(shown);
        QVERIFY(window);
        QCOMPARE(window->width(), VersionCheckWindows::windowWidth);
        QVERIFY(window->height() >= VersionCheckWindows::minimumContentHeight);
        QCOMPARE(item(window, "info")->isVisible(), !info.isEmpty());
        QCOMPARE(item(window, "offerBox")->isVisible(), withOffer);
        QCOMPARE(item(window, "offerButton")->isVisible(), withOffer);
        // Everything fits: the buttons end inside the window, 20 points above its edge at most.
        const QQuickItem *ok = item(window, "okButton");
        // The lower edge of the button in window coordinates, whatever item it is nested in.
        const double bottom = ok->mapToScene(QPointF(0, ok->height())).y();
        // One of the 20 points is left for rounding: in a window 300 high the button may end at
        // 281 at the latest.
        QVERIFY2(bottom <= window->height() - 19, qPrintable(QString::number(bottom)));
    }

    void heightIsAtLeastTheMinimumAndGrowsWithTheNotes()
    {
        // Reads the height right after showing, without waiting, so it has to be final when
        // showUpdateWindow() returns. Each call shows a new window in place of the last.
        const auto heightFor = [this](const QString &info) {
            VersionFeed shown = feed();
            shown.info = info;
            shown.offer.reset();
            m_windows->showUpdateWindow(shown);
            return m_windows->updateWindow()->height();
        };
        // With neither notes nor offer the minimum decides the height, hence the exact comparison.
        QCOMPARE(heightFor(QString()), VersionCheckWindows::minimumContentHeight);
        const int shortNotes = heightFor(QStringLiteral("Fixes."));
        const int longNotes = heightFor(QStringLiteral("A line of release notes that goes on. ").repeated(60));
        // The margin of 100 asks for real growth with the text; a difference of a line or two
        // would not pass.
        QVERIFY2(longNotes > shortNotes + 100, qPrintable(QStringLiteral("%1 %2").arg(shortNotes).arg(longNotes)));
    }

    void longOfferSentenceIsCutToOneLine()
    {
        VersionFeed shown = feed();
        // Five times 54 characters, 270 in all, too wide for the fixed window width.
        shown.offer->sentence = QStringLiteral("An offer that is far too long to fit on a single line ").repeated(5);
        CommandClosableWindow *window = showActive(shown);
        QQuickItem *sentence = item(window, "offerSentence");
        // Both properties are needed: a single line could also run past the edge, and a cut text
        // could still take up several lines.
        QCOMPARE(sentence->property("lineCount").toInt(), 1);
        QVERIFY(sentence->property("truncated").toBool());
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("hasDownloadAddress");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("OK downloads") << "okButton" << true << "https://tesserine.app/get/9.1" << false;
        // Without an address in the feed, OK falls back to the downloads page of the current link
        // configuration.
        QTest::newRow("OK without an address opens the downloads page")
            << "okButton" << false << ProductLinkConfiguration::current().downloads << false;
        QTest::newRow("Cancel") << "cancelButton" << true << QString() << false;
        // The only button here that leaves the window open, so the user can still download after
        // looking at the offer.
        QTest::newRow("offer button") << "offerButton" << true << "https://tesserine.app/rate" << true;
    }
    void buttons()
    {
        QFETCH(QString, button);
        QFETCH(bool, hasDownloadAddress);
        QFETCH(QString, opened);
        QFETCH(bool, staysOpen);
        VersionFeed shown = feed();
        if (!hasDownloadAddress)
            shown.downloadURL.reset();
        // A button that closes may also delete the window; with QPointer the check below treats
        // deleted and hidden alike.
        QPointer<CommandClosableWindow> window = showActive(shown);
        // The temporary byte array lives until the end of the statement, so the pointer stays
        // valid during the lookup.
        click(window, item(window, button.toLatin1().constData()));
        // Compares the whole list, so a second opened address fails as well. An empty column means
        // nothing may open.
        QCOMPARE(m_catcher.opened, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
        QCOMPARE(window && window->isVisible(), staysOpen);
        // A button that closes lets the window go.
        QCOMPARE(m_windows->updateWindow() != nullptr, staysOpen);
    }

    // The controls of every small window take the desktop's palette (Fusion's own stays light on a
    // dark desktop) and follow it when it changes while the window is open.
    void controlsTakeTheDesktopPalette_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::newRow("update window's OK button") << "update"
                                                   << "okButton";
        QTest::newRow("update window's offer button") << "update"
                                                      << "offerButton";
        QTest::newRow("About window's credits") << "about"
                                                << "creditsScroll";
        QTest::newRow("licence window's text") << "licence"
                                               << "licenseScroll";
    }
    void controlsTakeTheDesktopPalette()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        const QPalette original = QGuiApplication::palette();
        // The palette belongs to the whole application. The guard restores it even when a failed
        // check returns early, so later tests are not affected.
        const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(original); });
        // Set before any window is made, so the first pass of the loop checks the colours a window
        // starts with, and the second, light one checks a change while it is open.
        QGuiApplication::setPalette(desktopPalette(true));

        // All rows build both objects, but only the window named by the row is shown. Being
        // declared after the guard, they are gone before the old palette returns.
        AboutWindow about(*m_engine, AboutSources());
        LicenseAgreementWindow licence(*m_engine);
        CommandClosableWindow *shown = nullptr;
        if (window == QLatin1String("update")) {
            shown = showActive(feed());
        } else if (window == QLatin1String("about")) {
            about.showAboutWindow();
            shown = about.window();
        } else {
            licence.showLicenseAgreementWindow();
            shown = licence.window();
        }
        QVERIFY(shown);
        QQuickItem *target = item(shown, qPrintable(control));
        for (const bool dark : {true, false}) {
            const QPalette desktop = desktopPalette(dark);
            QGuiApplication::setPalette(desktop);
            const std::pair<const char *, QPalette::ColorRole> roles[] = {
                {"window", QPalette::Window}, {"button", QPalette::Button}, {"buttonText", QPalette::ButtonText},
                {"mid", QPalette::Mid},       {"dark", QPalette::Dark},     {"highlight", QPalette::Highlight},
            };
            // The new colours may reach the controls through the event loop, hence the polling.
            // rgb() leaves out the alpha value.
            for (const auto &[name, role] : roles)
                QTRY_COMPARE(paletteColor(target, name).rgb(), desktop.color(QPalette::Active, role).rgb());
        }
    }

    void keys_data()
    {
        // Keys and modifiers travel as plain numbers and are cast back in keys().
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("downloads");
        QTest::newRow("Return downloads") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        // Qt reports the keypad's Enter as a key of its own with KeypadModifier set, so a handler
        // that accepts only Return, or only bare keys, fails here.
        QTest::newRow("Enter downloads") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Escape dismisses") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+W dismisses") << int(Qt::Key_W) << int(Qt::ControlModifier) << false;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, downloads);
        CommandClosableWindow *window = showActive(feed());
        // showActive() does not report a failed wait, so the focus is checked before a key is
        // sent.
        QVERIFY(window && window->isActive());
        QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!m_windows->updateWindow() || !m_windows->updateWindow()->isVisible());
        QCOMPARE(m_catcher.opened,
                 downloads ? QList<QUrl>{QUrl(QStringLiteral("https://tesserine.app/get/9.1"))} : QList<QUrl>{});
    }
};

// Windows and palettes need a GUI application, which the guiless variant would not create.
QTEST_MAIN(TestUpdateWindow)
#include "test_update_window.moc"
