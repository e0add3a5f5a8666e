// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The settings tabs as a user meets them: what the pickers and switches show, what a click changes,
// launch at login against the disk, and the update check's button and last-checked line.
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/ProductLink.h"
#include "settings/SettingsFixture.h"
#include "updates/FeedServer.h"
#include "updates/VersionCheckService.h"

#include <QFileInfo>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QTimeZone>

using namespace tesserine;
using namespace tesserine::test;

namespace {

// Asks for segment0, segment1 and so on until a name finds no item, so the count is not assumed
// and one segment too many also fails the comparison. The names must be numbered without a gap: a
// missing segment1 would end the list after the first label.
QStringList segmentTexts(QQuickItem *picker)
{
    QStringList texts;
    for (int i = 0;; ++i) {
        const QList<QQuickItem *> segment = itemsNamed(picker, QStringLiteral("segment%1").arg(i));
        if (segment.isEmpty())
            return texts;
        texts.append(segment.first()->property("text").toString());
    }
}

// Takes the place of the real windows and alerts: each call appends one entry, so the list's size
// tells how many outcomes a check reported.
class RecordingPresenter final : public VersionCheckPresenter {
public:
    QStringList shown;
    void showUpdateWindow(const VersionFeed &) override { shown.append(QStringLiteral("update window")); }
    void showUpToDateAlert(const std::optional<VersionCheckOffer> &) override
    {
        shown.append(QStringLiteral("up to date"));
    }
    void showUnavailableAlert() override { shown.append(QStringLiteral("unavailable")); }
};

const QByteArray olderFeed = "<lastversion>0.0.1</lastversion>\n";
const QString autoCheckKey = QStringLiteral("TesserineAutoCheckForUpdates");
const QString lastCheckKey = QStringLiteral("TesserineLastSuccessfulUpdateCheckDate");

} // namespace

// Each test builds its own SettingsFixture, so no stored preference passes from one test to the
// next. Only the certificates, made once in initTestCase, are shared.
class TestSettingsViews : public QObject {
    Q_OBJECT

    TestCertificates m_certificates;

private slots:
    // Runs once, before the first test. Labels and dates are compared as literal English text, so
    // the translations and the locale have to be settled before a view is loaded.
    void initTestCase()
    {
        installTranslations(*QCoreApplication::instance());
        // The style has to be chosen before any QML that imports Qt Quick Controls is loaded; a
        // later call has no effect.
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        // Dates read the same wherever the test runs.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The stored 14:05 UTC is expected to read 2:05 PM, which holds only when local time is
        // UTC.
        qputenv("TZ", "UTC");
        m_certificates = TestCertificates::make();
        QVERIFY2(m_certificates.error.isEmpty(), qPrintable(m_certificates.error));
    }
    // Runs after every test and every data row, also when a check has failed and left the test
    // early, so the feed address set for the local server does not stay in this process-wide
    // configuration.
    void cleanup() { ProductLinkConfiguration::setCurrent(ProductLinkConfiguration::builtIn()); }

