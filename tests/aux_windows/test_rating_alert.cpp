// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "aux_windows/RatingAlert.h"
#include "aux_windows/RatingPrompt.h"
#include "aux_windows/RatingStarRow.h"
#include "platform/Localization.h"
#include "support/UrlCatcher.h"
#include "updates/ApplicationInfo.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

using namespace tesserine;
using namespace tesserine::test;

namespace {

// The markup and the ampersands are there on purpose: the sentence must appear as typed, and the
// button must not take "&" for a shortcut marker.
const VersionCheckOffer offer{QStringLiteral("Like it? <i>Tell</i> a friend & rate it"), QStringLiteral("Share & Rate"),
                              QUrl(QStringLiteral("https://tesserine.app/share"))};

} // namespace

// Tests the rating prompt from the star row up to the modal alert. The row and the alert are first
// built directly; the last test goes through showRatingAlert() and works the open dialog from a
// timer, with a catcher receiving the link in place of a browser.
class TestRatingAlert : public QObject {
    Q_OBJECT

    UrlCatcher m_catcher;

private slots:
    void initTestCase()
    {
        installTranslations(*QCoreApplication::instance());
        // Links opened through QDesktopServices arrive at the catcher's open slot.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_catcher, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    void init() { m_catcher.opened.clear(); }

    void starsFill_data()
    {
        // Clicks are star numbers counted from 1, made in this order on a fresh row.
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("filled");
        QTest::newRow("none") << QList<int>{} << 0;
        QTest::newRow("third") << QList<int>{3} << 3;
        // Clicking the star that equals the current rating clears it: 3 fills three, and 3 again
        // leaves 0.
        QTest::newRow("third twice empties") << QList<int>{3, 3} << 0;
        QTest::newRow("third, then fifth") << QList<int>{3, 5} << 5;
        // The rating goes 3, 0, 5, so an emptied row can be filled again.
        QTest::newRow("third, third, fifth") << QList<int>{3, 3, 5} << 5;
        // Clicking a lower star lowers the rating to it and does not clear the row.
        QTest::newRow("fifth, then second") << QList<int>{5, 2} << 2;
        QTest::newRow("first twice") << QList<int>{1, 1} << 0;
    }
    void starsFill()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(int, filled);
        RatingStarRow row;
        for (int tag : clicks)
            QTest::mouseClick(row.buttons().at(tag - 1), Qt::LeftButton);
        QCOMPARE(row.filledCount(), filled);
        const QColor accent = row.palette().color(QPalette::Highlight);
        const QColor secondary = row.palette().color(QPalette::PlaceholderText);
        // With at least one star filled, the first button shows the filled glyph and can serve as
        // the sample. At 2, buttons 1 and 2 must match it and 3 to 5 must not.
        const QString filledGlyph = row.buttons().first()->text();
        for (int tag = 1; tag <= RatingStarRow::starCount; ++tag) {
            const QToolButton *button = row.buttons().at(tag - 1);
            const bool on = tag <= filled;
            QCOMPARE(button->palette().color(QPalette::ButtonText), on ? accent : secondary);
            // In an empty row the sample itself is the empty glyph, so the comparison would mean
            // nothing.
            if (filled > 0)
                QCOMPARE(button->text() == filledGlyph, on);
        }
    }

    void starRowGeometry()
    {
        RatingStarRow row;
        // Five buttons of 28 take 140 of the 196 pixels; the other 56 are spacing.
        QCOMPARE(row.size(), QSize(196, 32));
        QCOMPARE(row.buttons().size(), 5);
        for (const QToolButton *button : row.buttons()) {
            QCOMPARE(button->size(), QSize(28, 28));
            QVERIFY(button->autoRaise());
        }
        // Filled and empty stars are different glyphs.
        const QString empty = row.buttons().first()->text();
        // The empty glyph was read before this call, as the first star is filled from here on.
        row.choose(1);
        QVERIFY(row.buttons().first()->text() != empty);
    }

    void alertShowsTheOffer()
    {
        RatingAlert alert(offer);
        QCOMPARE(alert.titleLabel()->text(),
                 qtTrId("ratingShare.title").arg(appDisplayName() + u' ' + appShortVersion()));
        QCOMPARE(alert.sentenceLabel()->text(), offer.sentence);
        // As plain text the "<i>" in the sentence stays visible and is not taken as formatting.
        QCOMPARE(alert.sentenceLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(alert.okButton()->text(), qtTrId("buttonOK"));
        QVERIFY(alert.okButton()->isDefault());
        // Qt reads a single "&" in a button's text as a mnemonic marker, so it has to be doubled
        // to appear as one.
        QCOMPARE(alert.offerButton()->text(), QStringLiteral("Share && Rate"));
    }

    void promptNeedsNoModalWindow_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("canPresent");
        QTest::newRow("active, nothing modal") << "active" << true;
        QTest::newRow("application-modal dialog") << "modal" << false;
        QTest::newRow("sheet over a window") << "sheet" << false;
    }
    void promptNeedsNoModalWindow()
    {
        QFETCH(QString, situation);
        QFETCH(bool, canPresent);
        QWidget window;
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        // The active row expects a prompt to be allowed, so the window has to be active before
        // anything is asked.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QDialog dialog(&window);
        if (situation != QLatin1String("active")) {
            // The sheet blocks only its parent window, yet it must hold the prompt back just as
            // the application-modal dialog does.
            dialog.setWindowModality(situation == QLatin1String("modal") ? Qt::ApplicationModal : Qt::WindowModal);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        }
        QCOMPARE(canPresentPrompt(), canPresent);
    }

    void buttons_data()
    {
        QTest::addColumn<bool>("chooseOffer");
        QTest::newRow("offer button opens the link") << true;
        QTest::newRow("OK only closes") << false;
    }
    void buttons()
    {
        QFETCH(bool, chooseOffer);
        bool starsKeptItOpen = false;
        // showRatingAlert() does not return until the alert is closed, so the clicks are queued
        // beforehand and run inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto *alert = qobject_cast<RatingAlert *>(QApplication::activeModalWidget());
            QVERIFY(alert);
            // Index 3 is the fourth star; choosing a rating must not close the alert.
            QTest::mouseClick(alert->starRow()->buttons().at(3), Qt::LeftButton);
            starsKeptItOpen = alert->isVisible();
            (chooseOffer ? alert->offerButton() : alert->okButton())->click();
        });
        showRatingAlert(offer);
        // Starts as false, so this also fails if the queued clicks never found an alert.
        QVERIFY(starsKeptItOpen);
        // The link opens once for the offer button and not at all for OK, even though stars were
        // chosen in both rows.
        QCOMPARE(m_catcher.opened, chooseOffer ? QList<QUrl>{offer.url} : QList<QUrl>{});
    }
};

QTEST_MAIN(TestRatingAlert)
#include "test_rating_alert.moc"
