// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/BoardPreferences.h"
#include "platform/FileUserDefaults.h"
#include "platform/fake/FakeUserDefaults.h"
#include "support/TestEnvironment.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>
#include <limits>

using namespace tesserine;
using tesserine::test::IsolatedHome;

namespace {

// Spelt out, not taken from the registry: the stored keys are what earlier versions wrote.
namespace Key {
const QString acceptsHugeCopies = QStringLiteral("TesserineAcceptsHugeCopies");
const QString hidesAfterCopy = QStringLiteral("TesserineHidesAfterCopy");
const QString copiesPlainText = QStringLiteral("TesserineCopiesPlainText");
const QString tileSize = QStringLiteral("TesserineTileSize");
const QString tileLimit = QStringLiteral("TesserineTileLimit");
} // namespace Key

// Built from the constants above, so it has to stay below them: namespace-scope objects in one
// file are initialised in order of definition. The loading test walks this list to check untouched
// keys, so a new stored key belongs here too.
const QStringList allKeys{Key::acceptsHugeCopies, Key::hidesAfterCopy, Key::copiesPlainText, Key::tileSize,
                          Key::tileLimit};

// An unknown name gives index -1, and property(-1) returns an invalid QMetaProperty rather than
// failing. The caller therefore has to check isValid() before using the result.
QMetaProperty propertyNamed(const QObject &object, const char *name)
{
    return object.metaObject()->property(object.metaObject()->indexOfProperty(name));
}

} // namespace