    void tileLimitPickerShowsTheFiveLimitsWith18Marked()
    {
        SettingsFixture fixture;
        fixture.present(0);
        QQuickItem *picker = fixture.item(QStringLiteral("tileLimitPicker"));
        QCOMPARE(segmentTexts(picker),
                 (QStringList{QStringLiteral("6"), QStringLiteral("12"), QStringLiteral("18 (default)"),
                              QStringLiteral("24"), QStringLiteral("48")}));
        QStringList marked;
        // The default is read from the model's own flag as well as from the label. Collecting
        // every marked value into a list makes a second mark fail too.
        for (const QVariant &choice : fixture.settings->general().tileLimitChoices()) {
            if (choice.toMap().value(QStringLiteral("isDefault")).toBool())
                marked.append(choice.toMap().value(QStringLiteral("value")).toString());
        }
        QCOMPARE(marked, QStringList{QStringLiteral("18")});
        // The stored limit is the one chosen.
        QCOMPARE(picker->property("currentIndex").toInt(), 2);

        // One click has to reach three places: the preference, the defaults under its key, and the
        // picker's own index, which goes from 2 to 0.
        fixture.click(itemsNamed(picker, QStringLiteral("segment0")).first());
        QCOMPARE(fixture.preferences.tileLimit(), 6);
        QCOMPARE(fixture.defaults.integerValue(QStringLiteral("TesserineTileLimit")), 6);
        QCOMPARE(picker->property("currentIndex").toInt(), 0);
        // The keyboard: one stop in the tab chain, arrows and End choose.
        picker->forceActiveFocus();
        // Continues from the 6 just clicked: Right steps to 12 and End jumps to 48.
        QTest::keyClick(fixture.window(), Qt::Key_Right);
        QCOMPARE(fixture.preferences.tileLimit(), 12);
        QTest::keyClick(fixture.window(), Qt::Key_End);
        QCOMPARE(fixture.preferences.tileLimit(), 48);
        // Right on the last segment must neither wrap round to 6 nor leave the range, so the limit
        // stays 48.
        QTest::keyClick(fixture.window(), Qt::Key_Right);
        QCOMPARE(fixture.preferences.tileLimit(), 48);
    }

    void tileSizePickerShowsThePresetsWithMediumMarked()
    {
        SettingsFixture fixture;
        fixture.present(0);
        QQuickItem *picker = fixture.item(QStringLiteral("tileSizePicker"));
        QCOMPARE(segmentTexts(picker),
                 (QStringList{QStringLiteral("Small"), QStringLiteral("Medium (default)"), QStringLiteral("Large")}));
        // The third segment is Large. The size is stored as the word "large", not as the segment's
        // index, so the stored value does not depend on the order of the segments.
        fixture.click(itemsNamed(picker, QStringLiteral("segment2")).first());
        QCOMPARE(fixture.preferences.tileSize(), TileSize::large);
        QCOMPARE(fixture.defaults.stringValue(QStringLiteral("TesserineTileSize")), QStringLiteral("large"));
    }

