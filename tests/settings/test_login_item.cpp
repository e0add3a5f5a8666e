// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "settings/LoginItem.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace tesserine;
using namespace tesserine::test;

namespace {

// Used only as text: no test creates or runs a file here. The path has no reserved characters, so
// it appears unquoted after Exec=.
const QString binary = QStringLiteral("/opt/tesserine/bin/tesserine");

// Creates or truncates the file but not its parent folder. The file is closed on return, so a
// caller can inspect it at once.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that can't be opened reads as empty, so comparing the result with non-empty text also
// proves that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the permission bits and drops the file type. A failed stat gives 0, which can't match the
// 0644 or 0700 the tests expect.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

// Checks how the autostart entry is named, escaped, written, read back and removed. Text rules are
// tested through LoginItem's static functions. Tests that switch the item on or off, or read its
// state, pass it an explicit folder, in most cases inside a temporary directory made afresh for
// each row. Only the default-folder test relies on the environment, which the isolated home member
// sets up before any test function runs.
class TestLoginItem : public QObject {
    Q_OBJECT

    IsolatedHome m_home;

private slots:
    void defaultFolderFollowsXdgConfigHome()
    {
        QCOMPARE(LoginItem().entryPath(),
                 m_home.configHome() + QStringLiteral("/autostart/app.tesserine.Tesserine.desktop"));
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        // The base directory rules say a relative value is to be ignored, so the folder falls back
        // to .config under the home directory.
        qputenv("XDG_CONFIG_HOME", "relative/config");
        QCOMPARE(LoginItem::defaultDirectory(), m_home.path() + QStringLiteral("/.config/autostart"));
        // The environment belongs to the whole process, so later test functions would otherwise
        // inherit the relative value.
        qputenv("XDG_CONFIG_HOME", saved);
    }

