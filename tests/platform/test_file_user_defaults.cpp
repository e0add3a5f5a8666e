// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/AtomicFile.h"
#include "platform/FileUserDefaults.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <cerrno>
#include <cmath>
#include <limits>
#include <sys/stat.h>

using namespace tesserine;
using tesserine::test::IsolatedHome;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty one give
// the same result here. Tests that need to tell them apart check for existence separately.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Puts arbitrary bytes on disk without going through the store, creating the parent folders first.
// The Qt Test macros return only from the function they stand in, so after a failure here the test
// is marked failed but the caller still runs on.
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    // The local object closes the file on return, which flushes the bytes before the caller opens
    // a store on them.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// JSON written with single quotes, which keeps the samples readable.
QByteArray json(const char *text)
{
    // Every single quote is swapped, so {'format':1} becomes {"format":1}. A sample therefore
    // cannot hold an apostrophe as part of its text.
    return QByteArray(text).replace('\'', '"');
}

// Gives 0 when the path cannot be examined, which matches none of the modes the tests expect, so a
// missing file fails the comparison.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // The mask drops the file type bits and keeps the permissions: a regular file with mode
    // 0100600 gives 0600.
    return st.st_mode & 07777;
}

QStringList entriesOf(const QString &directory)
{
    // Hidden entries are included so that a leftover temporary file with a leading dot would show
    // up too. Sorting by name makes the result comparable with a fixed list.
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Checks the file-backed store from the outside: a test changes values through one
// FileUserDefaults, then looks at the file itself or opens a second store on the same folder to
// see what survived. Qt Test runs each private slot as a test, and a slot ending in _data fills
// the table whose rows the slot of the same name then runs through one at a time. Each test builds
// its own IsolatedHome before any store, so no test sees another's settings.
class TestFileUserDefaults : public QObject {
    Q_OBJECT

private slots:
    // "written" goes into setValue and "expected" is what must come back, in type as well as
    // value. The two differ where the store widens a type or normalises a date.
    void valuesKeepTheirTypeAcrossReload_data()
    {
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("expected");

        // The odd 891 milliseconds make any rounding to whole seconds visible.
        const auto date = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 891), Qt::UTC);
        QTest::newRow("true") << QVariant(true) << QVariant(true);
        QTest::newRow("false") << QVariant(false) << QVariant(false);
        QTest::newRow("zero") << QVariant(qint64(0)) << QVariant(qint64(0));
        QTest::newRow("int becomes 64-bit") << QVariant(int(-42)) << QVariant(qint64(-42));
        QTest::newRow("unsigned becomes 64-bit") << QVariant(uint(7)) << QVariant(qint64(7));
        // 9223372036854775807 has no exact double; it would round up to 9223372036854775808. The
        // row therefore fails if integers pass through a double on their way to or from the file.
        QTest::newRow("largest integer") << QVariant(std::numeric_limits<qint64>::max())
                                         << QVariant(std::numeric_limits<qint64>::max());
        QTest::newRow("smallest integer")
            << QVariant(std::numeric_limits<qint64>::min()) << QVariant(std::numeric_limits<qint64>::min());
        // JSON text alone does not separate 18 from 18.0, so this needs the type to be stored
        // along with the number.
        QTest::newRow("integral double stays double") << QVariant(18.0) << QVariant(18.0);
        QTest::newRow("fraction") << QVariant(0.1) << QVariant(0.1);
        // The smallest positive double, which turns into zero if the text form loses precision.
        // The next row is the largest finite one.
        QTest::newRow("tiny") << QVariant(5e-324) << QVariant(5e-324);
        QTest::newRow("huge") << QVariant(1.7976931348623157e308) << QVariant(1.7976931348623157e308);
        // JSON has no literal for infinity, so this value cannot be stored as a plain number.
        QTest::newRow("infinity") << QVariant(HUGE_VAL) << QVariant(HUGE_VAL);
        // 0.5 is exact in both float and double, so widening changes the type but not the value.
        QTest::newRow("float becomes double") << QVariant(0.5f) << QVariant(0.5);
        QTest::newRow("empty string") << QVariant(QString()) << QVariant(QString());
        QTest::newRow("numeric string stays string")
            << QVariant(QStringLiteral("18")) << QVariant(QStringLiteral("18"));
        QTest::newRow("unicode string") << QVariant(QStringLiteral("caf\u00e9 \"\\\n\U0001F600"))
                                        << QVariant(QStringLiteral("caf\u00e9 \"\\\n\U0001F600"));
        QTest::newRow("date to the millisecond") << QVariant(date) << QVariant(date);
        // 05:06:07.891 at one hour ahead of UTC is the instant 04:06:07.891 UTC, hence the 3600
        // seconds taken off.
        QTest::newRow("local date becomes UTC")
            << QVariant(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 891), Qt::OffsetFromUTC, 3600))
            << QVariant(date.addSecs(-3600));
    }

    void valuesKeepTheirTypeAcrossReload()
    {
        QFETCH(QVariant, written);
        QFETCH(QVariant, expected);
        IsolatedHome home;
        {
            // This store goes out of scope before the next one opens, so the values read later can
            // only come from the file.
            FileUserDefaults defaults;
            defaults.setValue(QStringLiteral("Key"), written);
            // The conversion must already show in memory: an int reads back as 64-bit at once, not
            // only after a reload.
            QCOMPARE(defaults.value(QStringLiteral("Key")).typeId(), expected.typeId());
        }
        FileUserDefaults reloaded;
        // An empty path means the store accepted the file it had written itself instead of moving
        // it away as damaged.
        QVERIFY(reloaded.setAsidePath().isEmpty());
        const QVariant read = reloaded.value(QStringLiteral("Key"));
        QCOMPARE(read.typeId(), expected.typeId());
        QCOMPARE(read, expected);
        // Two QDateTime values compare equal when they name the same instant, whatever their time
        // zone, so the UTC form needs its own check.
        if (expected.typeId() == QMetaType::QDateTime)
            QCOMPARE(read.toDateTime().timeSpec(), Qt::UTC);
    }

    // Kept out of the table because NaN is not equal to itself and the comparison there relies on
    // equality.
    void notANumberSurvivesReload()
    {
        IsolatedHome home;
        // Writes through an explicit folder and reads through the default one, so the test also
        // needs both to name the same place.
        FileUserDefaults(home.configHome() + QStringLiteral("/Tesserine")).setDouble(QStringLiteral("n"), std::nan(""));
        const std::optional<double> read = FileUserDefaults().doubleValue(QStringLiteral("n"));
        QVERIFY(read && std::isnan(*read));
    }

    // The values are all variations of one (true, 1, 1.0, "1"), which a lenient conversion would
    // happily turn into each other. Every key is read through all five typed getters, and only the
    // getter matching the stored type may return something.
    void typedReadsInsistOnTheType()
    {
        IsolatedHome home;
        FileUserDefaults defaults;
        defaults.setBool(QStringLiteral("b"), true);
        defaults.setInteger(QStringLiteral("i"), 1);
        defaults.setDouble(QStringLiteral("d"), 1.0);
        defaults.setString(QStringLiteral("s"), QStringLiteral("1"));
        defaults.setDate(QStringLiteral("t"), QDateTime::currentDateTimeUtc());
        const QStringList keys{QStringLiteral("b"), QStringLiteral("i"), QStringLiteral("d"), QStringLiteral("s"),
                               QStringLiteral("t")};
        for (const QString &key : keys) {
            QCOMPARE(defaults.boolValue(key).has_value(), key == QLatin1String("b"));
            QCOMPARE(defaults.integerValue(key).has_value(), key == QLatin1String("i"));
            QCOMPARE(defaults.doubleValue(key).has_value(), key == QLatin1String("d"));
            QCOMPARE(defaults.stringValue(key).has_value(), key == QLatin1String("s"));
            QCOMPARE(defaults.dateValue(key).has_value(), key == QLatin1String("t"));
        }
        QVERIFY(!defaults.integerValue(QStringLiteral("absent")));
        QVERIFY(!defaults.contains(QStringLiteral("absent")));
    }

    void unsupportedValuesLeaveTheStoreAlone_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("a")});
        QTest::newRow("bytes") << QVariant(QByteArray("x"));
        // A valid QVariant holding an invalid date. This differs from an invalid QVariant, which
        // deletes the key.
        QTest::newRow("invalid date") << QVariant(QDateTime());
        // 18446744073709551615 is above the signed limit of 9223372036854775807 and would turn
        // negative if it were simply cast.
        QTest::newRow("unsigned above the 64-bit range") << QVariant(std::numeric_limits<quint64>::max());
    }

    void unsupportedValuesLeaveTheStoreAlone()
    {
        QFETCH(QVariant, value);
        IsolatedHome home;
        FileUserDefaults defaults;
        // A known value is stored first, so that a rejected write can be told from one that
        // deletes or replaces the key.
        defaults.setInteger(QStringLiteral("Key"), 5);
        const QByteArray before = readAll(defaults.filePath());
        defaults.setValue(QStringLiteral("Key"), value);
        QCOMPARE(defaults.value(QStringLiteral("Key")), QVariant(qint64(5)));
        // Comparing the raw bytes shows that the rejected value did not reach the file in any
        // form.
        QCOMPARE(readAll(defaults.filePath()), before);
    }

    // Covers both ways to delete, remove() and setting an invalid QVariant. The third key shows
    // that its neighbours survive, and reading from a second store shows that the deletions
    // reached the disk.
    void removeAndInvalidValueDeleteTheKey()
    {
        IsolatedHome home;
        {
            FileUserDefaults defaults;
            defaults.setInteger(QStringLiteral("a"), 1);
            defaults.setInteger(QStringLiteral("b"), 2);
            defaults.setInteger(QStringLiteral("c"), 3);
            defaults.remove(QStringLiteral("a"));
            defaults.setValue(QStringLiteral("b"), QVariant());
        }
        FileUserDefaults reloaded;
        QVERIFY(!reloaded.contains(QStringLiteral("a")));
        QVERIFY(!reloaded.contains(QStringLiteral("b")));
        QCOMPARE(reloaded.integerValue(QStringLiteral("c")), std::optional<qint64>(3));
    }

    void defaultDirectoryFollowsXdg_data()
    {
        QTest::addColumn<QByteArray>("configHome");
        QTest::addColumn<QString>("expected"); // relative to HOME, or absolute
        QTest::newRow("set") << QByteArray("/somewhere/config") << QStringLiteral("/somewhere/config/Tesserine");
        QTest::newRow("trailing slash") << QByteArray("/somewhere/config/")
                                        << QStringLiteral("/somewhere/config/Tesserine");
        // Set but empty, unlike the last row, whose null array stands for a variable that is not
        // set at all. Both must lead to the same fallback.
        QTest::newRow("empty") << QByteArray("") << QStringLiteral("~/.config/Tesserine");
        QTest::newRow("relative is ignored") << QByteArray("config") << QStringLiteral("~/.config/Tesserine");
        QTest::newRow("unset") << QByteArray() << QStringLiteral("~/.config/Tesserine");
    }

    void defaultDirectoryFollowsXdg()
    {
        QFETCH(QByteArray, configHome);
        QFETCH(QString, expected);
        IsolatedHome home;
        // isNull() tells QByteArray() from QByteArray(""); isEmpty() would be true for both and
        // the "empty" row would never set the variable.
        if (configHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", configHome);
        // The rows are built before the temporary home exists, so they carry a "~" that is filled
        // in here. Absolute expectations contain none and stay as they are.
        expected.replace(QStringLiteral("~"), home.path());
        QCOMPARE(FileUserDefaults::defaultDirectory(), expected);
    }

    void folderAndFileArePrivate()
    {
        IsolatedHome home;
        // A fresh config home: every folder made on the way is private.
        const QString configHome = home.path() + QStringLiteral("/fresh/config");
        // Set before the store is built, because the default folder depends on it.
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
        FileUserDefaults defaults;
        QCOMPARE(defaults.directory(), configHome + QStringLiteral("/Tesserine"));
        QVERIFY(!QFileInfo::exists(defaults.directory())); // nothing is written before a change
        defaults.setBool(QStringLiteral("k"), true);
        QCOMPARE(modeOf(configHome), mode_t(0700));
        QCOMPARE(modeOf(defaults.directory()), mode_t(0700));
        QCOMPARE(modeOf(defaults.filePath()), mode_t(0600));
        // Only the file itself: no temporary file is left behind by a write.
        for (int i = 0; i < 5; ++i)
            defaults.setInteger(QStringLiteral("n"), i);
        // Five more writes have replaced the file by now, so a temporary left by any of them would
        // appear as an extra entry.
        QCOMPARE(entriesOf(defaults.directory()), QStringList{QLatin1String(FileUserDefaults::fileName)});
    }

    void existingLaxPermissionsAreTightened()
    {
        IsolatedHome home;
        const QString directory = home.configHome() + QStringLiteral("/Tesserine");
        const QString path = directory + QStringLiteral("/") + QLatin1String(FileUserDefaults::fileName);
        // Shows the layout of the file: a format number and a "values" object, in which each key
        // maps to an entry with its type and value.
        writeRaw(path, json("{'format':1,'values':{'a':{'type':'integer','value':1}}}"));
        // The modes are set explicitly because those of newly created files depend on the umask of
        // whoever runs the test.
        QVERIFY(::chmod(QFile::encodeName(directory).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        FileUserDefaults defaults;
        QCOMPARE(defaults.integerValue(QStringLiteral("a")), std::optional<qint64>(1));
        // The permissions are checked after a write, so the test says nothing about whether
        // reading alone tightens them.
        defaults.setInteger(QStringLiteral("a"), 2);
        QCOMPARE(modeOf(directory), mode_t(0700));
        QCOMPARE(modeOf(path), mode_t(0600));
    }

    void unreadableFileIsSetAsideAndStoreStartsEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        // The length is passed because the data starts with a zero byte, at which a plain C string
        // would end and leave the array empty. The 14 bytes are the 13 spelled out plus the
        // literal's own terminator.
        QTest::newRow("garbage") << QByteArray("\x00\xff\xfe garbage \x01", 14);
        QTest::newRow("truncated") << json("{'format':1,'values':{'a':{'type':'bool','val");
        QTest::newRow("array at the root") << json("[{'type':'bool','value':true}]");
        QTest::newRow("string at the root") << json("'values'");
        QTest::newRow("values missing") << json("{'format':1}");
        QTest::newRow("values not an object") << json("{'format':1,'values':[1,2]}");
        // The brackets balance, so this is not another truncated file; what it adds is the nesting
        // depth.
        QTest::newRow("deeply nested") << QByteArray(4000, '[') + QByteArray(4000, ']');
        QTest::newRow("old plist") << QByteArray("<?xml version=\"1.0\"?><plist><dict/></plist>");
        // Well-formed, with a proper entry for "a", so only its size of 5242880 characters and a
        // little more can get it refused.
        QTest::newRow("larger than any real store") << (json("{'format':1,'values':{'a':{'type':'string','value':'") +
                                                        QByteArray(5 * 1024 * 1024, 'x') + json("'}}}"));
    }

    // Here the file as a whole is unusable. It must be moved away with its bytes intact, leaving
    // the path free for a new file, and the store must carry on as if empty.
    void unreadableFileIsSetAsideAndStoreStartsEmpty()
    {
        QFETCH(QByteArray, content);
        IsolatedHome home;
        const QString directory = FileUserDefaults::defaultDirectory();
        const QString path = directory + QStringLiteral("/") + QLatin1String(FileUserDefaults::fileName);
        // The content has to be in place before the store is built, since the store is expected to
        // find it there.
        writeRaw(path, content);

        FileUserDefaults defaults;
        QVERIFY(!defaults.contains(QStringLiteral("a")));
        QVERIFY(!defaults.setAsidePath().isEmpty());
        QVERIFY(defaults.setAsidePath().startsWith(path + QStringLiteral(".damaged-")));
        QCOMPARE(readAll(defaults.setAsidePath()), content);
        QVERIFY(!QFileInfo::exists(path));

        // The store works from here on, and the damaged copy stays where it was put.
        defaults.setInteger(QStringLiteral("a"), 7);
        // The replacement file must load normally, so a second store sets nothing aside.
        FileUserDefaults reloaded;
        QVERIFY(reloaded.setAsidePath().isEmpty());
        QCOMPARE(reloaded.integerValue(QStringLiteral("a")), std::optional<qint64>(7));
        QCOMPARE(readAll(defaults.setAsidePath()), content);
    }

    void folderInPlaceOfTheFileIsSetAside()
    {
        IsolatedHome home;
        const QString path =
            FileUserDefaults::defaultDirectory() + QStringLiteral("/") + QLatin1String(FileUserDefaults::fileName);
        // Creates a folder with the very name the store wants for its file. It must be moved out
        // of the way as a folder before the first write can succeed.
        QVERIFY(QDir().mkpath(path));
        FileUserDefaults defaults;
        QVERIFY(QFileInfo(defaults.setAsidePath()).isDir());
        defaults.setBool(QStringLiteral("k"), true);
        QCOMPARE(FileUserDefaults().boolValue(QStringLiteral("k")), std::optional<bool>(true));
    }

    void secondSetAsideInTheSameInstantGetsItsOwnName()
    {
        IsolatedHome home;
        const QString path =
            FileUserDefaults::defaultDirectory() + QStringLiteral("/") + QLatin1String(FileUserDefaults::fileName);
        writeRaw(path, "first");
        // The temporary store moves the file away, which frees the path for the second round. The
        // two rounds follow each other directly, so a name made from the time alone could repeat.
        const QString first = FileUserDefaults().setAsidePath();
        writeRaw(path, "second");
        const QString second = FileUserDefaults().setAsidePath();
        QVERIFY(first != second);
        // Both copies are read only after the second round, which shows that it did not overwrite
        // the first.
        QCOMPARE(readAll(first), QByteArray("first"));
        QCOMPARE(readAll(second), QByteArray("second"));
    }

    // Each row is one entry placed next to a good one. Trouble inside a single entry must not
    // condemn the whole file, unlike the cases where the outer structure is broken.
    void entriesItCannotReadAreHiddenButKept_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("unknown type") << json("{'type':'data','value':'AAEC'}");
        QTest::newRow("integer with a fraction") << json("{'type':'integer','value':1.5}");
        // 1e30 is far beyond the 64-bit limit of about 9.2e18.
        QTest::newRow("integer beyond 64 bits") << json("{'type':'integer','value':1e30}");
        QTest::newRow("integer as text") << json("{'type':'integer','value':'18'}");
        QTest::newRow("bool as text") << json("{'type':'bool','value':'yes'}");
        QTest::newRow("double as other text") << json("{'type':'double','value':'lots'}");
        QTest::newRow("date that is no date") << json("{'type':'date','value':'tomorrow'}");
        QTest::newRow("string as number") << json("{'type':'string','value':3}");
        QTest::newRow("no type") << json("{'value':true}");
        QTest::newRow("bare value") << json("true");
    }

    void entriesItCannotReadAreHiddenButKept()
    {
        QFETCH(QByteArray, entry);
        IsolatedHome home;
        const QString path =
            FileUserDefaults::defaultDirectory() + QStringLiteral("/") + QLatin1String(FileUserDefaults::fileName);
        // Only the opening part goes through json(); the entry was converted when its row was
        // built. The closing braces end "values" and the root object.
        writeRaw(path, json("{'format':1,'values':{'good':{'type':'string','value':'ok'},'odd':") + entry + "}}");
        {
            FileUserDefaults defaults;
            QVERIFY(defaults.setAsidePath().isEmpty());
            QCOMPARE(defaults.stringValue(QStringLiteral("good")), std::optional<QString>(QStringLiteral("ok")));
            QVERIFY(!defaults.contains(QStringLiteral("odd")));
            // Changing another key forces the file to be rewritten while the store holds an entry
            // it cannot interpret.
            defaults.setBool(QStringLiteral("other"), true);
        }
        // A rewrite keeps the entry exactly as it was.
        const QJsonObject values =
            QJsonDocument::fromJson(readAll(path)).object().value(QStringLiteral("values")).toObject();
        // A JSON document needs an array or object at its root, so the entry is wrapped in an
        // array for parsing and taken out again. Without this the bare true row could not be
        // compared. The comparison is between parsed values, so spacing and key order do not
        // matter.
        QCOMPARE(values.value(QStringLiteral("odd")), QJsonDocument::fromJson("[" + entry + "]").array().first());
        QVERIFY(values.contains(QStringLiteral("other")));

        // Until this version writes the key itself.
        FileUserDefaults defaults;
        defaults.setInteger(QStringLiteral("odd"), 4);
        QCOMPARE(FileUserDefaults().integerValue(QStringLiteral("odd")), std::optional<qint64>(4));
    }

    void writeFailureKeepsTheValueInMemory()
    {
        IsolatedHome home;
        const QString blocker = home.path() + QStringLiteral("/plain-file");
        writeRaw(blocker, "not a folder");
        // The parent of the requested folder is a plain file, so the folder cannot be created.
        // Unlike removed permissions, this also holds when the tests run as root.
        FileUserDefaults defaults(blocker + QStringLiteral("/Tesserine"));
        defaults.setString(QStringLiteral("k"), QStringLiteral("v"));
        QCOMPARE(defaults.stringValue(QStringLiteral("k")), std::optional<QString>(QStringLiteral("v")));
        QCOMPARE(readAll(blocker), QByteArray("not a folder"));
    }

    // A write that fails half-way (or whose sync fails) leaves the last good file and no
    // temporary; the value is kept and written with the next change.
    void failedWriteKeepsTheLastGoodFile_data()
    {
        QTest::addColumn<bool>("failWrite");
        QTest::newRow("write") << true;
        QTest::newRow("fsync") << false;
    }
    void failedWriteKeepsTheLastGoodFile()
    {
        QFETCH(bool, failWrite);
        IsolatedHome home;
        FileUserDefaults defaults;
        // Writes a good file with the real calls first, to have something the failed write could
        // damage.
        defaults.setInteger(QStringLiteral("k"), 1);
        const QByteArray good = readAll(defaults.filePath());

        // A failing check returns from the test early. The guard puts the real calls back even
        // then, so later tests do not inherit the failing ones.
        const auto restore = qScopeGuard([] { setFileWriteCallsForTesting({}); });
        FileWriteCalls failing;
        if (failWrite)
            failing.write = [](int, const void *, size_t) -> ssize_t {
                // Sets errno before returning -1, as the system call does, so the writer sees a
                // full disk.
                errno = ENOSPC;
                return -1;
            };
        else
            failing.fsync = [](int) {
                errno = EIO;
                return -1;
            };
        setFileWriteCallsForTesting(failing);
        // Has to come before the write that causes the warning. Qt Test also fails the test if the
        // announced message never appears, so this checks that the failure is reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cannot write user defaults")));
        defaults.setInteger(QStringLiteral("k"), 2);
        // Restored here as well as in the guard, because the write further down has to succeed.
        setFileWriteCallsForTesting({});

        QCOMPARE(readAll(defaults.filePath()), good);
        QCOMPARE(entriesOf(defaults.directory()), QStringList{QLatin1String(FileUserDefaults::fileName)});
        // Memory now holds 2 while the file still says 1.
        QCOMPARE(defaults.integerValue(QStringLiteral("k")), std::optional<qint64>(2));
        // Changing a different key writes out the whole store, which carries the pending 2 to
        // disk.
        defaults.setBool(QStringLiteral("other"), true);
        QCOMPARE(FileUserDefaults().integerValue(QStringLiteral("k")), std::optional<qint64>(2));
    }

    void atomicWriteReplacesWholeFile()
    {
        IsolatedHome home;
        const QString path = home.path() + QStringLiteral("/file.json");
        // The old content is much longer than the new, so writing over it in place without
        // truncating would leave a tail of old bytes.
        writeRaw(path, QByteArray(1000, 'o'));
        QVERIFY(writeFileAtomically(path, "new"));
        QCOMPARE(readAll(path), QByteArray("new"));
        QCOMPARE(modeOf(path), mode_t(0600));
        // A missing parent folder makes the write fail; the writer does not create it.
        QVERIFY(!writeFileAtomically(home.path() + QStringLiteral("/missing/file"), "x"));
        // Filtered by name because the home may hold entries of its own. A "missing" folder would
        // not match, but a temporary named after either target would.
        QCOMPARE(entriesOf(home.path()).filter(QStringLiteral("file")), QStringList{QStringLiteral("file.json")});
    }
};

// Runs with a core application only, so the tests need no display.
QTEST_GUILESS_MAIN(TestFileUserDefaults)
#include "test_file_user_defaults.moc"