    // Each row names the switch row's object name, the defaults key it writes and the text shown
    // beside its title. A new switch on the General tab needs only a row here; one on another tab
    // also needs the tab choice in the test to be extended.
    void switchRowsShowAndChangeTheirPreference_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("factory");
        QTest::newRow("hide after copy") << "hideAfterCopyRow"
                                         << "TesserineHidesAfterCopy"
                                         << "Off by default";
        QTest::newRow("plain text") << "plainTextRow"
                                    << "TesserineCopiesPlainText"
                                    << "Off by default";
        QTest::newRow("huge copies") << "hugeCopiesRow"
                                     << "TesserineAcceptsHugeCopies"
                                     << "Off by default";
        QTest::newRow("automatic check") << "autoCheckRow"
                                         << "TesserineAutoCheckForUpdates"
                                         << "On by default";
    }
    void switchRowsShowAndChangeTheirPreference()
    {
        QFETCH(QString, row);
        QFETCH(QString, key);
        QFETCH(QString, factory);
        SettingsFixture fixture;
        // The automatic check sits on the Updates tab, index 1; the other rows are on General,
        // index 0.
        fixture.present(row == QLatin1String("autoCheckRow") ? 1 : 0);
        QCOMPARE(itemsNamed(fixture.item(row), QStringLiteral("titleDetail")).first()->property("text").toString(),
                 factory);
        QQuickItem *toggle = fixture.switchOf(row);
        const bool before = toggle->property("checked").toBool();
        // A key that has not been written yet counts as off here. After a click the optional
        // itself is compared, so an absent key no longer passes.
        QCOMPARE(fixture.defaults.boolValue(key).value_or(false), before);
        fixture.click(toggle);
        QCOMPARE(fixture.defaults.boolValue(key), !before);
        QCOMPARE(toggle->property("checked").toBool(), !before);
        // The way back must store the first value explicitly: for a switch that began off, the key
        // has to hold false, not disappear.
        fixture.click(toggle);
        QCOMPARE(fixture.defaults.boolValue(key), before);
    }

    void firstLaunchWritesTrueForTheAutomaticCheck()
    {
        SettingsFixture fixture;
        // Read before any tab is presented: the value must be in the defaults as soon as the
        // fixture is built, not only once the switch is shown.
        QCOMPARE(fixture.defaults.boolValue(autoCheckKey), true);
        fixture.present(1);
        QVERIFY(fixture.switchOf(QStringLiteral("autoCheckRow"))->property("checked").toBool());
        // A user who turned it off keeps it off.
        SettingsFixture relaunched({{autoCheckKey, false}});
        // Starts with false already stored, which the start-up default must not overwrite.
        relaunched.present(1);
        QVERIFY(!relaunched.switchOf(QStringLiteral("autoCheckRow"))->property("checked").toBool());
        QCOMPARE(relaunched.defaults.boolValue(autoCheckKey), false);
    }

    // The switch is compared with the entry file itself, so a switch that only changed its own
    // look would fail in both directions.
    void loginSwitchFollowsTheAutostartEntry()
    {
        SettingsFixture fixture;
        fixture.present(0);
        QQuickItem *toggle = fixture.switchOf(QStringLiteral("launchAtLoginRow"));
        QVERIFY(!toggle->property("checked").toBool());
        fixture.click(toggle);
        QVERIFY(toggle->property("checked").toBool());
        QVERIFY(QFileInfo::exists(fixture.loginItem.entryPath()));
        fixture.click(toggle);
        QVERIFY(!toggle->property("checked").toBool());
        QVERIFY(!QFileInfo::exists(fixture.loginItem.entryPath()));

        // Changed behind the window's back: read again when the tab is shown.
        QVERIFY(fixture.loginItem.setEnabled(true));
        // Only closing and presenting again gives the tab a reason to read the entry, because the
        // change above did not go through the switch. The same toggle pointer is used afterwards,
        // so the item has to survive the close.
        fixture.window()->close();
        fixture.present(0);
        QVERIFY(toggle->property("checked").toBool());
    }

    void loginSwitchOnAReadOnlyFolderStaysOffAndBeeps()
    {
        // procfs takes no new files, whoever asks.
        SettingsFixture fixture({}, QStringLiteral("/proc/self"));
        fixture.present(0);
        // The beep is observed through the loginItemFailed signal, so the test needs no sound.
        QSignalSpy beeps(&fixture.settings->general(), &GeneralSettingsController::loginItemFailed);
        QQuickItem *toggle = fixture.switchOf(QStringLiteral("launchAtLoginRow"));
        fixture.click(toggle);
        QCOMPARE(beeps.count(), 1);
        QVERIFY(!toggle->property("checked").toBool());
        QVERIFY(!fixture.settings->general().opensAtLogin());
        // The second click must be another attempt to turn the entry on. Had the failed click left
        // the state on, this one would turn it off and the count could stay at 1.
        fixture.click(toggle);
        QCOMPARE(beeps.count(), 2);
        QVERIFY(!toggle->property("checked").toBool());
    }

    // Only a real date value yields a line. Text, a number or a Boolean under the same key must
    // leave it hidden and empty, as if no check had been made.
    void lastCheckedLine_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("line");
        QTest::newRow("never checked") << QVariant() << QString();
        // The 30 seconds are dropped, not rounded up: 14:05:30 reads 2:05 PM.
        QTest::newRow("a date") << QVariant(QDateTime(QDate(2026, 3, 2), QTime(14, 5, 30), QTimeZone::utc()))
                                << QStringLiteral("Last checked: Monday, March 2, 2026 2:05 PM");
        QTest::newRow("a date as text") << QVariant(QStringLiteral("2026-03-02T14:05:00Z")) << QString();
        QTest::newRow("a number") << QVariant(qint64(790000000)) << QString();
        QTest::newRow("a Boolean") << QVariant(true) << QString();
    }
    void lastCheckedLine()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, line);
        QVariantHash values;
        // An invalid QVariant stands for a key that is not there at all, so nothing is inserted
        // for "never checked".
        if (stored.isValid())
            values.insert(lastCheckKey, stored);
        SettingsFixture fixture(values);
        fixture.present(1);
        QQuickItem *lastChecked = fixture.item(QStringLiteral("lastChecked"));
        // Visibility and text are checked apart, since a hidden item could still hold old text and
        // an empty one could still take up room.
        QCOMPARE(lastChecked->isVisible(), !line.isEmpty());
        QCOMPARE(lastChecked->property("text").toString(), line);
    }

    // The button shows an indicator and cannot be pressed until the check ends; then the line shows
    // the new date only when a feed was read, and the window fits the taller tab with its top kept.
    void checkButtonIsBusyUntilTheCheckEnds_data()
    {
        QTest::addColumn<QByteArray>("route");
        QTest::addColumn<bool>("dated");
        QTest::newRow("feed read") << QByteArray("/older") << true;
        QTest::newRow("failed") << QByteArray("/error") << false;
    }
    // Runs a real check from the click on the button to the answer of a local TLS server. The
    // route alone decides the outcome: /older returns a readable feed, /error a 404 whose body is
    // not one.
    void checkButtonIsBusyUntilTheCheckEnds()
    {
        QFETCH(QByteArray, route);
        QFETCH(bool, dated);
        FeedServer server(m_certificates);
        QVERIFY(server.listen());
        server.routes.insert("/older", {"200 OK", olderFeed});
        server.routes.insert("/error", {"404 Not Found", "<html></html>"});
        // Only the feed address is replaced; the other links keep their built-in values.
        ProductLinkConfiguration links = ProductLinkConfiguration::builtIn();
        links.versionFeed = server.url(QString::fromLatin1(route)).toString();
        ProductLinkConfiguration::setCurrent(links);

        SettingsFixture checked;
        RecordingPresenter presenter;
        VersionCheckEnvironment environment;
        // The check writes into the defaults the tab reads.
        environment.defaults = &checked.defaults;
        // The fixture's scheduler also serves as the service's clock.
        environment.clock = &checked.scheduler;
        environment.presenter = &presenter;
        // Trusts the certificates made for this run, without which the connection to the local
        // server would be refused.
        environment.sslConfiguration = m_certificates.trustingClientConfiguration();
        // Declared after the presenter and the environment it points into, so it is destroyed
        // before them.
        VersionCheckService service(environment);
        checked.useVersionCheck(&service);
        checked.present(1);
        QQuickItem *button = checked.item(QStringLiteral("checkButton"));
        QQuickItem *busy = checked.item(QStringLiteral("checkBusy"));
        QQuickItem *lastChecked = checked.item(QStringLiteral("lastChecked"));
        // Top and height are taken while the line is still hidden; they are the baseline for the
        // comparisons at the end.
        const int top = checked.window()->y();
        const int heightBefore = checked.window()->height();
        QVERIFY(!busy->isVisible());
        QVERIFY(!lastChecked->isVisible());

        checked.click(button);
        QVERIFY(checked.settings->updates().isChecking());
        QVERIFY(!button->isEnabled());
        QVERIFY(busy->isVisible());
        // A click during the check must do nothing. A second check would show a second outcome,
        // which the presenter's count of 1 below would reveal.
        checked.click(button);
        // Keeps the event loop running, which the network reply needs, and gives up after 15
        // seconds.
        QVERIFY(QTest::qWaitFor([&] { return !checked.settings->updates().isChecking(); }, 15000));
        QVERIFY(button->isEnabled());
        QVERIFY(!busy->isVisible());
        // A failed check reports once as well; the two routes differ in the line and the height,
        // not in the number of messages.
        QCOMPARE(presenter.shown.size(), 1);
        QCOMPARE(lastChecked->isVisible(), dated);
        // The refit waits on the scheduler, so the window has its new height only after this call.
        checked.scheduler.runPending();
        QCOMPARE(checked.window()->y(), top);
        QCOMPARE(checked.window()->height(), int(std::ceil(checked.settings->rootView()->implicitHeight())));
        // The added line makes the window taller only when a feed was read; after the 404 it must
        // not grow.
        QCOMPARE(checked.window()->height() > heightBefore, dated);
    }
};

QTEST_MAIN(TestSettingsViews)
#include "test_settings_views.moc"
