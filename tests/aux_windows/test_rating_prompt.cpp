// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "aux_windows/RatingPrompt.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"
#include "updates/ApplicationInfo.h"

#include <QTest>

using namespace tesserine;

namespace {

constexpr double day = 24 * 3600;

const VersionCheckOffer offer{QStringLiteral("Tell a friend"), QStringLiteral("Share"),
                              QUrl(QStringLiteral("https://tesserine.app/share"))};

// A prompt over fakes: time moves only when the test says, the offer arrives when the test
// answers the fetch, and the alert only records what it would have shown.
struct Fixture {
    FakeScheduler scheduler;
    FakeUserDefaults defaults;
    bool canPresent = true;
    QList<std::function<void(std::optional<VersionCheckOffer>)>> fetches;
    QStringList shown;
    // What the user defaults held when the alert appeared.
    QVariant dateAtAlert;
    QVariant versionAtAlert;
    RatingPrompt prompt{environment()};

    RatingPromptEnvironment environment()
    {
        RatingPromptEnvironment environment;
        environment.defaults = &defaults;
        environment.clock = &scheduler;
        environment.scheduler = &scheduler;
        environment.fetchOffer = [this](std::function<void(std::optional<VersionCheckOffer>)> done) {
            fetches.append(std::move(done));
        };
        environment.canPresent = [this] { return canPresent; };
        environment.showAlert = [this](const VersionCheckOffer &shownOffer) {
            shown.append(shownOffer.sentence);
            dateAtAlert = defaults.value(ratingPromptDateKey);
            versionAtAlert = defaults.value(ratingPromptVersionKey);
        };
        return environment;
    }

    // A user of eight days with 15 copies back and no prompt yet.
    void makeDue()
    {
        defaults.seed(firstLaunchDateKey, (scheduler.now() + -8 * day).toDateTime());
        defaults.seed(ratingSignificantActionCountKey, qint64(15));
    }

    void answerFetch(std::optional<VersionCheckOffer> answer)
    {
        QVERIFY(!fetches.isEmpty());
        fetches.takeFirst()(answer);
    }
};

} // namespace

class TestRatingPrompt : public QObject {
    Q_OBJECT

private slots:
    void firstLaunchIsRecordedOnce()
    {
        FakeScheduler scheduler;
        FakeUserDefaults defaults;
        recordFirstLaunch(defaults, scheduler);
        const std::optional<QDateTime> first = defaults.dateValue(firstLaunchDateKey);
        QCOMPARE(first, std::optional<QDateTime>(scheduler.now().toDateTime()));
        scheduler.advance(3 * day);
        defaults.clearWrites();
        recordFirstLaunch(defaults, scheduler);
        QCOMPARE(defaults.dateValue(firstLaunchDateKey), first);
        QVERIFY(defaults.writes().isEmpty());
    }

    void isPromptDue_data()
    {
        QTest::addColumn<QVariant>("firstLaunch"); // days ago, or another value as stored
        QTest::addColumn<QVariant>("copies");
        QTest::addColumn<QVariant>("lastPrompt"); // days ago, or another value as stored
        QTest::addColumn<QVariant>("lastVersion");
        QTest::addColumn<bool>("due");
        const QVariant none;
        const QVariant otherVersion(QStringLiteral("0.0.9"));
        QTest::newRow("15 copies after a week") << QVariant(8.0) << QVariant(qint64(15)) << none << none << true;
        QTest::newRow("exactly a week") << QVariant(7.0) << QVariant(qint64(15)) << none << none << true;
        QTest::newRow("14 copies") << QVariant(30.0) << QVariant(qint64(14)) << none << none << false;
        QTest::newRow("15 copies within the first week")
            << QVariant(6.9) << QVariant(qint64(15)) << none << none << false;
        QTest::newRow("no first launch date") << none << QVariant(qint64(40)) << none << none << false;
        QTest::newRow("first launch date stored as text")
            << QVariant(QStringLiteral("2020-01-01")) << QVariant(qint64(40)) << none << none << false;
        QTest::newRow("copies stored as numeric text")
            << QVariant(8.0) << QVariant(QStringLiteral("20")) << none << none << true;
        QTest::newRow("prompted 119 days ago")
            << QVariant(400.0) << QVariant(qint64(99)) << QVariant(119.0) << otherVersion << false;
        QTest::newRow("prompted 120 days ago for another version")
            << QVariant(400.0) << QVariant(qint64(99)) << QVariant(120.0) << otherVersion << true;
        QTest::newRow("prompted long ago for this version")
            << QVariant(900.0) << QVariant(qint64(99)) << QVariant(500.0) << QVariant(appShortVersion()) << false;
        QTest::newRow("prompt date of another type counts as none")
            << QVariant(400.0) << QVariant(qint64(99)) << QVariant(qint64(5)) << otherVersion << true;
        QTest::newRow("prompt version of another type counts as none")
            << QVariant(400.0) << QVariant(qint64(99)) << QVariant(200.0) << QVariant(qint64(1)) << true;
    }
    void isPromptDue()
    {
        QFETCH(QVariant, firstLaunch);
        QFETCH(QVariant, copies);
        QFETCH(QVariant, lastPrompt);
        QFETCH(QVariant, lastVersion);
        QFETCH(bool, due);
        Fixture fixture;
        const auto daysAgo = [&](const QVariant &value) {
            return value.typeId() == QMetaType::Double
                       ? QVariant((fixture.scheduler.now() + -value.toDouble() * day).toDateTime())
                       : value;
        };
        const auto seed = [&](const QString &key, const QVariant &value) {
            if (value.isValid())
                fixture.defaults.seed(key, value);
        };
        seed(firstLaunchDateKey, daysAgo(firstLaunch));
        seed(ratingSignificantActionCountKey, copies);
        seed(ratingPromptDateKey, daysAgo(lastPrompt));
        seed(ratingPromptVersionKey, lastVersion);
        QCOMPARE(fixture.prompt.isPromptDue(), due);
    }

