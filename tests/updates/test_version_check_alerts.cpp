// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/Localization.h"
#include "platform/ProductLink.h"
#include "support/UrlCatcher.h"
#include "updates/ApplicationInfo.h"
#include "updates/VersionCheckAlerts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tesserine;
using namespace tesserine::test;

namespace {

// Once the alert runs, presses the button with that text.
void pressWhenShown(const QString &buttonText, QString *shownText)
{
    // The show functions block in an event loop of their own, so the press has to be queued
    // beforehand. The zero timer fires once that loop runs, when the box is the active modal
    // widget. shownText points into the calling test, which is still waiting inside the alert at
    // that moment.
    QTimer::singleShot(0, [buttonText, shownText] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Title and message sit in separate labels; joined into one string they can be searched
        // together.
        QStringList labels;
        for (const QLabel *label : box->findChildren<QLabel *>())
            labels.append(label->text());
        *shownText = labels.join(u'\n');
        // The text must match exactly, ampersands included. If no button has it, nothing is
        // clicked and the alert stays up.
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == buttonText)
                button->click();
        }
    });
}

// Holds markup and ampersands, so a label that interpreted the sentence or a button that took the
// & for a shortcut would be noticed.
const VersionCheckOffer offer{QStringLiteral("Try <b>Pro</b> & more"), QStringLiteral("Rock & Roll"),
                              QUrl(QStringLiteral("https://tesserine.app/pro"))};

} // namespace

// The show functions are run whole, with a queued press to end them. The make functions return the
// box without running it, so icon, default button and label format can be read directly.
class TestVersionCheckAlerts : public QObject {
    Q_OBJECT

    UrlCatcher m_catcher;

private slots:
    void initTestCase()
    {
        // Needed before the data functions run, as their rows already call qtTrId() for the button
        // texts.
        installTranslations(*QCoreApplication::instance());
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_catcher, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    void init() { m_catcher.opened.clear(); }

    void unavailableAlert_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("opensDownloads");
        QTest::newRow("open page") << qtTrId("updates.alert.openPage") << true;
        QTest::newRow("ignore") << qtTrId("updates.alert.ignore") << false;
    }
    void unavailableAlert()
    {
        QFETCH(QString, button);
        QFETCH(bool, opensDownloads);
        QString shown;
        // Has to come before the alert, which returns only after a button was pressed.
        pressWhenShown(button, &shown);
        showUnavailableAlert();
        QVERIFY2(shown.contains(qtTrId("updates.alert.unavailable.title")), qPrintable(shown));
        QVERIFY2(shown.contains(qtTrId("updates.alert.unavailable.message").arg(appShortVersion())), qPrintable(shown));
        // Ignoring the alert must open nothing, not even the downloads page.
        QCOMPARE(m_catcher.opened,
                 opensDownloads ? QList<QUrl>{QUrl(ProductLinkConfiguration::current().downloads)} : QList<QUrl>{});
    }

    void unavailableAlertLooksLikeAWarning()
    {
        const auto box = makeUnavailableAlert();
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->defaultButton()->text(), qtTrId("updates.alert.openPage"));
        QCOMPARE(box->buttons().size(), 2);
    }

    void upToDateAlert_data()
    {
        QTest::addColumn<bool>("withOffer");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("opensOffer");
        // In a button's text a single & marks a shortcut, so the feed's "Rock & Roll" has to be
        // stored doubled to be shown as one.
        QTest::newRow("offer button") << true << QStringLiteral("Rock && Roll") << true;
        QTest::newRow("OK with an offer") << true << qtTrId("buttonOK") << false;
        QTest::newRow("OK without an offer") << false << qtTrId("buttonOK") << false;
    }
    void upToDateAlert()
    {
        QFETCH(bool, withOffer);
        QFETCH(QString, button);
        QFETCH(bool, opensOffer);
        QString shown;
        pressWhenShown(button, &shown);
        showUpToDateAlert(withOffer ? std::optional(offer) : std::nullopt);
        QVERIFY2(shown.contains(qtTrId("updates.alert.upToDate.title")), qPrintable(shown));
        QVERIFY2(
            shown.contains(qtTrId("updates.alert.upToDate.message").arg(appDisplayName() + u' ' + appShortVersion())),
            qPrintable(shown));
        // Looks for the sentence with its tags intact, and makes sure it is absent when no offer
        // was passed.
        QCOMPARE(shown.contains(offer.sentence), withOffer);
        QCOMPARE(m_catcher.opened, opensOffer ? QList<QUrl>{offer.url} : QList<QUrl>{});
    }

    void upToDateAlertButtons()
    {
        const auto withOffer = makeUpToDateAlert(offer);
        QCOMPARE(withOffer->buttons().size(), 2);
        // OK stays the default beside an offer, so pressing Return does not open the offer's page.
        QCOMPARE(withOffer->defaultButton()->text(), qtTrId("buttonOK"));
        // The feed's texts are shown as they are, never as markup.
        for (const QLabel *label : withOffer->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(makeUpToDateAlert(std::nullopt)->buttons().size(), 1);
    }
};

// Message boxes are widgets; QTEST_MAIN creates a QApplication when Qt Widgets is linked.
QTEST_MAIN(TestVersionCheckAlerts)
#include "test_version_check_alerts.moc"