    // The expected strings carry C++ escaping on top of the two levels under test. In the
    // backslash row one backslash becomes two by quoting and four by the string rule, which the
    // literal spells as eight. Quotes appear only where a character demands them, so the plain,
    // percent and non-ASCII rows stay bare.
    void execArgumentQuotesWhatTheDesktopEntryRulesReserve_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << binary << binary;
        QTest::newRow("space") << QStringLiteral("/home/ann/My Apps/tesserine")
                               << QStringLiteral("\"/home/ann/My Apps/tesserine\"");
        // Inside quotes a double quote, dollar, backtick or backslash takes a backslash, and every
        // backslash is then doubled as a string value.
        QTest::newRow("double quote") << QStringLiteral("/opt/a\"b/tesserine")
                                      << QStringLiteral("\"/opt/a\\\\\"b/tesserine\"");
        QTest::newRow("dollar") << QStringLiteral("/opt/$HOME/tesserine")
                                << QStringLiteral("\"/opt/\\\\$HOME/tesserine\"");
        QTest::newRow("backtick") << QStringLiteral("/opt/`id`/tesserine")
                                  << QStringLiteral("\"/opt/\\\\`id\\\\`/tesserine\"");
        QTest::newRow("backslash") << QStringLiteral("/opt/a\\b/tesserine")
                                   << QStringLiteral("\"/opt/a\\\\\\\\b/tesserine\"");
        // These characters force the quotes but take no backslash inside them.
        QTest::newRow("semicolon and ampersand")
            << QStringLiteral("/opt/a;b&c/tesserine") << QStringLiteral("\"/opt/a;b&c/tesserine\"");
        // A single percent sign would start a field code such as %f, so it is doubled. That alone
        // does not call for quotes.
        QTest::newRow("percent is no field code")
            << QStringLiteral("/opt/100%/tesserine") << QStringLiteral("/opt/100%%/tesserine");
        // The newline becomes a backslash and the letter n, and that backslash is not doubled
        // again. Escaping it before the doubling step would break this row.
        QTest::newRow("newline") << QStringLiteral("/opt/a\nb/tesserine") << QStringLiteral("\"/opt/a\\nb/tesserine\"");
        QTest::newRow("non-ASCII") << QStringLiteral("/home/zoë/tesserine") << QStringLiteral("/home/zoë/tesserine");
    }
    void execArgumentQuotesWhatTheDesktopEntryRulesReserve()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(LoginItem::execArgument(path), exec);
    }

    // The entries with awkward paths are still valid desktop entries.
    void entriesPassTheDesktopEntryValidator_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << binary;
        QTest::newRow("space and quote") << QStringLiteral("/home/ann/My \"Apps\"/tesserine");
        // Combines two escapes that the execArgument table checks only one at a time.
        QTest::newRow("backslash and percent") << QStringLiteral("/opt/a\\b/100%/tesserine");
    }
    void entriesPassTheDesktopEntryValidator()
    {
        QFETCH(QString, path);
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // A missing tool fails the test instead of skipping it, so the validator is a requirement
        // for running this suite.
        QVERIFY2(!validator.isEmpty(), "desktop-file-validate (desktop-file-utils) is not installed");
        QTemporaryDir dir;
        // The validator also checks the file name and wants the .desktop extension.
        const QString file = dir.filePath(QStringLiteral("app.tesserine.Tesserine.desktop"));
        QVERIFY(writeFile(file, LoginItem::desktopEntry(path)));
        QProcess process;
        process.start(validator, {file});
        QVERIFY(process.waitForFinished(10000));
        const QByteArray output = process.readAllStandardOutput() + process.readAllStandardError();
        // The validator can print warnings and still exit with 0, so the output has to be empty as
        // well.
        QVERIFY2(process.exitCode() == 0 && output.trimmed().isEmpty(), output.constData());
    }

    // An entry counts as on unless its [Desktop Entry] group sets the exact key Hidden to true.
    // Spaces around the equals sign don't matter, the next group header ends the search, and a
    // missing Exec line does not turn the entry off.
    void enabledIsReadFromTheEntry_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("ours") << LoginItem::desktopEntry(binary) << true;
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nExec=x\nHidden=true\n") << false;
        QTest::newRow("hidden, spaced") << QByteArray("[Desktop Entry]\nHidden = true\n") << false;
        QTest::newRow("not hidden") << QByteArray("[Desktop Entry]\nHidden=false\n") << true;
        QTest::newRow("hidden in another group")
            << QByteArray("[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n") << true;
        QTest::newRow("hidden only in a comment") << QByteArray("[Desktop Entry]\n# Hidden=true\n") << true;
        QTest::newRow("a key that merely ends in Hidden") << QByteArray("[Desktop Entry]\nX-Hidden=true\n") << true;
    }
    void enabledIsReadFromTheEntry()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, enabled);
        QTemporaryDir dir;
        LoginItem item(dir.path(), binary);
        // With no file in the fresh folder the item is off, so a true result below can only come
        // from the entry written next.
        QVERIFY(!item.isEnabled());
        QVERIFY(writeFile(item.entryPath(), entry));
        QCOMPARE(item.isEnabled(), enabled);
    }

    void switchingOnWritesTheEntryAndOffRemovesIt()
    {
        QTemporaryDir dir;
        // Only builds the name. Neither config nor autostart exists yet, so switching on has to
        // create both levels.
        const QString folder = dir.filePath(QStringLiteral("config/autostart"));
        LoginItem item(folder, binary);
        QVERIFY(item.setEnabled(true));
        QVERIFY(item.isEnabled());
        QCOMPARE(readFile(item.entryPath()), LoginItem::desktopEntry(binary));
        // The comparison above uses the same generator on both sides, so this checks the text
        // independently. The newlines at both ends prove that Exec has a line to itself and holds
        // nothing but the path.
        QVERIFY(readFile(item.entryPath()).contains("\nExec=" + binary.toUtf8() + "\n"));
        QCOMPARE(modeOf(item.entryPath()), mode_t(0644));
        // A missing folder is made private, as the base directory rules ask.
        QCOMPARE(modeOf(folder), mode_t(0700));
        // Nothing but the entry is left behind.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("app.tesserine.Tesserine.desktop")});

        // Switching off deletes the file; it does not leave an entry marked Hidden=true.
        QVERIFY(item.setEnabled(false));
        QVERIFY(!QFileInfo::exists(item.entryPath()));
        QVERIFY(!item.isEnabled());
        // Off when it is already off is no failure.
        QVERIFY(item.setEnabled(false));
    }

    // The old entry is replaced whole, not merged: a surviving Hidden=true line would keep the
    // item off, and Exec=old would start the wrong program.
    void switchingOnReplacesAnEntryTheUserHid()
    {
        QTemporaryDir dir;
        LoginItem item(dir.path(), binary);
        QVERIFY(writeFile(item.entryPath(), "[Desktop Entry]\nType=Application\nExec=old\nHidden=true\n"));
        QVERIFY(item.setEnabled(true));
        QVERIFY(item.isEnabled());
        QCOMPARE(readFile(item.entryPath()), LoginItem::desktopEntry(binary));
    }

    // The setUp column only names a condition. The test body builds it, because the temporary
    // directory it needs lives just as long as one row's run.
    void refusedWritesFailAndLeaveTheDiskAsItWas_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<bool>("enable");
        QTest::addColumn<bool>("enabledAfter");
        // procfs refuses new files to everyone, root included, who writes into a folder of any mode.
        QTest::newRow("read-only folder") << QStringLiteral("read-only") << true << false;
        QTest::newRow("a file where the folder should be") << QStringLiteral("file as folder") << true << false;
        QTest::newRow("a folder where the entry should be: on") << QStringLiteral("folder as entry") << true << false;
        // A folder at the entry's path is not taken for "already off": switching off must report
        // failure and leave the folder there.
        QTest::newRow("a folder where the entry should be: off") << QStringLiteral("folder as entry") << false << false;
        QTest::newRow("no binary path") << QStringLiteral("no binary") << true << false;
    }
    void refusedWritesFailAndLeaveTheDiskAsItWas()
    {
        QFETCH(QString, setUp);
        QFETCH(bool, enable);
        QFETCH(bool, enabledAfter);
        QTemporaryDir dir;
        QString folder = dir.filePath(QStringLiteral("autostart"));
        QString executable = binary;
        if (setUp == QLatin1String("read-only")) {
            folder = QStringLiteral("/proc/self");
        } else if (setUp == QLatin1String("file as folder")) {
            QVERIFY(writeFile(folder, "not a folder"));
        } else if (setUp == QLatin1String("folder as entry")) {
            // This item serves only to work out the entry's path; mkpath then makes a directory of
            // that very name, along with the autostart folder above it.
            QVERIFY(QDir().mkpath(LoginItem(folder).entryPath()));
        } else if (setUp == QLatin1String("no binary")) {
            executable.clear();
        }
        // Built after the obstacle is in place, so the item meets it from the start.
        LoginItem item(folder, executable);
        QVERIFY(!item.setEnabled(enable));
        QCOMPARE(item.isEnabled(), enabledAfter);
        // A refused write must not delete or overwrite what stood in its way.
        if (setUp == QLatin1String("file as folder"))
            QCOMPARE(readFile(folder), QByteArray("not a folder"));
        if (setUp == QLatin1String("folder as entry"))
            QVERIFY(QFileInfo(item.entryPath()).isDir());
    }
};

// A core application is enough here, so the test runs without a display.
QTEST_GUILESS_MAIN(TestLoginItem)
#include "test_login_item.moc"
