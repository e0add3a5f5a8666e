// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/x11/DesktopEntries.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace tesserine;
using namespace tesserine::test;

namespace {

// Creates missing parent folders and replaces an existing file. The QVERIFY returns from this
// helper only: a failed open marks the test as failed, but the calling slot carries on.
void writeEntry(const QString &path, const QByteArray &body)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A body without an Exec line gets Exec=true, so "Name=Later\n" still becomes a complete
    // application entry. A body that brings its own Exec is written as it is.
    file.write("[Desktop Entry]\nType=Application\n" + (body.contains("Exec=") ? QByteArray() : "Exec=true\n") + body);
}

} // namespace

// Checks lookups by DesktopEntries against real files in three places: the user's data home, a
// system folder and a vendor folder. Qt Test calls init before and cleanup after each slot and
// each data row, so the home and the environment are set up afresh every time. A test must build
// its DesktopEntries after init, or after its own changes to the environment.
class DesktopEntriesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<IsolatedHome> m_home;
    // These two folders live as long as the test object, not per test: an entry written to the
    // system folder by one test is still there for the next, so ids have to stay distinct.
    QTemporaryDir m_system;
    QTemporaryDir m_vendor;
    // The values from before init, which cleanup puts back so that the environment of one test
    // doesn't leak into the next.
    QByteArray m_savedDataDirs;
    QByteArray m_savedLanguage;

    // Both paths end in a slash, so callers append the file name directly.
    QString userApps() const { return m_home->dataHome() + QStringLiteral("/applications/"); }
    QString systemApps() const { return m_system.path() + QStringLiteral("/applications/"); }

