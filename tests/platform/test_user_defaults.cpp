// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Typed access through the key registry: a value of another type than the key's counts as absent,
// and writes always store the key's type, whatever the caller's literal was.
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "platform/fake/FakeUserDefaults.h"

#include <QTest>

using namespace tesserine;

// Reads are tested by putting one raw value under four keys of different types, writes by looking
// at the raw stored value and the recorded list of written names. Each run uses its own fake, so
// the tests do not depend on their order.
class TestUserDefaults : public QObject {
    Q_OBJECT

private slots:
    void readsKeepToTheKeysType_data()
    {
        // An invalid QVariant in this column means nothing is stored; in the date and frame
        // columns it means the key must read as absent.
        QTest::addColumn<QVariant>("seeded");
        QTest::addColumn<QVariant>("flag");  // autoCheckForUpdates, fallback true
        QTest::addColumn<QVariant>("tab");   // settingsSelectedTab, fallback 0
        QTest::addColumn<QVariant>("date");  // firstLaunchDate, no fallback
        QTest::addColumn<QVariant>("frame"); // windowFrame, no fallback
        // Fixed in UTC so that the comparison does not depend on the machine's time zone.
        const QDateTime when(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
        QTest::newRow("absent") << QVariant() << QVariant(true) << QVariant(qint64(0)) << QVariant() << QVariant();
        // Seeded with false because true would look the same as the flag's fallback.
        QTest::newRow("Boolean") << QVariant(false) << QVariant(false) << QVariant(qint64(0)) << QVariant()
                                 << QVariant();
        // The flag stays true: an integer 0 is not taken for false. For the tab, 0 equals the
        // fallback, so the next row, with 1, is the one that proves integers are read.
        QTest::newRow("integer 0") << QVariant(qint64(0)) << QVariant(true) << QVariant(qint64(0)) << QVariant()
                                   << QVariant();
        QTest::newRow("integer 1") << QVariant(qint64(1)) << QVariant(true) << QVariant(qint64(1)) << QVariant()
                                   << QVariant();
        // QVariant itself would convert "1" to the number 1, but the tab must stay at 0; only the
        // text key takes the value.
        QTest::newRow("numeric text") << QVariant(QStringLiteral("1")) << QVariant(true) << QVariant(qint64(0))
                                      << QVariant() << QVariant(QStringLiteral("1"));
        QTest::newRow("date") << QVariant(when) << QVariant(true) << QVariant(qint64(0)) << QVariant(when)
                              << QVariant();
        // A whole-numbered double is still not an integer, so the tab stays at 0 rather than
        // becoming 1.
        QTest::newRow("double") << QVariant(1.0) << QVariant(true) << QVariant(qint64(0)) << QVariant() << QVariant();
    }
    void readsKeepToTheKeysType()
    {
        QFETCH(QVariant, seeded);
        QFETCH(QVariant, flag);
        QFETCH(QVariant, tab);
        QFETCH(QVariant, date);
        QFETCH(QVariant, frame);
        FakeUserDefaults defaults;
        for (const QString &key : {DefaultsKeys::autoCheckForUpdates.name, DefaultsKeys::settingsSelectedTab.name,
                                   DefaultsKeys::firstLaunchDate.name, DefaultsKeys::windowFrame.name}) {
            if (seeded.isValid())
                defaults.seed(key, seeded);
        }
        QCOMPARE(defaults.read(DefaultsKeys::autoCheckForUpdates), flag.toBool());
        QCOMPARE(defaults.read(DefaultsKeys::settingsSelectedTab), tab.toLongLong());
        QCOMPARE(defaults.stored(DefaultsKeys::firstLaunchDate),
                 date.isValid() ? std::optional<QDateTime>(date.toDateTime()) : std::nullopt);
        QCOMPARE(defaults.stored(DefaultsKeys::windowFrame),
                 frame.isValid() ? std::optional<QString>(frame.toString()) : std::nullopt);
        // Neither seeding nor reading counts as a write, so a fallback or a mismatched value must
        // not be written back.
        QVERIFY(defaults.writes().isEmpty());
    }

    void writesStoreTheKeysType()
    {
        FakeUserDefaults defaults;
        // An int literal still lands as the key's 64-bit integer, which strict reads insist on.
        defaults.write(DefaultsKeys::settingsSelectedTab, 1);
        // Both written values differ from their fallbacks, 1 from 0 and false from true, so the
        // reads below cannot pass by falling back.
        defaults.write(DefaultsKeys::autoCheckForUpdates, false);
        const QDateTime when(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
        defaults.write(DefaultsKeys::ratingPromptDate, when);
        // Looks at the raw value by name, past the typed access, to see the type that was really
        // stored.
        QCOMPARE(defaults.value(DefaultsKeys::settingsSelectedTab.name).typeId(), int(QMetaType::LongLong));
        QCOMPARE(defaults.read(DefaultsKeys::settingsSelectedTab), qint64(1));
        QCOMPARE(defaults.read(DefaultsKeys::autoCheckForUpdates), false);
        QCOMPARE(defaults.stored(DefaultsKeys::ratingPromptDate), std::optional<QDateTime>(when));
        // Pins the order of the writes and the stored names, which differ from the constants'
        // names for the last two keys.
        QCOMPARE(defaults.writes(),
                 (QStringList{QStringLiteral("settingsSelectedTab"), QStringLiteral("TesserineAutoCheckForUpdates"),
                              QStringLiteral("TesserineRatingPromptDate")}));
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "test_user_defaults.moc"
