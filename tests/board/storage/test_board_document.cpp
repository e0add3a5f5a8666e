// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/storage/BoardDocument.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include <bit>
#include <cfloat>
#include <cmath>

using namespace tesserine;

namespace {

using Fields = QList<QPair<QString, QString>>; // key, raw JSON value

// The tests compare this text directly with what canonicalIdString returns, which is upper case,
// so it has to stay in upper case with its hyphens.
const QString recordId = QStringLiteral("6F1C2B9E-3D4A-4B5C-8D6E-7F8091A2B3C4");

// The values are raw JSON, so a string carries its own quotes. The first six keys are the ones a
// record must have; "text" is optional and gives the tests a value to change. sampleRecord holds
// the same values as a struct.
Fields baseRecord()
{
    return {{"id", "\"" + recordId + "\""},
            {"createdAt", "787000000.25"},
            {"centerX", "0.25"},
            {"centerY", "0.5"},
            {"zRank", "3"},
            {"kind", "\"plain\""},
            {"text", "\"hello\""}};
}

// Holds just the three keys a document must have, so removing any of them makes it refusable and
// anything else can be added by with().
Fields baseTop()
{
    return {{"version", "1"}, {"colorOrder", "[\"a\"]"}, {"tiles", "[]"}};
}

// Joins keys and values as they are, with no escaping or checking, so malformed values and
// repeated keys reach the reader intact: the field x with the value [1,] gives {"x":[1,]}.
QByteArray object(const Fields &fields)
{
    QStringList parts;
    for (const auto &[key, value] : fields)
        parts << "\"" + key + "\":" + value;
    return "{" + parts.join(',').toUtf8() + "}";
}

// Replaces the value in place if the key is there, otherwise appends the pair at the end. The list
// is taken by value, so the caller's stays unchanged. Keys are compared as raw text: an escaped
// spelling of an existing key does not match it and is added as a second entry.
Fields with(Fields fields, const QString &key, const QString &value)
{
    for (auto &field : fields) {
        if (field.first == key) {
            field.second = value;
            return fields;
        }
    }
    fields.append({key, value});
    return fields;
}

Fields without(Fields fields, const QString &key)
{
    fields.removeIf([&](const auto &field) { return field.first == key; });
    return fields;
}

// The record passes through a QString on its way into the tiles array, and that conversion does
// not preserve invalid UTF-8. Rows that need broken bytes therefore put them into the finished
// document.
QByteArray documentWithRecord(const Fields &record)
{
    return object(with(baseTop(), "tiles", "[" + QString::fromUtf8(object(record)) + "]"));
}

// Aborts the whole run when the fixture cannot be opened; returning empty bytes instead would look
// like a document the reader refused.
QByteArray readFixture(const QString &name)
{
    QFile file(test::testDataPath("storage/" + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// The struct counterpart of baseRecord, for tests that start at the writer. Every optional field
// except text is left unset, and tests fill in those they are about.
TileRecord sampleRecord()
{
    TileRecord record;
    record.id = QUuid::fromString(recordId);
    record.createdAt = Date{787000000.25};
    record.centerX = 0.25;
    record.centerY = 0.5;
    record.zRank = 3;
    record.kind = QStringLiteral("plain");
    record.text = QStringLiteral("hello");
    return record;
}

} // namespace

// The reader is tested with hand-built JSON and fixtures, the writer with structs whose output is
// parsed by QJsonDocument, and both together by round trips. Qt Test runs each private slot as a
// test; a slot with the suffix _data fills the table from which the slot of the same name runs
// once per row.
class TestBoardDocument : public QObject {
    Q_OBJECT

private slots:
    // Keys that are absent must come back as empty optionals and not as defaults: pinned is unset
    // here, not false.
    void documentWithoutOptionalKeysLoads()
    {
        const auto file = decodeBoardFile(readFixture("minimal.json"));
        QVERIFY(file);
        QCOMPARE(file->version, 1);
        QCOMPARE(file->colorOrder, QStringList{"com.apple.TextEdit"});
        QVERIFY(!file->excludedAppKeys);
        QVERIFY(!file->archive);
        QVERIFY(!file->archiveCenterX && !file->archiveCenterY && !file->archiveZRank);
        QCOMPARE(file->tiles.size(), 1);
        const TileRecord &record = file->tiles[0];
        QCOMPARE(canonicalIdString(record.id), recordId);
        QCOMPARE(record.createdAt.secondsSinceReference, 787000000.25);
        QCOMPARE(record.zRank, 3);
        QVERIFY(!record.pinned && !record.width && !record.height && !record.colorSlot && !record.customColor);
        QVERIFY(!record.sourceAppName && !record.sourceBundleIdentifier);
        QCOMPARE(record.text, QStringLiteral("hello"));
    }

    // Shuffled key order, integral numbers without ".0", escaped slashes, unknown keys.
    void documentWithEveryKeyLoads()
    {
        const auto file = decodeBoardFile(readFixture("full.json"));
        QVERIFY(file);
        QCOMPARE(file->excludedAppKeys, QStringList{"name:Passwords"});
        // The inner parentheses keep the commas of the braced list from being read as separate
        // arguments of the QCOMPARE macro.
        QCOMPARE(file->colorOrder, (QStringList{"org.gnome.Nautilus", "name:Notes"}));
        QCOMPARE(file->archiveCenterX, 0.1);
        QCOMPARE(file->archiveCenterY, 0.9);
        QCOMPARE(file->archiveZRank, 7);
        QCOMPARE(file->tiles.size(), 1);
        const TileRecord &files = file->tiles[0];
        QCOMPARE(files.kind, QStringLiteral("files"));
        QCOMPARE(files.filePaths, (QStringList{"/home/ada/notes.txt", "/tmp/a b"}));
        // The length is given because the first byte is zero; without it the constructor would
        // stop there and yield an empty array.
        QCOMPARE(files.fileBookmarks, (QList<QByteArray>{QByteArray("\x00\x01\x02", 3), QByteArray("\xff")}));
        QCOMPARE(files.pinned, true);
        QCOMPARE(files.centerX, 1.0);
        QCOMPARE(files.createdAt.secondsSinceReference, 787000100.0);
        QCOMPARE(files.sourceBundleIdentifier, QStringLiteral("org.gnome.Nautilus"));
        QCOMPARE(files.sourceAppName, QStringLiteral("Files"));
        QCOMPARE(files.colorSlot, 13);
        QCOMPARE(files.customColor, (TileColor{1, 0.5, 0}));
        QCOMPARE(files.width, 320.0);
        QCOMPARE(files.height, 180.5);
        QVERIFY(file->archive);
        QCOMPARE(file->archive->size(), 1);
        // The emoji lies outside the basic plane and takes two UTF-16 units in a QString, so this
        // also covers the decoding of characters beyond 16 bits.
        QCOMPARE(file->archive->at(0).text, QStringLiteral("older été \U0001F600"));
        QCOMPARE(file->archive->at(0).pinned, false);
    }

    // Each row breaks a document that would otherwise load in one place, so that a refusal can be
    // put down to that place. A new row should keep to this, or it may pass for another reason.
    void refusedDocuments_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray valid = documentWithRecord(baseRecord());
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("whitespace") << QByteArray(" \n");
        // The document ends in }]}, so this cut removes exactly the ends of the record, the tiles
        // array and the top object, while every value is still complete.
        QTest::newRow("truncated") << valid.left(valid.size() - 3);
        QTest::newRow("trailing garbage") << valid + "x";
        QTest::newRow("array at top") << QByteArray("[]");
        // BAD is a placeholder swapped for raw bytes once the document is built, because a QString
        // cannot carry them there. The byte 0xFF occurs nowhere in valid UTF-8.
        QTest::newRow("invalid UTF-8 in a value")
            << documentWithRecord(with(baseRecord(), "text", "\"aBAD\"")).replace("BAD", QByteArray("\xff", 1));
        // 0xC3 announces a two-byte character, but the closing quote follows it. The key is
        // unknown, so this shows that keys which are not stored are checked as well.
        QTest::newRow("invalid UTF-8 in an unknown key")
            << object(with(baseTop(), "xBAD", "1")).replace("BAD", QByteArray("\xc3", 1));
        // 0xC0 0xAF is a slash spelled in two bytes instead of one, which UTF-8 forbids.
        QTest::newRow("overlong UTF-8")
            << object(with(baseTop(), "colorOrder", "[\"BAD\"]")).replace("BAD", QByteArray("\xc0\xaf", 2));
        QTest::newRow("lone surrogate escape") << documentWithRecord(with(baseRecord(), "text", "\"\\ud800\""));

        // Whatever is not stored is still checked in full.
        const QStringList unknownWrong = {
            "[1,]",
            "{\"a\" 1}",
            "{\"a\":1,}",
            "{1:2}",
            "[1 2]",
            "\"\\q\"",
            "\"\\u12\"",
            "\"\\u12G4\"",
            "\"\\udc00\"",
            "\"\\ud800\\u0041\"",
            "\"tab\tinside\"",
            "\"newline\ninside\"",
            "01",
            "1.",
            ".5",
            "-",
            "+1",
            "1e",
            "1e+",
            "0x10",
            "123456789012345678901",
            "18446744073709551616",
            "-9223372036854775809",
            "1e400",
            "-1e309",
            "tru",
            "nul",
            "True",
            "'a'",
            "1 2",
            QString(1024, '[') + QString(1024, ']'),
        };
        // The numbers sit just past the limits: 18446744073709551616 is one above the largest
        // unsigned 64-bit value and -9223372036854775809 one below the smallest signed one;
        // lenientReadings accepts their neighbours. The 1024 nested arrays lie inside the top
        // object and so make 1025 levels. Row names are cut to 24 characters to keep that one
        // readable.
        for (const QString &value : unknownWrong)
            QTest::newRow(qPrintable("unknown key = " + value.left(24))) << object(with(baseTop(), "x", value));
        QTest::newRow("control character in a key") << object(with(baseTop(), "a\u0001b", "1"));
        QTest::newRow("unknown key in a record") << documentWithRecord(with(baseRecord(), "x", "[nul]"));
        // All three colour components are present and valid, so the lone minus sign under the
        // unknown key is what must cause the refusal.
        QTest::newRow("unknown key in a colour")
            << documentWithRecord(with(baseRecord(), "customColor", "{\"red\":1,\"green\":0,\"blue\":0,\"x\":-}"));

        for (const char *key : {"version", "colorOrder", "tiles"})
            QTest::newRow(qPrintable(QStringLiteral("missing %1").arg(key))) << object(without(baseTop(), key));
        for (const char *key : {"id", "createdAt", "centerX", "centerY", "zRank", "kind"})
            QTest::newRow(qPrintable(QStringLiteral("record missing %1").arg(key)))
                << documentWithRecord(without(baseRecord(), key));

        // Null is refused for the required keys here, although it counts as absent for optional
        // ones such as "archive". 9223372036854775808 is one more than a signed 64-bit rank can
        // hold.
        const QList<QPair<QString, QString>> topWrong = {
            {"version", "\"1\""},
            {"version", "1.5"},
            {"version", "null"},
            {"colorOrder", "\"a\""},
            {"colorOrder", "[1]"},
            {"colorOrder", "null"},
            {"tiles", "{}"},
            {"tiles", "[1]"},
            {"tiles", "null"},
            {"excludedAppKeys", "[true]"},
            {"archive", "{}"},
            {"archiveCenterX", "\"0.5\""},
            {"archiveCenterY", "[]"},
            {"archiveZRank", "0.5"},
            {"archiveZRank", "9223372036854775808"},
            {"archiveCenterX", "NaN"},
            {"archiveCenterX", "Infinity"},
            {"archiveCenterX", "1e400"},
            {"archiveCenterX", "-1e999"},
        };
        for (const auto &[key, value] : topWrong)
            QTest::newRow(qPrintable(key + " = " + value)) << object(with(baseTop(), key, value));

        const QList<QPair<QString, QString>> recordWrong = {
            {"id", "42"},
            {"id", "null"},
            {"id", "\"{6F1C2B9E-3D4A-4B5C-8D6E-7F8091A2B3C4}\""},
            {"id", "\"6F1C2B9E3D4A4B5C8D6E7F8091A2B3C4\""},
            {"id", "\"../../../../../../../../../etc/pass\""},
            {"id", "\"6F1C2B9E-3D4A-4B5C-8D6E-7F8091A2B3C/\""},
            {"id", "\"6F1C2B9E-3D4A-4B5C-8D6E-7F8091A2B3C4/../../x\""},
            {"id", "\"6F1C2B9E-3D4A-4B5C-8D6E-7F8091A2B3C\\u0000\""},
            {"id", "\" 6F1C2B9E-3D4A-4B5C-8D6E-7F8091A2B3C4\""},
            {"createdAt", "\"2024-01-01\""},
            {"createdAt", "NaN"},
            {"centerX", "true"},
            {"centerY", "null"},
            {"zRank", "1.5"},
            {"zRank", "1e19"},
            {"zRank", "\"3\""},
            {"kind", "1"},
            {"kind", "null"},
            {"pinned", "\"true\""},
            {"pinned", "1"},
            {"colorSlot", "\"3\""},
            {"colorSlot", "2.5"},
            {"customColor", "{\"red\":1,\"green\":0.5}"},
            {"customColor", "{\"red\":1,\"green\":0.5,\"blue\":\"0\"}"},
            {"customColor", "[1,0.5,0]"},
            {"width", "\"320\""},
            {"height", "{}"},
            {"text", "5"},
            {"sourceAppName", "[]"},
            {"sourceBundleIdentifier", "false"},
            {"filePaths", "\"/tmp\""},
            {"filePaths", "[null]"},
            {"fileBookmarks", "[\"not base64!\"]"},
            {"fileBookmarks", "[\"AAE\"]"},
            {"fileBookmarks", "\"AAEC\""},
        };
        // Keys that baseRecord has are replaced and the others appended, so optional keys are
        // tested by the same loop.
        for (const auto &[key, value] : recordWrong)
            QTest::newRow(qPrintable("record " + key + " = " + value))
                << documentWithRecord(with(baseRecord(), key, value));
    }

    void refusedDocuments()
    {
        QFETCH(QByteArray, bytes);
        // A single bad value refuses the whole document; the reader does not hand back a board
        // with the bad part left out.
        QVERIFY(!decodeBoardFile(bytes));
    }

    // The check column names a branch in lenientReadings. A row with a name that has no branch
    // there fails, so a new kind of check needs both.
    void lenientReadings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("check");
        // What counts for an integer is its value, not its spelling: 3.0 and 3e0 are read as 3,
        // while 1.5 is refused in refusedDocuments.
        QTest::newRow("integer written as 3.0") << documentWithRecord(with(baseRecord(), "zRank", "3.0")) << "zRank3";
        QTest::newRow("integer written as 3e0") << documentWithRecord(with(baseRecord(), "zRank", "3e0")) << "zRank3";
        QTest::newRow("null optional") << documentWithRecord(
                                              with(with(baseRecord(), "pinned", "null"), "width", "null"))
                                       << "noPinnedNoWidth";
        QTest::newRow("null archive") << object(with(baseTop(), "archive", "null")) << "noArchive";
        // The reader keeps a kind it does not know as plain text, so code that uses the record has
        // to cope with other kinds.
        QTest::newRow("unknown kind decodes")
            << documentWithRecord(with(baseRecord(), "kind", "\"video\"")) << "kindVideo";
        QTest::newRow("whitespace everywhere")
            << QByteArray(" {\n \"version\" : 1 ,\t\"colorOrder\" : [ ] , \"tiles\" : [ ] } \n") << "empty";
        // The reader passes a higher version on without refusing it; whether to accept that
        // version is up to the caller.
        QTest::newRow("version 2 decodes") << object(with(baseTop(), "version", "2")) << "version2";
        // Holds the largest unsigned and the smallest signed 64-bit integers, an empty key, and
        // 1e-400, which is too small for a double. Underflow is accepted, whereas the overflowing
        // 1e400 is refused.
        QTest::newRow("unknown values of every kind")
            << object(with(baseTop(), "x",
                           "{\"a\":[1,-2.5e-3,0,-0,1E+2,18446744073709551615,-9223372036854775808,true,false,null,"
                           "\"\\u00e9\\ud83d\\ude00\\/\\b\"],\"b\":{},\"c\":[],\"\":1e-400}"))
            << "empty";
        // 1023 arrays inside the top object make 1024 levels, the deepest that is accepted; one
        // array more is a row in refusedDocuments.
        QTest::newRow("deepest nesting") << object(with(baseTop(), "x", QString(1023, '[') + QString(1023, ']')))
                                         << "empty";
        // with() sees a different key and appends this one after the plain "text", so the document
        // has both. Reading "hi" takes two things: the key is unescaped before it is matched, and
        // the later value replaces "hello".
        QTest::newRow("escaped key names")
            << documentWithRecord(with(baseRecord(), "t\\u0065xt", "\"hi\"")) << "textHi";
        // The value closes its own string and brings a second key along, giving
        // "text":"first","text":"hi" in the record.
        QTest::newRow("last of a repeated key wins")
            << documentWithRecord(with(baseRecord(), "text", "\"first\",\"text\":\"hi\"")) << "textHi";
        // Rounding to zero keeps the sign, so the result is -0.0.
        QTest::newRow("tiny number reads as zero")
            << documentWithRecord(with(baseRecord(), "centerX", "-1e-400")) << "centerXMinusZero";
        // Other writers use lower case; the id is the same.
        QTest::newRow("lower-case id") << documentWithRecord(
                                              with(baseRecord(), "id", "\"6f1c2b9e-3d4a-4b5c-8d6e-7f8091a2b3c4\""))
                                       << "sameId";
        QTest::newRow("mixed-case id") << documentWithRecord(
                                              with(baseRecord(), "id", "\"6f1C2b9E-3D4a-4B5c-8d6E-7F8091a2B3c4\""))
                                       << "sameId";
    }

    void lenientReadings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, check);
        const auto file = decodeBoardFile(bytes);
        // QVERIFY returns from the slot on failure, so the branches below can dereference file.
        // Those that read tiles.at(0) also rely on their row having been built with a record.
        QVERIFY(file);
        if (check == "zRank3")
            QCOMPARE(file->tiles.at(0).zRank, 3);
        else if (check == "noPinnedNoWidth")
            QVERIFY(!file->tiles.at(0).pinned && !file->tiles.at(0).width);
        else if (check == "noArchive")
            QVERIFY(!file->archive);
        else if (check == "kindVideo")
            QCOMPARE(file->tiles.at(0).kind, QStringLiteral("video"));
        else if (check == "version2")
            QCOMPARE(file->version, 2);
        else if (check == "empty")
            QVERIFY(file->tiles.isEmpty());
        else if (check == "textHi")
            QCOMPARE(file->tiles.at(0).text, QStringLiteral("hi"));
        else if (check == "centerXMinusZero")
            QVERIFY(file->tiles.at(0).centerX == 0 && std::signbit(file->tiles.at(0).centerX));
        else if (check == "sameId")
            QCOMPARE(canonicalIdString(file->tiles.at(0).id), recordId);
        else
            QFAIL(qPrintable("unknown check " + check));
    }

    // Parses the output with QJsonDocument, so that a mistake shared by the project's reader and
    // writer cannot hide.
    void writerLeavesOutAbsentKeysAndAlwaysWritesItsOwn()
    {
        BoardFile file;
        file.colorOrder = {"a"};
        TileRecord record = sampleRecord();
        TileRecord colored = sampleRecord();
        colored.customColor = TileColor{1, 0.5, 0};
        colored.pinned = true;
        colored.kind = QStringLiteral("files");
        colored.text.reset();
        colored.filePaths = QStringList{"/tmp/x"};
        // A list that is set but empty is left out of the record, as the check on "fileBookmarks"
        // below shows. The empty archive and excludedAppKeys, in contrast, are written as [].
        colored.fileBookmarks = QList<QByteArray>{};
        file.tiles = {record, colored};
        const auto bytes = encodeBoardFile(file);
        QVERIFY(bytes);
        // Holds because none of the strings in this board contains a space; it would fail for a
        // text with one even if the layout were compact.
        QVERIFY2(!bytes->contains(' ') && !bytes->contains('\n'), bytes->constData());

        const QJsonObject top = QJsonDocument::fromJson(*bytes).object();
        // QJsonObject returns its keys sorted, so these lists are alphabetical and say nothing
        // about the order in the file. The two archive centre keys are missing because they are
        // unset, while archiveZRank is written as 0.
        QCOMPARE(top.keys(),
                 (QStringList{"archive", "archiveZRank", "colorOrder", "excludedAppKeys", "tiles", "version"}));
        QCOMPARE(top["archive"].toArray().size(), 0);
        QCOMPARE(top["excludedAppKeys"].toArray().size(), 0);
        QCOMPARE(top["archiveZRank"].toInteger(), 0);
        const QJsonObject plain = top["tiles"].toArray()[0].toObject();
        QCOMPARE(plain.keys(),
                 (QStringList{"centerX", "centerY", "createdAt", "id", "kind", "pinned", "text", "zRank"}));
        // An unset pinned is written as false, so after a round trip it is no longer unset.
        QCOMPARE(plain["pinned"], QJsonValue(false));
        QCOMPARE(plain["id"].toString(), recordId);
        const QJsonObject files = top["tiles"].toArray()[1].toObject();
        QVERIFY(!files.contains("fileBookmarks"));
        QCOMPARE(files["customColor"].toObject(), (QJsonObject{{"red", 1}, {"green", 0.5}, {"blue", 0}}));
        // Looks at the raw bytes because the order of the colour components is lost once
        // QJsonObject has parsed them.
        QVERIFY(bytes->contains("\"customColor\":{\"red\":1,\"green\":0.5,\"blue\":0}"));

        file.archiveCenterX = 0.25;
        file.archiveCenterY = 0.75;
        file.excludedAppKeys = QStringList{"b"};
        file.archiveZRank = 4;
        const QJsonObject placed = QJsonDocument::fromJson(*encodeBoardFile(file)).object();
        QCOMPARE(placed["archiveCenterX"].toDouble(), 0.25);
        QCOMPARE(placed["archiveCenterY"].toDouble(), 0.75);
        QCOMPARE(placed["archiveZRank"].toInteger(), 4);
    }

    // Covers a plain number, an optional one, the date, a nested colour, a top-level value and a
    // record in the archive, since each has to be checked when it is written.
    void nonFiniteNumbersAreNotWritten_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("centerX") << "centerX";
        QTest::newRow("width") << "width";
        QTest::newRow("createdAt") << "createdAt";
        QTest::newRow("custom colour") << "customColor";
        QTest::newRow("archive centre") << "archiveCenterY";
        QTest::newRow("archived record") << "archive";
    }

    void nonFiniteNumbersAreNotWritten()
    {
        QFETCH(QString, field);
        // JSON has no spelling for NaN or infinity. Width gets infinity and the archived record
        // negative infinity, so that testing for NaN alone would not be enough.
        const double bad = field == "width" ? qInf() : qQNaN();
        BoardFile file;
        TileRecord record = sampleRecord();
        if (field == "centerX")
            record.centerX = bad;
        else if (field == "width")
            record.width = bad;
        else if (field == "createdAt")
            record.createdAt = Date{bad};
        else if (field == "customColor")
            record.customColor = TileColor{0, bad, 0};
        else if (field == "archiveCenterY")
            file.archiveCenterY = bad;
        // The branches above do nothing for "archive". The bad record goes into the archive alone
        // and tiles stays empty, so the failure has to come from writing the archive.
        if (field == "archive") {
            record.centerY = -qInf();
            file.archive = QList<TileRecord>{record};
        } else {
            file.tiles = {record};
        }
        // The whole encoding fails, and no document with the number left out or replaced is
        // produced.
        QVERIFY(!encodeBoardFile(file));
    }

    void doublesReadBackBitIdentical()
    {
        // Includes both zeros, the smallest subnormal, the limits of the type and values between
        // representable ones. 9007199254740993 is 2^53 + 1, for example, which the compiler
        // already rounds to 9007199254740992; the test is about the stored double, not the
        // literal.
        QList<double> values = {0.0,
                                -0.0,
                                0.1,
                                1.0 / 3.0,
                                2.0 / 3.0,
                                5e-324,
                                DBL_MIN,
                                DBL_MAX,
                                -DBL_MAX,
                                1e21,
                                1e-7,
                                123456789012345678.0,
                                9007199254740993.0,
                                4503599627370497.5,
                                787000000.123456789,
                                0.30000000000000004,
                                1e23,
                                -1e-300};
        // The fixed seed gives the same values in every run, so a failure can be repeated.
        QRandomGenerator random(42);
        for (int i = 0; i < 20000; ++i) {
            const auto bits = random.generate64();
            // Random bit patterns reach all exponents, including subnormals. Those that form NaN
            // or infinity are skipped because the writer refuses them.
            const double value = std::bit_cast<double>(bits);
            if (std::isfinite(value))
                values.append(value);
            // Adds numbers of more common size: a fraction below 1 times a power of ten from -20
            // to 19, as the upper bound of bounded() is exclusive.
            values.append(random.generateDouble() * std::pow(10.0, random.bounded(-20, 20)));
        }
        BoardFile file;
        for (double value : values) {
            TileRecord record = sampleRecord();
            record.id = QUuid::createUuid();
            record.centerX = value;
            // The negated value goes into the date, so each number is tested with both signs and
            // in two fields.
            record.createdAt = Date{-value};
            file.tiles.append(record);
        }
        file.archiveCenterX = values.last();
        const auto bytes = encodeBoardFile(file);
        QVERIFY(bytes);
        const auto decoded = decodeBoardFile(*bytes);
        QVERIFY(decoded);
        QCOMPARE(decoded->tiles.size(), values.size());
        for (qsizetype i = 0; i < values.size(); ++i) {
            const TileRecord &record = decoded->tiles[i];
            // Compares bits because QCOMPARE allows doubles a small tolerance and treats 0.0 and
            // -0.0 as equal, which would hide a wrong last digit or a lost sign.
            if (std::bit_cast<quint64>(record.centerX) != std::bit_cast<quint64>(values[i]) ||
                std::bit_cast<quint64>(record.createdAt.secondsSinceReference) != std::bit_cast<quint64>(-values[i]))
                QFAIL(qPrintable(QStringLiteral("%1 did not round-trip").arg(values[i], 0, 'g', 17)));
        }
    }

    // The expected text has the fewest digits that read back as the same double: 0.1 needs one,
    // while 0.1 + 0.2 is a neighbour of 0.3 and needs all seventeen.
    void doublesUseTheShortestForm_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("tenth") << 0.1 << QByteArray("0.1");
        QTest::newRow("integral") << 320.0 << QByteArray("320");
        QTest::newRow("sum") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
        QTest::newRow("large") << 1e21 << QByteArray("1e+21");
        QTest::newRow("tiny") << 5e-324 << QByteArray("5e-324");
        // Unlike 320, this keeps a fraction: a reader that took -0 for an integer would get plain
        // 0 and lose the sign.
        QTest::newRow("negative zero keeps its sign") << -0.0 << QByteArray("-0.0");
    }

    void doublesUseTheShortestForm()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QByteArray out;
        appendJsonDouble(out, value);
        QCOMPARE(out, text);
    }

    void stringsRoundTrip()
    {
        // Covers characters that JSON requires to be escaped, a leading NUL that would end a C
        // string, separators and a byte order mark that are legal unescaped, and a quote after
        // 100000 plain characters, where an escape follows a long run. QString() compares equal to
        // an empty string, so the test does not tell null from empty.
        const QStringList texts = {
            QStringLiteral("quote \" backslash \\ slash /"),
            QString::fromUtf16(u"controls \u0001\u001f\b\f\n\r\t end"),
            QString(QChar(0)) + QStringLiteral("nul first"),
            QString::fromUtf16(u"line sep \u2028 para \u2029 bom \ufeff"),
            QStringLiteral("emoji \U0001F600 and CJK 漢字"),
            QString(100000, QLatin1Char('x')) + QLatin1Char('"') + QString(17, QLatin1Char('y')),
            QString(),
        };
        BoardFile file;
        file.colorOrder = texts;
        for (const QString &text : texts) {
            TileRecord record = sampleRecord();
            record.id = QUuid::createUuid();
            record.text = text;
            record.sourceAppName = text;
            file.tiles.append(record);
        }
        const auto bytes = encodeBoardFile(file);
        QVERIFY(bytes);
        // An independent parser must accept the output too, since the project's own reader could
        // share an error with the writer.
        QVERIFY(QJsonDocument::fromJson(*bytes).isObject());
        const auto decoded = decodeBoardFile(*bytes);
        QVERIFY(decoded);
        QCOMPARE(decoded->colorOrder, texts);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QCOMPARE(decoded->tiles[i].text, texts[i]);
            QCOMPARE(decoded->tiles[i].sourceAppName, texts[i]);
        }
    }

    void recordsRoundTrip()
    {
        TileRecord full = sampleRecord();
        full.sourceAppName = QStringLiteral("Notes");
        full.sourceBundleIdentifier = QStringLiteral("org.example.Notes");
        full.colorSlot = -3;
        full.customColor = TileColor{0.1, 0.2, 0.3};
        full.pinned = true;
        full.width = 200.5;
        full.height = 99;
        // The two ends of the 64-bit range show that ranks do not pass through a double:
        // 9223372036854775807 would come back as 9223372036854775808, which does not fit.
        full.zRank = std::numeric_limits<qint64>::min();
        TileRecord files = sampleRecord();
        files.id = QUuid::createUuid();
        files.kind = QStringLiteral("files");
        files.text.reset();
        files.filePaths = QStringList{"/a", "/b"};
        // An empty bookmark inside the list has to keep its place, unlike an empty list, which is
        // not written at all.
        files.fileBookmarks = QList<QByteArray>{QByteArray(), QByteArray(300, '\xfe')};
        files.zRank = std::numeric_limits<qint64>::max();
        files.pinned = false; // always written
        BoardFile file;
        file.colorOrder = {"x", "y"};
        file.excludedAppKeys = QStringList{"z"};
        file.tiles = {full};
        file.archive = QList<TileRecord>{files};
        file.archiveCenterX = 0.5;
        file.archiveCenterY = 0.125;
        file.archiveZRank = 9;
        const auto decoded = decodeBoardFile(*encodeBoardFile(file));
        QVERIFY(decoded);
        // The parts are compared before the whole, so that a failure tells which list differs.
        QCOMPARE(decoded->tiles, file.tiles);
        QCOMPARE(decoded->archive, file.archive);
        QCOMPARE(*decoded, file);
    }

    // The reader works in the caller's buffer and stops at the end of the view it is given,
    // whatever follows in memory.
    void readerStopsAtTheEndOfItsView()
    {
        const QByteArray document = readFixture("full.json");
        const QByteArray followed = document + "garbage";
        const auto whole = decodeBoardFile(document);
        // The view has the length of the document, but the bytes of "garbage" follow directly in
        // memory. Reading past the end would refuse the document as having trailing content.
        const auto prefix = decodeBoardFile(QByteArrayView(followed).first(document.size()));
        QVERIFY(whole && prefix);
        QCOMPARE(*prefix, *whole);
        // Cut inside a string, a number and a literal: refused, although the bytes after the
        // cut would complete the document.
        for (const QString &value :
             {QStringLiteral("\"hello\""), QStringLiteral("787000000.25"), QStringLiteral("false")}) {
            const QByteArray bytes = object(with(baseTop(), "x", value));
            // The complete document has to load first; otherwise the refusal of the cut one would
            // prove nothing.
            QVERIFY(decodeBoardFile(bytes));
            // Keeps three bytes of the value: "he with its opening quote, 787 or fal. 787 is a
            // number in itself, but the closing brace is still missing, so the document is refused
            // as well.
            QVERIFY(!decodeBoardFile(QByteArrayView(bytes).first(bytes.indexOf(value.toUtf8()) + 3)));
        }
    }

    void canonicalIds_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("canonical") << QByteArray("6F1C2B9E-3D4A-4B5C-8D6E-7F8091A2B3C4") << true;
        QTest::newRow("nil") << QByteArray("00000000-0000-0000-0000-000000000000") << true;
        QTest::newRow("lower case") << QByteArray("6f1c2b9e-3d4a-4b5c-8d6e-7f8091a2b3c4") << true;
        QTest::newRow("not hex") << QByteArray("6G1C2B9E-3D4A-4B5C-8D6E-7F8091A2B3C4") << false;
        QTest::newRow("braces") << QByteArray("{6F1C2B9E-3D4A-4B5C-8D6E-7F8091A2B3C4}") << false;
        // Still 36 characters, with the first hyphen one place too far right, so the position of
        // each hyphen matters and not just their number.
        QTest::newRow("hyphen misplaced") << QByteArray("6F1C2B9E3-D4A-4B5C-8D6E-7F8091A2B3C4") << false;
        QTest::newRow("dot dot") << QByteArray("..111111-2222-3333-4444-555555555555") << false;
        QTest::newRow("slash") << QByteArray("6F1C2B9E-3D4A-4B5C-8D6E-7F8091A2B/C4") << false;
        QTest::newRow("too long") << QByteArray("6F1C2B9E-3D4A-4B5C-8D6E-7F8091A2B3C4A") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void canonicalIds()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        // The view carries its own length, so the parser is tested on exactly these characters,
        // including none at all for the empty row.
        const auto id = parseCanonicalId(std::string_view(text.constData(), size_t(text.size())));
        QCOMPARE(id.has_value(), accepted);
        // Written back in upper case, whatever case it was read in.
        if (accepted)
            QCOMPARE(canonicalIdString(*id).toLatin1(), text.toUpper());
    }
};

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestBoardDocument)
#include "test_board_document.moc"