private slots:
    void init()
    {
        // Has to come first: userApps() dereferences m_home, and the entries below are written
        // through it.
        m_home = std::make_unique<IsolatedHome>();
        m_savedDataDirs = qgetenv("XDG_DATA_DIRS");
        m_savedLanguage = qgetenv("LANGUAGE");
        // Earlier folders in XDG_DATA_DIRS take precedence, so system ranks before vendor; the
        // user's data home ranks before both.
        qputenv("XDG_DATA_DIRS", (m_system.path() + QLatin1Char(':') + m_vendor.path()).toUtf8());

        // The same id in two places with different names, so the name that comes back tells which
        // copy was used.
        writeEntry(systemApps() + QStringLiteral("org.example.Shared.desktop"), "Name=System Copy\n");
        writeEntry(userApps() + QStringLiteral("org.example.Shared.desktop"), "Name=User Copy\n");
        writeEntry(systemApps() + QStringLiteral("org.example.Masked.desktop"), "Name=Masked\n");
        // Hidden=true in the user's copy stands for a deleted entry. The lookup has to stop there
        // and not fall back to the visible system copy.
        writeEntry(userApps() + QStringLiteral("org.example.Masked.desktop"), "Name=Masked\nHidden=true\n");
        // The path below applications/ makes the id: kde/editor.desktop becomes kde-editor.
        writeEntry(m_vendor.path() + QStringLiteral("/applications/kde/editor.desktop"), "Name=Nested\n");
        writeEntry(systemApps() + QStringLiteral("org.example.Local.desktop"),
                   "Name=Files\nName[de]=Dateien\nIcon=folder\nStartupWMClass=LocalFiles\n");
        // An empty file without the .desktop suffix, created by opening it and closed at the end
        // of the statement. Looking up "notes" must not find it.
        QFile(systemApps() + QStringLiteral("notes.txt")).open(QIODevice::WriteOnly);
    }

    void cleanup()
    {
        qputenv("XDG_DATA_DIRS", m_savedDataDirs);
        qputenv("LANGUAGE", m_savedLanguage);
        m_home.reset();
    }

    // A null name means that no entry is expected. It has to be QString() and not "", since the
    // test asks isNull().
    void entryById_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name"); // null: no entry

        QTest::newRow("the user's entry shadows the system's") << "org.example.Shared"
                                                               << "User Copy";
        QTest::newRow("a hidden user entry masks the system's") << "org.example.Masked" << QString();
        QTest::newRow("subfolders join the id with a dash") << "kde-editor"
                                                            << "Nested";
        QTest::newRow("the file suffix may be given") << "org.example.Local.desktop"
                                                      << "Files";
        QTest::newRow("unknown") << "org.example.None" << QString();
        QTest::newRow("not a desktop file") << "notes" << QString();
    }

    void entryById()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        DesktopEntries entries;
        const auto entry = entries.entryForId(id);
        // Compares presence first. A mismatch returns here, so the name is checked only when an
        // entry was both expected and found.
        QCOMPARE(entry.has_value(), !name.isNull());
        if (entry)
            QCOMPARE(entry->name, name);
    }

    void entryByWindowClass_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("id"); // null: no entry

        // The instance "files" fits no id and no StartupWMClass of the fixture, so the class has
        // to give the match.
        QTest::newRow("StartupWMClass") << "files"
                                        << "LocalFiles"
                                        << "org.example.Local";
        QTest::newRow("StartupWMClass in another case") << ""
                                                        << "localfiles"
                                                        << "org.example.Local";
        // "Other" belongs to no entry, so the lookup must go on to the instance instead of giving
        // up after the class.
        QTest::newRow("instance when the class says nothing") << "LocalFiles"
                                                              << "Other"
                                                              << "org.example.Local";
        // No StartupWMClass fits, which leaves the whole id, compared without regard to case.
        QTest::newRow("file name") << "x"
                                   << "ORG.EXAMPLE.SHARED"
                                   << "org.example.Shared";
        QTest::newRow("no match") << "xterm"
                                  << "XTerm" << QString();
    }

    void entryByWindowClass()
    {
        QFETCH(QString, instance);
        QFETCH(QString, windowClass);
        QFETCH(QString, id);
        DesktopEntries entries;
        WindowProperties window;
        window.instance = instance;
        window.windowClass = windowClass;
        const auto entry = entries.entryForWindow(window);
        // Without an entry both sides are null strings, so the "no match" row passes through the
        // same comparison.
        QCOMPARE(entry ? entry->id : QString(), id);
    }

    void localizedNameFollowsTheLanguage()
    {
        // Set before DesktopEntries is built, so that the entry is read with German as the
        // language; cleanup restores the old value.
        qputenv("LANGUAGE", "de");
        DesktopEntries entries;
        const auto entry = entries.entryForId(QStringLiteral("org.example.Local"));
        QVERIFY(entry);
        QCOMPARE(entry->localizedName, QStringLiteral("Dateien"));
        // The unlocalized Name has to survive beside the translation: name stays "Files" while
        // localizedName is "Dateien".
        QCOMPARE(entry->name, QStringLiteral("Files"));
        QCOMPARE(entry->icon, QStringLiteral("folder"));
    }

    void newlyInstalledEntriesAreFound()
    {
        DesktopEntries entries;
        // This lookup has to miss before the file exists. It makes sure the folders have been read
        // once, so the later hit proves a refresh and not a first scan.
        QVERIFY(!entries.entryForId(QStringLiteral("org.example.Later")));
        writeEntry(userApps() + QStringLiteral("org.example.Later.desktop"), "Name=Later\n");
        // Installed while running: found once the folder is checked again, without a restart.
        QTRY_VERIFY_WITH_TIMEOUT(entries.entryForId(QStringLiteral("org.example.Later")).has_value(), 3000);
        QCOMPARE(entries.entryForId(QStringLiteral("org.example.Later"))->name, QStringLiteral("Later"));
    }

    // A folder changed twice within its time stamps' granularity shows the same stamp both times;
    // the second change must still be found.
    void changeWithinOneStampIsFound()
    {
        const QByteArray folder = QFile::encodeName(userApps());
        // Taken before DesktopEntries looks at the folder, so these are the same time stamps it
        // gets to see on its first read.
        struct stat before {};
        QCOMPARE(::stat(folder.constData(), &before), 0);
        DesktopEntries entries;
        QVERIFY(!entries.entryForId(QStringLiteral("org.example.Twice")));
        writeEntry(userApps() + QStringLiteral("org.example.Twice.desktop"), "Name=Twice\n");
        // Order matters to utimensat: access time first, then modification time. Writing the file
        // moved the folder's modification time; this puts the old one back to the nanosecond, so
        // comparing that stamp alone would show no change. The call therefore has to follow
        // writeEntry.
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, folder.constData(), times, 0), 0);
        QTRY_VERIFY_WITH_TIMEOUT(entries.entryForId(QStringLiteral("org.example.Twice")).has_value(), 3000);
    }

    // What matching needs of an entry file: the program behind Exec, NoDisplay, Terminal.
    void execAndNoDisplayAreRead()
    {
        // The body has no Exec line, so writeEntry adds Exec=true.
        writeEntry(systemApps() + QStringLiteral("org.example.Viewer.desktop"),
                   "Name=Viewer\nNoDisplay=true\nTerminal=true\n");
        // Combines an env assignment with a quoted path that contains a space; split at that
        // space, the program would come out wrong. Neither NoDisplay nor Terminal is given, and
        // both have to read as false below.
        writeEntry(systemApps() + QStringLiteral("org.example.Quoted.desktop"),
                   "Name=Quoted\nExec=env GDK_BACKEND=x11 \"/opt/My Apps/quoted-viewer\" %U\n");
        DesktopEntries entries;
        const auto viewer = entries.entryForId(QStringLiteral("org.example.Viewer"));
        QVERIFY(viewer);
        QVERIFY(viewer->noDisplay);
        QVERIFY(viewer->terminal);
        const auto quoted = entries.entryForId(QStringLiteral("org.example.Quoted"));
        QVERIFY(quoted);
        QCOMPARE(quoted->execProgram, QStringLiteral("quoted-viewer"));
        QVERIFY(!quoted->noDisplay);
        QVERIFY(!quoted->terminal);
    }
};

QTEST_MAIN(DesktopEntriesTest)
#include "test_x11_workspace_entries.moc"