// Qt Test runs the private slots in declaration order; a slot ending in _data is not a test itself
// but fills the rows for the slot it is named after. Most tests build BoardPreferences over their
// own in-memory FakeUserDefaults, which also records writes, so both the values and the number of
// stores can be checked. The restart and shared-instance tests go through FileUserDefaults instead
// and need an IsolatedHome first.
class TestBoardPreferences : public QObject {
    Q_OBJECT

private slots:
    void snapTileLimit_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("snapped");
        // Each permitted limit must map to itself; otherwise loading a valid stored value would
        // rewrite it.
        for (qint64 choice : tileLimitChoices())
            QTest::addRow("%lld stays", choice) << choice << choice;
        // A value midway between two choices goes to the lower one: 9 is 3 away from both 6 and 12
        // and becomes 6.
        QTest::newRow("9 ties to 6") << qint64(9) << qint64(6);
        QTest::newRow("15 ties to 12") << qint64(15) << qint64(12);
        QTest::newRow("21 ties to 18") << qint64(21) << qint64(18);
        // The gap from 24 to 48 is wider than the others, so its midpoint is 36, at distance 12
        // from both. 36 falls to 24 and 37 is the first value that reaches 48.
        QTest::newRow("36 ties to 24") << qint64(36) << qint64(24);
        QTest::newRow("37 goes to 48") << qint64(37) << qint64(48);
        QTest::newRow("30") << qint64(30) << qint64(24);
        QTest::newRow("33") << qint64(33) << qint64(24);
        QTest::newRow("7") << qint64(7) << qint64(6);
        QTest::newRow("22") << qint64(22) << qint64(24);
        QTest::newRow("100") << qint64(100) << qint64(48);
        QTest::newRow("0") << qint64(0) << qint64(6);
        QTest::newRow("-5") << qint64(-5) << qint64(6);
        // At the two ends of the qint64 range a plain subtraction can overflow: the smallest value
        // minus 6 does not fit. Any distance calculation has to cope with these rows.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << qint64(48);
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << qint64(6);
    }

    void snapTileLimit()
    {
        QFETCH(qint64, value);
        QFETCH(qint64, snapped);
        // The qualification is needed because inside this class the unqualified name finds the
        // test slot, which hides the free function.
        QCOMPARE(tesserine::snapTileLimit(value), snapped);
    }

    void choicesInOrder()
    {
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(tileLimitChoices(), (QList<qint64>{6, 12, 18, 24, 48}));
        FakeUserDefaults defaults;
        BoardPreferences preferences(defaults);
        // Reads the same list through the property system, where it arrives as a QVariantList and
        // not as a QList<qint64>.
        QCOMPARE(preferences.property("tileLimitChoices").toList(),
                 (QVariantList{qint64(6), qint64(12), qint64(18), qint64(24), qint64(48)}));
    }

    void loading_data()
    {
        QTest::addColumn<QVariantHash>("stored");
        QTest::addColumn<bool>("acceptsHugeCopies");
        QTest::addColumn<bool>("hidesAfterCopy");
        QTest::addColumn<bool>("copiesPlainText");
        QTest::addColumn<QString>("tileSize");
        QTest::addColumn<qint64>("tileLimit");
        // True where loading has to store a limit: the key is absent, has an unusable type, or
        // holds a number that is not one of the choices.
        QTest::addColumn<bool>("writesLimit");

        // These helpers store a single key. Rows made with size therefore have no limit, so they
        // expect the default 18 and a write; rows made with limit expect the default size.
        auto limit = [](const QVariant &v) { return QVariantHash{{Key::tileLimit, v}}; };
        auto size = [](const QVariant &v) { return QVariantHash{{Key::tileSize, v}}; };
        const QString medium = QStringLiteral("medium");

        // Even with an empty store the default limit 18 is written back, while the flags and the
        // size keep their defaults without being stored.
        QTest::newRow("first launch") << QVariantHash{} << false << false << false << medium << qint64(18) << true;
        QTest::newRow("everything set") << QVariantHash{{Key::acceptsHugeCopies, true},
                                                        {Key::hidesAfterCopy, true},
                                                        {Key::copiesPlainText, true},
                                                        {Key::tileSize, QStringLiteral("small")},
                                                        {Key::tileLimit, qint64(48)}}
                                        << true << true << true << QStringLiteral("small") << qint64(48) << false;

        QTest::newRow("large") << size(QStringLiteral("large")) << false << false << false << QStringLiteral("large")
                               << qint64(18) << true;
        // Size names are matched case-sensitively, so this falls back to medium, as an unknown
        // word does.
        QTest::newRow("LARGE in capitals")
            << size(QStringLiteral("LARGE")) << false << false << false << medium << qint64(18) << true;
        QTest::newRow("medium") << size(medium) << false << false << false << medium << qint64(18) << true;
        QTest::newRow("other word") << size(QStringLiteral("huge")) << false << false << false << medium << qint64(18)
                                    << true;
        QTest::newRow("size as integer") << size(qint64(2)) << false << false << false << medium << qint64(18) << true;

        // A 32-bit int counts as an integer, and since 18 is a valid choice nothing is rewritten.
        QTest::newRow("limit 18 as int") << limit(int(18)) << false << false << false << medium << qint64(18) << false;
        QTest::newRow("limit 6") << limit(qint64(6)) << false << false << false << medium << qint64(6) << false;
        // 30 is 6 away from 24 and 18 away from 48, so 24 is used and also replaces the stored
        // value.
        QTest::newRow("limit 30") << limit(qint64(30)) << false << false << false << medium << qint64(24) << true;
        QTest::newRow("limit 33") << limit(qint64(33)) << false << false << false << medium << qint64(24) << true;
        QTest::newRow("limit 36 ties") << limit(qint64(36)) << false << false << false << medium << qint64(24) << true;
        QTest::newRow("hand-written 20") << limit(qint64(20)) << false << false << false << medium << qint64(18)
                                         << true;
        QTest::newRow("limit 1000") << limit(qint64(1000)) << false << false << false << medium << qint64(48) << true;
        QTest::newRow("limit -5") << limit(qint64(-5)) << false << false << false << medium << qint64(6) << true;

        // Values of the wrong type count as absent.
        QTest::newRow("limit as text") << limit(QStringLiteral("24")) << false << false << false << medium << qint64(18)
                                       << true;
        // A double is refused even when it is a whole number; accepting it would give 24 here
        // instead of the default 18.
        QTest::newRow("limit as double") << limit(24.0) << false << false << false << medium << qint64(18) << true;
        // If true were converted to 1 it would snap to 6. The expected 18 shows that it is treated
        // as absent.
        QTest::newRow("limit as Boolean") << limit(true) << false << false << false << medium << qint64(18) << true;
        QTest::newRow("limit as date") << limit(QDateTime::currentDateTimeUtc()) << false << false << false << medium
                                       << qint64(18) << true;
        // Integers do not count as Booleans, so 1 loads as false. The valid limit 12 keeps the row
        // free of a corrective write.
        QTest::newRow("Booleans as integers") << QVariantHash{{Key::acceptsHugeCopies, qint64(1)},
                                                              {Key::hidesAfterCopy, qint64(1)},
                                                              {Key::copiesPlainText, qint64(1)},
                                                              {Key::tileLimit, qint64(12)}}
                                              << false << false << false << medium << qint64(12) << false;
        QTest::newRow("Booleans as text") << QVariantHash{{Key::acceptsHugeCopies, QStringLiteral("YES")},
                                                          {Key::hidesAfterCopy, QStringLiteral("true")},
                                                          {Key::copiesPlainText, QStringLiteral("1")},
                                                          {Key::tileLimit, qint64(12)}}
                                          << false << false << false << medium << qint64(12) << false;
        QTest::newRow("Booleans as doubles and dates")
            << QVariantHash{{Key::acceptsHugeCopies, 1.0},
                            {Key::hidesAfterCopy, QDateTime::currentDateTimeUtc()},
                            {Key::copiesPlainText, QVariant(QStringList{QStringLiteral("x")})},
                            {Key::tileLimit, qint64(12)}}
            << false << false << false << medium << qint64(12) << false;
        // With one flag on and the others off, a mix-up between the Boolean keys would show; rows
        // that set all flags alike cannot reveal it.
        QTest::newRow("only one Boolean set") << QVariantHash{{Key::hidesAfterCopy, true}, {Key::tileLimit, qint64(24)}}
                                              << false << true << false << medium << qint64(24) << false;
    }

    void loading()
    {
        QFETCH(QVariantHash, stored);
        QFETCH(bool, acceptsHugeCopies);
        QFETCH(bool, hidesAfterCopy);
        QFETCH(bool, copiesPlainText);
        QFETCH(QString, tileSize);
        QFETCH(qint64, tileLimit);
        QFETCH(bool, writesLimit);

        FakeUserDefaults defaults;
        // Seeding has to come before the preferences are constructed, because the constructor does
        // the loading. Seeded values are not recorded as writes, which the check on writes() below
        // depends on.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            defaults.seed(it.key(), it.value());
        BoardPreferences preferences(defaults);

        QCOMPARE(preferences.acceptsHugeCopies(), acceptsHugeCopies);
        QCOMPARE(preferences.hidesAfterCopy(), hidesAfterCopy);
        QCOMPARE(preferences.copiesPlainText(), copiesPlainText);
        QCOMPARE(preferences.tileSizeName(), tileSize);
        QCOMPARE(preferences.tileLimit(), tileLimit);

        // Loading writes nothing but a corrected limit, and that as an integer.
        QCOMPARE(defaults.writes(), writesLimit ? QStringList{Key::tileLimit} : QStringList{});
        // The optional is empty when no integer is stored, so this also fails if a corrected limit
        // was never written.
        QCOMPARE(defaults.integerValue(Key::tileLimit), std::optional<qint64>(tileLimit));
        // For a key the row did not seed, stored.value() gives an invalid QVariant, so this also
        // checks that loading adds no defaults. Values of the wrong type must be left as they were
        // found.
        for (const QString &key : allKeys) {
            if (key != Key::tileLimit)
                QCOMPARE(defaults.value(key), stored.value(key));
        }
    }

    void settingTheLimit_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("requested");
        QTest::addColumn<qint64>("result");
        QTest::newRow("18 to 48") << qint64(18) << qint64(48) << qint64(48);
        QTest::newRow("18 to 18") << qint64(18) << qint64(18) << qint64(18);
        QTest::newRow("18 to 7 stores 6") << qint64(18) << qint64(7) << qint64(6);
        // 7 snaps to 6, which is already the current limit, so this request must neither write nor
        // notify. The row above makes the same request from 18, where it does both.
        QTest::newRow("6 to 7 stays 6") << qint64(6) << qint64(7) << qint64(6);
        QTest::newRow("18 to 20 stays 18") << qint64(18) << qint64(20) << qint64(18);
        QTest::newRow("18 to 22 stores 24") << qint64(18) << qint64(22) << qint64(24);
        QTest::newRow("48 to 0 stores 6") << qint64(48) << qint64(0) << qint64(6);
    }

    void settingTheLimit()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, requested);
        QFETCH(qint64, result);
        FakeUserDefaults defaults;
        defaults.seed(Key::tileLimit, start);
        BoardPreferences preferences(defaults);
        // Each start value is a valid choice, so loading corrects nothing. Any write seen later
        // must come from the setter.
        QVERIFY(defaults.writes().isEmpty());
        QSignalSpy changes(&preferences, &BoardPreferences::tileLimitChanged);

        preferences.setTileLimit(requested);

        QCOMPARE(preferences.tileLimit(), result);
        // What counts is the snapped result, not the request: going from 18 to 20 gives 18 again
        // and is no change.
        const bool changed = result != start;
        QCOMPARE(defaults.writes(), changed ? QStringList{Key::tileLimit} : QStringList{});
        QCOMPARE(defaults.value(Key::tileLimit), QVariant(result));
        // Comparing QVariants can convert between numeric types, so the stored type is checked
        // separately to be a 64-bit integer.
        QCOMPARE(defaults.value(Key::tileLimit).typeId(), int(QMetaType::LongLong));
        QCOMPARE(changes.count(), changed ? 1 : 0);
        // The signal carries the snapped value: a request for 22 must announce 24.
        if (changed)
            QCOMPARE(changes.first().first().value<qint64>(), result);
    }

    void limitStreamCarriesEveryChangeOnce()
    {
        FakeUserDefaults defaults;
        BoardPreferences preferences(defaults);
        QList<qint64> seen;
        // A subscriber after construction sees only what changes from now on.
        connect(&preferences, &BoardPreferences::tileLimitChanged, this, [&](qint64 limit) { seen << limit; });
        // Starting from the default 18, the first value changes nothing and 48 is announced. The
        // second 48, and 50 which snaps to 48, stay silent. 12 is announced, 13 snaps back to 12,
        // and 18 is announced.
        for (qint64 value : {18, 48, 48, 50, 12, 13, 18})
            preferences.setTileLimit(value);
        QCOMPARE(seen, (QList<qint64>{48, 12, 18}));
    }

    void propertiesWriteThroughAndNotify_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("key");
        // Has to differ from the default that an empty store gives, or the test would see no
        // change to notify.
        QTest::addColumn<QVariant>("newValue");
        QTest::addColumn<QVariant>("storedValue");
        QTest::newRow("acceptsHugeCopies")
            << QByteArray("acceptsHugeCopies") << Key::acceptsHugeCopies << QVariant(true) << QVariant(true);
        QTest::newRow("hidesAfterCopy") << QByteArray("hidesAfterCopy") << Key::hidesAfterCopy << QVariant(true)
                                        << QVariant(true);
        QTest::newRow("copiesPlainText") << QByteArray("copiesPlainText") << Key::copiesPlainText << QVariant(true)
                                         << QVariant(true);
        QTest::newRow("tileSize") << QByteArray("tileSize") << Key::tileSize << QVariant(QStringLiteral("large"))
                                  << QVariant(QStringLiteral("large"));
        QTest::newRow("tileLimit") << QByteArray("tileLimit") << Key::tileLimit << QVariant(qint64(24))
                                   << QVariant(qint64(24));
    }

    void propertiesWriteThroughAndNotify()
    {
        QFETCH(QByteArray, property);
        QFETCH(QString, key);
        QFETCH(QVariant, newValue);
        QFETCH(QVariant, storedValue);
        FakeUserDefaults defaults;
        BoardPreferences preferences(defaults);
        // Constructing over an empty store has already written the default limit; clearing that
        // leaves only writes made through the property.
        defaults.clearWrites();

        // Through the meta-object, as a QML binding reaches it.
        const QMetaProperty meta = propertyNamed(preferences, property.constData());
        // This also catches a misspelt property name in the table, which would otherwise lead to
        // an invalid notify signal.
        QVERIFY(meta.isValid() && meta.isWritable() && meta.hasNotifySignal());
        QSignalSpy notified(&preferences, meta.notifySignal());
        const QVariant before = preferences.property(property.constData());

        // setProperty reports success for a value that is already set, but there must be no signal
        // and no write. Without this a binding that writes back what it read could cause needless
        // stores.
        QVERIFY(preferences.setProperty(property.constData(), before));
        QCOMPARE(notified.count(), 0);
        QVERIFY(defaults.writes().isEmpty());

        QVERIFY(preferences.setProperty(property.constData(), newValue));
        QCOMPARE(notified.count(), 1);
        QCOMPARE(preferences.property(property.constData()), newValue);
        // Exactly one write, to the property's own key: changing one preference must not store the
        // others again.
        QCOMPARE(defaults.writes(), QStringList{key});
        QCOMPARE(defaults.value(key).typeId(), storedValue.typeId());
        QCOMPARE(defaults.value(key), storedValue);

        // Repeating the new value leaves both counts at one.
        QVERIFY(preferences.setProperty(property.constData(), newValue));
        QCOMPARE(notified.count(), 1);
        QCOMPARE(defaults.writes().size(), 1);
    }

    void unknownSizeNameIsIgnored()
    {
        FakeUserDefaults defaults;
        BoardPreferences preferences(defaults);
        // Starts from small and not from the default medium, so that a fallback to the default for
        // an unknown name would be noticed.
        preferences.setTileSize(TileSize::small);
        defaults.clearWrites();
        QSignalSpy notified(&preferences, &BoardPreferences::tileSizeChanged);
        // Differs from a valid name only in its capital letter. Loading replaces an unknown name
        // by medium, whereas this setter keeps the current size.
        preferences.setTileSizeName(QStringLiteral("Large"));
        preferences.setTileSizeName(QString());
        QCOMPARE(preferences.tileSize(), TileSize::small);
        QCOMPARE(notified.count(), 0);
        QVERIFY(defaults.writes().isEmpty());
    }

    void survivesARestartThroughTheRealStore()
    {
        // Comes before any FileUserDefaults so that the store is opened under the isolated home.
        IsolatedHome home;
        {
            // The inner scope destroys the first store and its preferences before the second pair
            // is made, so the values below can only arrive through the stored data.
            FileUserDefaults defaults;
            BoardPreferences preferences(defaults);
            preferences.setAcceptsHugeCopies(true);
            preferences.setCopiesPlainText(true);
            preferences.setTileSize(TileSize::large);
            preferences.setTileLimit(48);
        }
        FileUserDefaults defaults;
        BoardPreferences preferences(defaults);
        QVERIFY(preferences.acceptsHugeCopies());
        QVERIFY(!preferences.hidesAfterCopy());
        QVERIFY(preferences.copiesPlainText());
        QCOMPARE(preferences.tileSize(), TileSize::large);
        QCOMPARE(preferences.tileLimit(), qint64(48));
        // A flag that was never set reads as false and also stays absent from the store, even
        // though other keys were saved.
        QVERIFY(!defaults.contains(Key::hidesAfterCopy));
    }

    void sharedInstance()
    {
        IsolatedHome home;
        FakeUserDefaults defaults;
        BoardPreferences installed(defaults);
        // The installed object is a local of this test, so it has to be uninstalled before it goes
        // out of scope.
        BoardPreferences::installShared(&installed);
        QCOMPARE(&BoardPreferences::shared(), &installed);

        // Without an installed instance the first access makes one over the user's defaults file.
        BoardPreferences::installShared(nullptr);
        BoardPreferences &fallback = BoardPreferences::shared();
        QVERIFY(&fallback != &installed);
        // A second call returns the same object, so the fallback is made once and then kept.
        QCOMPARE(&BoardPreferences::shared(), &fallback);
        QCOMPARE(fallback.tileLimit(), qint64(18));
        // Loading the fallback over an empty store writes the default limit, which shows that it
        // works on the standard store; that write is also why the file checked next exists.
        QCOMPARE(FileUserDefaults::standard().integerValue(Key::tileLimit), std::optional<qint64>(18));
        QVERIFY(QFileInfo::exists(home.configHome() + QStringLiteral("/Tesserine/") +
                                  QLatin1String(FileUserDefaults::fileName)));
        // Ends the test with nothing installed, so that a test added after this one does not begin
        // with an instance left from here.
        BoardPreferences::installShared(nullptr);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include below has to
// stay because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBoardPreferences)
#include "test_board_preferences.moc"
