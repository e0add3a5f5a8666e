// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/InstallLocation.h"

#include <QTest>

using namespace tesserine;

// Checks row by row which executable paths isInApplicationsFolder accepts as lying in a folder for
// installed programs. Qt Test runs the data function first and then calls the test once per row,
// each with a path, a home folder and an install prefix. All three are plain strings passed as
// arguments, and the test creates none of these folders.
class TestInstallLocation : public QObject {
    Q_OBJECT

private slots:
    void acceptsOnlyApplicationsFolders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("accepted");
        const QString home = QStringLiteral("/home/ann");
        const QString prefix = QStringLiteral("/srv/tesserine");
        // Rows added through this share the home /home/ann and the prefix /srv/tesserine; those
        // that vary either one are written out in full below.
        const auto row = [&](const char *name, const char *path, bool accepted) {
            QTest::newRow(name) << QString::fromLatin1(path) << home << prefix << accepted;
        };
        row("/Applications", "/Applications/Tesserine/tesserine", true);
        row("own Applications folder", "/home/ann/Applications/tesserine", true);
        row("subfolder of own Applications", "/home/ann/Applications/Tools/bin/tesserine", true);
        // The folder has to match as a whole path component: this path begins with the text
        // /home/ann/Applications, so a bare text comparison would accept it.
        row("look-alike of own Applications", "/home/ann/ApplicationsOld/tesserine", false);
        row("~/.local", "/home/ann/.local/bin/tesserine", true);
        row("/usr", "/usr/bin/tesserine", true);
        row("/usr/local", "/usr/local/bin/tesserine", true);
        row("/opt", "/opt/tesserine/bin/tesserine", true);
        row("configured prefix", "/srv/tesserine/bin/tesserine", true);
        row("look-alike of the prefix", "/srv/tesserine-old/bin/tesserine", false);
        row("Downloads", "/home/ann/Downloads/tesserine", false);
        row("a mounted disk image", "/media/ann/Tesserine/tesserine", false);
        row("temporary folder", "/tmp/tesserine", false);
        row("another user's .local", "/home/bob/.local/bin/tesserine", false);
        // As text this starts with /usr/, but it resolves to /tmp/tesserine, so the dot-dot must
        // count before the folders are compared.
        row("dot-dot out of /usr", "/usr/../tmp/tesserine", false);
        row("relative", "usr/bin/tesserine", false);
        row("empty", "", false);
        QTest::newRow("no home still knows /Applications")
            << QStringLiteral("/Applications/tesserine") << QString() << prefix << true;
        QTest::newRow("no home: nothing else of the user")
            << QStringLiteral("/Applications2/tesserine") << QString() << QString() << false;
        // Every absolute path lies below /, so a prefix of / taken literally would accept
        // /tmp/tesserine.
        QTest::newRow("root prefix admits nothing extra")
            << QStringLiteral("/tmp/tesserine") << home << QStringLiteral("/") << false;
        // Adding another slash to this prefix would give /srv/tesserine//, which the path does not
        // start with.
        QTest::newRow("prefix with a trailing slash")
            << QStringLiteral("/srv/tesserine/bin/tesserine") << home << QStringLiteral("/srv/tesserine/") << true;
    }
    void acceptsOnlyApplicationsFolders()
    {
        QFETCH(QString, path);
        QFETCH(QString, home);
        QFETCH(QString, prefix);
        QFETCH(bool, accepted);
        QCOMPARE(isInApplicationsFolder(path, home, prefix), accepted);
    }
};

QTEST_GUILESS_MAIN(TestInstallLocation)
#include "test_install_location.moc"
