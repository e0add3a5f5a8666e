// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/fake/FakeUserDefaults.h"
#include "updates/UpdatePreferences.h"

#include <QSignalSpy>
#include <QTest>

using namespace tesserine;

// Checks how the automatic-check setting is read at start, when a start value is written, and how
// a change is stored and signalled. Each test makes its own FakeUserDefaults, whose log of writes
// tells what UpdatePreferences stored by itself.
class TestUpdatePreferences : public QObject {
    Q_OBJECT

private slots:
    void startValue_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("written");
        // The one row in which construction writes: the default is stored when the key is absent.
        QTest::newRow("first launch") << QVariant() << true << true;
        QTest::newRow("turned off") << QVariant(false) << false << false;
        QTest::newRow("on") << QVariant(true) << true << false;
        QTest::newRow("integer 0 reads as off") << QVariant(qint64(0)) << false << false;
        QTest::newRow("unrelated text reads as off, kept") << QVariant(QStringLiteral("maybe")) << false << false;
    }
    void startValue()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, enabled);
        QFETCH(bool, written);
        FakeUserDefaults defaults;
        // An invalid QVariant leaves the key absent. Seeding must not count as a write, or the
        // rows expecting none would fail.
        if (stored.isValid())
            defaults.seed(autoCheckForUpdatesKey, stored);
        const UpdatePreferences preferences(defaults);
        QCOMPARE(preferences.autoCheckForUpdates(), enabled);
        QCOMPARE(defaults.writes().contains(autoCheckForUpdatesKey), written);
        if (written)
            QCOMPARE(defaults.boolValue(autoCheckForUpdatesKey), std::optional<bool>(true));
    }

    void changesAreStoredAtOnce()
    {
        FakeUserDefaults defaults;
        UpdatePreferences preferences(defaults);
        // Construction has just stored the default; clearing the log leaves only what the setter
        // writes.
        defaults.clearWrites();
        QSignalSpy changed(&preferences, &UpdatePreferences::autoCheckForUpdatesChanged);
        // Setting the value already held must neither signal nor write.
        preferences.setAutoCheckForUpdates(true);
        QCOMPARE(changed.size(), 0);
        QVERIFY(defaults.writes().isEmpty());
        preferences.setAutoCheckForUpdates(false);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(defaults.boolValue(autoCheckForUpdatesKey), std::optional<bool>(false));
        // A later launch keeps it off.
        QCOMPARE(UpdatePreferences(defaults).autoCheckForUpdates(), false);
    }
};

QTEST_GUILESS_MAIN(TestUpdatePreferences)
#include "test_update_preferences.moc"