    void promptAppearsOneAndAHalfSecondsAfterTheCopyAndIsRecordedFirst()
    {
        Fixture fixture;
        fixture.makeDue();
        // Several copies in quick succession: one prompt.
        fixture.prompt.schedulePrompt();
        fixture.scheduler.advance(0.5);
        fixture.prompt.schedulePrompt();
        fixture.prompt.schedulePrompt();
        QCOMPARE(fixture.scheduler.pendingCount(), 1);
        fixture.scheduler.advance(0.99);
        QVERIFY(fixture.fetches.isEmpty());
        fixture.scheduler.advance(0.02);
        QCOMPARE(fixture.fetches.size(), 1);
        QVERIFY(!fixture.prompt.hasPendingPrompt());
        fixture.answerFetch(offer);
        QCOMPARE(fixture.shown, QStringList{offer.sentence});
        QCOMPARE(fixture.dateAtAlert, QVariant(fixture.scheduler.now().toDateTime()));
        QCOMPARE(fixture.versionAtAlert, QVariant(appShortVersion()));
        // Never again for this version.
        QVERIFY(!fixture.prompt.isPromptDue());
        fixture.prompt.schedulePrompt();
        QCOMPARE(fixture.scheduler.pendingCount(), 0);
    }

    void nothingIsScheduledWhenNotDue()
    {
        Fixture fixture;
        fixture.defaults.seed(firstLaunchDateKey, fixture.scheduler.now().toDateTime());
        fixture.defaults.seed(ratingSignificantActionCountKey, qint64(15));
        fixture.prompt.schedulePrompt();
        QCOMPARE(fixture.scheduler.pendingCount(), 0);
    }

    void skippedSilentlyWhenItCannotBeShown_data()
    {
        QTest::addColumn<bool>("blockedBeforeFetch");
        QTest::newRow("blocked when the delay ends") << true;
        QTest::newRow("blocked while the feed is fetched") << false;
    }
    void skippedSilentlyWhenItCannotBeShown()
    {
        QFETCH(bool, blockedBeforeFetch);
        Fixture fixture;
        fixture.makeDue();
        fixture.canPresent = !blockedBeforeFetch;
        fixture.prompt.schedulePrompt();
        fixture.scheduler.advance(1.5);
        if (blockedBeforeFetch) {
            QVERIFY(fixture.fetches.isEmpty());
        } else {
            fixture.canPresent = false;
            fixture.answerFetch(std::nullopt);
        }
        QVERIFY(fixture.shown.isEmpty());
        QVERIFY(!fixture.defaults.contains(ratingPromptDateKey));
        QVERIFY(!fixture.prompt.noOfferThisRun());

        // The next copy back tries again.
        fixture.canPresent = true;
        fixture.prompt.schedulePrompt();
        fixture.scheduler.advance(1.5);
        fixture.answerFetch(offer);
        QCOMPARE(fixture.shown, QStringList{offer.sentence});
    }

    void withoutAnOfferTheFeedIsNotFetchedAgainThisRun()
    {
        Fixture fixture;
        fixture.makeDue();
        fixture.prompt.schedulePrompt();
        fixture.scheduler.advance(1.5);
        fixture.answerFetch(std::nullopt);
        QVERIFY(fixture.prompt.noOfferThisRun());
        QVERIFY(fixture.shown.isEmpty());
        QVERIFY(!fixture.defaults.contains(ratingPromptDateKey));
        for (int copy = 0; copy < 3; ++copy) {
            fixture.prompt.schedulePrompt();
            fixture.scheduler.advance(2.0);
        }
        fixture.prompt.presentPromptIfDue();
        QVERIFY(fixture.fetches.isEmpty());
    }

    void aPromptDestroyedWhileWaitingDoesNothing()
    {
        FakeScheduler scheduler;
        FakeUserDefaults defaults;
        defaults.seed(firstLaunchDateKey, (scheduler.now() + -8 * day).toDateTime());
        defaults.seed(ratingSignificantActionCountKey, qint64(15));
        int fetches = 0;
        {
            RatingPromptEnvironment environment;
            environment.defaults = &defaults;
            environment.clock = &scheduler;
            environment.scheduler = &scheduler;
            environment.fetchOffer = [&](auto) { ++fetches; };
            environment.canPresent = [] { return true; };
            RatingPrompt prompt(environment);
            prompt.schedulePrompt();
        }
        scheduler.advance(2.0);
        QCOMPARE(fetches, 0);
    }
};

QTEST_GUILESS_MAIN(TestRatingPrompt)
#include "test_rating_prompt.moc"
