// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/x11/DesktopEntryMatcher.h"
#include "platform/x11/ProcessIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tesserine;

namespace {

// The entry's name is simply its id, and the Exec line goes through execProgram, so matching here
// works on the reduced program name: "thunar %F" is stored as "thunar". A regression in
// execProgram therefore shows up in the matching rows as well as in its own test.
DesktopEntry entry(const QString &id, const QString &exec, const QString &wmClass = {}, bool noDisplay = false,
                   bool terminal = false)
{
    DesktopEntry e;
    e.terminal = terminal;
    e.id = id;
    e.name = id;
    e.execProgram = execProgram(exec);
    e.startupWMClass = wmClass;
    e.noDisplay = noDisplay;
    return e;
}

// Installed entries as a Debian desktop has them, in precedence order.
const QList<DesktopEntry> &installed()
{
    // Built on the first call and kept, so the reference stays valid and match->index can be
    // looked up in the same list the matcher was given. The order carries meaning: helpers such as
    // thunar-bulk-rename and org.example.Helper stand before the entry that should win, so a
    // matcher that just took the first hit would fail.
    static const QList<DesktopEntry> entries = {
        entry("org.xfce.ristretto", "ristretto %U"),
        entry("org.gnome.TextEditor", "gnome-text-editor %U"),
        entry("libreoffice-writer", "libreoffice --writer %U", "libreoffice-writer"),
        entry("libreoffice-calc", "libreoffice --calc %U", "libreoffice-calc"),
        entry("chromium", "/usr/bin/chromium %U", "chromium"),
        entry("chrome-abcdef-Default", "/usr/bin/chromium --profile-directory=Default --app-id=abcdef", "crx_abcdef"),
        entry("thunar-bulk-rename", "thunar --bulk-rename %F"),
        entry("thunar", "thunar %F"),
        entry("firefox-esr", "/usr/lib/firefox-esr/firefox-esr %u", "Firefox-esr"),
        entry("org.example.Helper", "shared-tool", "SharedClass", true),
        entry("org.example.Shown", "shared-tool --window", "SharedClass"),
        entry("org.videolan.VLC", "/usr/bin/vlc --started-from-file %U"),
        entry("org.kde.dolphin", "dolphin %u"),
        entry("org.example.Editor2", "editor2"),
        entry("com.example.Flat", "/usr/bin/flatpak run --branch=stable --command=flat com.example.Flat"),
        entry("python3.11", "/usr/bin/python3.11", {}, true, true),
        entry("debian-xterm", "xterm", "XTerm"),
        entry("alpha-terminal", "xterm -class AlphaTerm", "AlphaTerm"),
        entry("spotify_spotify",
              "env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/spotify_spotify.desktop "
              "/snap/bin/spotify %U"),
    };
    return entries;
}

// Leaves the other window properties at their defaults; a row that needs an application id,
// executable or sandbox name sets it on the result.
WindowProperties windowClass(const QString &instance, const QString &cls)
{
    WindowProperties w;
    w.instance = instance;
    w.windowClass = cls;
    return w;
}

} // namespace

// Test columns store their values through Qt's meta-type system, and the macro has to stand
// outside a namespace, hence its place between the helpers and the class.
Q_DECLARE_METATYPE(WindowProperties)
Q_DECLARE_METATYPE(DesktopEntryMatchKind)

class DesktopEntryMatcherTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before the slot of the same name and runs that slot once per row. The
    // rows go from the strongest evidence to the weakest. Where the id is empty the kind is only
    // filler, because a row must fill each column; it is not compared.
    void matchesAsDesktopShellsDo_data()
    {
        QTest::addColumn<WindowProperties>("window");
        QTest::addColumn<QString>("id"); // empty: no entry
        QTest::addColumn<DesktopEntryMatchKind>("kind");
        using K = DesktopEntryMatchKind;

        // w is reused down the table. Streaming it into a row copies it, so later changes don't
        // reach earlier rows, but a field that isn't reset carries over to the next row. Here the
        // instance also equals the entry's program, so the expected kind shows that the
        // application id is tried before Exec.
        WindowProperties w = windowClass("gnome-text-editor", "Gnome-text-editor");
        w.applicationId = "org.gnome.TextEditor";
        QTest::newRow("GTK application id") << w << "org.gnome.TextEditor" << K::ApplicationId;
        // The class "dolphin" would also fit the last part of org.kde.dolphin; the kind
        // ApplicationId shows that the KDE property is taken first.
        w = windowClass("dolphin", "dolphin");
        w.kdeDesktopFile = "org.kde.dolphin";
        QTest::newRow("KDE desktop file") << w << "org.kde.dolphin" << K::ApplicationId;
        // Folder and ".desktop" suffix have to be dropped, which leaves the same org.kde.dolphin
        // as in the row before.
        w.kdeDesktopFile = "/usr/share/applications/org.kde.dolphin.desktop";
        QTest::newRow("KDE desktop file as a path") << w << "org.kde.dolphin" << K::ApplicationId;
        w = windowClass("ristretto", "Ristretto");
        // No installed entry has this id. It must not end the search: the instance "ristretto"
        // still finds org.xfce.ristretto by its last part.
        w.applicationId = "org.example.Missing";
        QTest::newRow("an id without an entry falls through") << w << "org.xfce.ristretto" << K::EntryId;

        // Writer and Calc share the program "libreoffice", which is also the instance here, so
        // only the class can tell the two apart.
        QTest::newRow("StartupWMClass by class")
            << windowClass("libreoffice", "libreoffice-writer") << "libreoffice-writer" << K::StartupWMClass;
        // "firefox-esr" differs from the entry's "Firefox-esr" in case alone. It is also the
        // entry's exact id, so the kind shows that StartupWMClass, even with case ignored, is
        // tried before ids.
        QTest::newRow("StartupWMClass in another case")
            << windowClass("Navigator", "firefox-esr") << "firefox-esr" << K::StartupWMClass;
        // Web apps share the browser's class; their instance names the app.
        QTest::newRow("instance before class")
            << windowClass("crx_abcdef", "Chromium") << "chrome-abcdef-Default" << K::StartupWMClass;
        // Two entries fit: the instance "xterm" equals "XTerm" only when case is ignored, while
        // the class equals "AlphaTerm" exactly. Exact comparison of both names has to come before
        // the comparison that ignores case, or debian-xterm, which is also listed first, would
        // win.
        QTest::newRow("a class in its own case before an instance in another")
            << windowClass("xterm", "AlphaTerm") << "alpha-terminal" << K::StartupWMClass;
        QTest::newRow("the terminal itself") << windowClass("xterm", "XTerm") << "debian-xterm" << K::StartupWMClass;
        // The web app's entry runs the same chromium program, but its StartupWMClass is
        // crx_abcdef, so the instance leads to the browser's own entry.
        QTest::newRow("the browser itself") << windowClass("chromium", "Chromium") << "chromium" << K::StartupWMClass;
        // Both entries carry the class "SharedClass" and the NoDisplay one is listed first, so
        // list order alone would give the wrong answer.
        QTest::newRow("an entry shown in menus before a NoDisplay one")
            << windowClass("shared", "SharedClass") << "org.example.Shown" << K::StartupWMClass;

        // "ristretto" is the entry's program too; the kind shows that ids are tried before Exec.
        QTest::newRow("last part of a reverse-DNS id")
            << windowClass("ristretto", "Ristretto") << "org.xfce.ristretto" << K::EntryId;
        QTest::newRow("last part in another case") << windowClass("vlc", "vlc") << "org.videolan.VLC" << K::EntryId;
        // Both thunar entries run "thunar" and the bulk-rename helper is listed first. Matching
        // the id before the program is what picks the main entry.
        QTest::newRow("whole id before a helper with the same program")
            << windowClass("thunar", "Thunar") << "thunar" << K::EntryId;

        // The last part of the id is "TextEditor", which is not "gnome-text-editor" even with case
        // ignored, so the search gets as far as the program.
        QTest::newRow("Exec program is the instance")
            << windowClass("gnome-text-editor", "Gnome-text-editor") << "org.gnome.TextEditor" << K::ExecProgram;
        // With instance and class empty, only the executable is left. Its file name "thunar" is
        // the program of two entries, and the one whose id is also "thunar" is expected, although
        // the helper comes first in the list.
        w = windowClass("", "");
        w.executable = "/usr/bin/thunar";
        QTest::newRow("Exec program is the executable, main entry before helpers") << w << "thunar" << K::ExecProgram;
        // The entry's Exec starts with env and an assignment. Only because execProgram skips both
        // does it yield "spotify", the file name of this executable.
        w = windowClass("main-window", "MainWindow");
        w.executable = "/snap/spotify/72/usr/share/spotify/spotify";
        QTest::newRow("Exec behind env") << w << "spotify_spotify" << K::ExecProgram;

        // The class fits no entry and the entry's own program is "flatpak", so the match can only
        // come from the Flatpak id.
        w = windowClass("flat-app", "Flat-app");
        w.flatpakId = "com.example.Flat";
        QTest::newRow("Flatpak id") << w << "com.example.Flat" << K::Sandbox;
        // The entry id is the snap name and the app name joined by an underscore: "spotify" and
        // "spotify" give spotify_spotify.
        w = windowClass("electron", "Electron");
        w.snapName = "spotify";
        w.snapApp = "spotify";
        QTest::newRow("Snap application") << w << "spotify_spotify" << K::Sandbox;
        // snapName is still set from the row above, and without an app name it has to lead to the
        // same entry.
        w.snapApp.clear();
        QTest::newRow("Snap name alone") << w << "spotify_spotify" << K::Sandbox;

        // Near misses.
        QTest::newRow("a prefix of the last part") << windowClass("ristrett", "Ristrett") << "" << K::EntryId;
        // "editor" is the end of TextEditor and the start of Editor2, so a comparison by suffix or
        // by prefix would wrongly find an entry.
        QTest::newRow("the last part with more") << windowClass("editor", "Editor") << "" << K::EntryId;
        QTest::newRow("a middle part of the id") << windowClass("xfce", "Xfce") << "" << K::EntryId;
        QTest::newRow("the first part of the id") << windowClass("org", "org") << "" << K::EntryId;
        // The empty class must not count as equal to the empty StartupWMClass of entries that set
        // none.
        QTest::newRow("a generic instance alone") << windowClass("Navigator", "") << "" << K::EntryId;
        // Application ids are compared with case, unlike StartupWMClass and the last part of an
        // id: "Ristretto" here is not the installed "ristretto".
        w = windowClass("", "");
        w.applicationId = "org.xfce.Ristretto";
        QTest::newRow("an application id in another case") << w << "" << K::EntryId;
        // The file name has to equal the program as a whole; "thunar-settings" merely begins with
        // "thunar".
        w = windowClass("", "");
        w.executable = "/usr/bin/thunar-settings";
        QTest::newRow("an executable that only starts like a program") << w << "" << K::EntryId;
        // Two near misses in one window: the id differs from com.example.Flat in case, and
        // "flatpak-helper" only begins with that entry's program "flatpak".
        w = windowClass("", "");
        w.executable = "/usr/bin/flatpak-helper";
        w.flatpakId = "com.example.flat";
        QTest::newRow("a Flatpak id in another case") << w << "" << K::EntryId;
        w = windowClass("", "");
        w.snapName = "spot";
        QTest::newRow("a prefix of a snap name") << w << "" << K::EntryId;
        // The executable is exactly the program of the python3.11 entry, but that entry is marked
        // Terminal. A script's window shows its interpreter as the executable, and naming it after
        // the interpreter would be wrong.
        w = windowClass("tk", "Tk");
        w.executable = "/usr/bin/python3.11";
        QTest::newRow("the program of a terminal entry") << w << "" << K::EntryId;
        // With all properties empty, nothing may match, neither an entry without a StartupWMClass
        // nor one found by an empty program name.
        QTest::newRow("nothing known") << WindowProperties{} << "" << K::EntryId;
    }

    void matchesAsDesktopShellsDo()
    {
        QFETCH(WindowProperties, window);
        QFETCH(QString, id);
        QFETCH(DesktopEntryMatchKind, kind);
        const auto match = matchDesktopEntry(installed(), window);
        // The index refers to the list passed to the matcher. Without a match a null string is
        // compared with the row's "", which QString treats as equal. A failed QCOMPARE returns
        // from the slot, so the kind is checked only for the right entry.
        QCOMPARE(match ? installed().at(match->index).id : QString(), id);
        if (match)
            QCOMPARE(match->kind, kind);
    }

    // The expected program is a bare file name: folder, arguments and field codes are gone.
    void execProgram_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("program");
        QTest::newRow("field codes") << "ristretto %U"
                                     << "ristretto";
        QTest::newRow("absolute path") << "/usr/lib/firefox-esr/firefox-esr %u"
                                       << "firefox-esr";
        QTest::newRow("quoted path with a space") << "\"/opt/My Apps/viewer\" --new"
                                                  << "viewer";
        // Without the C++ escapes the line reads "/opt/odd\"name" %f. The backslash keeps the
        // inner quote from ending the word and is then dropped, leaving odd"name.
        QTest::newRow("escaped quote inside quotes") << "\"/opt/odd\\\"name\" %f"
                                                     << "odd\"name";
        // The quoted value has to stay one word with its assignment. Split at the space, B="two
        // words" would leave a stray word to be taken for the program.
        QTest::newRow("env and assignments") << "env A=1 B=\"two words\" /snap/bin/spotify %U"
                                             << "spotify";
        // Only env is looked through. The command given to sh -c is not parsed, so "foo" is not
        // reported.
        QTest::newRow("a shell stays the program") << "sh -c \"exec foo\""
                                                   << "sh";
        // Nothing follows the assignment, so the result is empty instead of "env".
        QTest::newRow("env alone") << "env A=1"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void execProgram()
    {
        QFETCH(QString, exec);
        QFETCH(QString, program);
        // The qualification is needed: inside the class the bare name finds this slot, which takes
        // no arguments.
        QCOMPARE(tesserine::execProgram(exec), program);
    }

    void snapScope_data()
    {
        QTest::addColumn<QByteArray>("cgroup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("app");
        // The scope reads snap.NAME.APP-UUID.scope; the UUID and the dash before it have to be cut
        // off for the app to be "firefox".
        QTest::newRow("cgroup v2, current snapd")
            << QByteArray("0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                          "snap.firefox.firefox-0b4d3a2c-1f2e-4d5c-9a8b-7c6d5e4f3a2b.scope\n")
            << "firefox"
            << "firefox";
        // The first line holds no snap scope, so the search has to go on to the second. The UUID
        // here is a part of its own after the app name.
        QTest::newRow("older snapd, uuid after a dot")
            << QByteArray("12:pids:/user.slice/user-1000.slice\n"
                          "1:name=systemd:/user.slice/user-1000.slice/user@1000.service/"
                          "snap.spotify.spotify.0b4d3a2c-1f2e-4d5c-9a8b-7c6d5e4f3a2b.scope\n")
            << "spotify"
            << "spotify";
        // "url-handler" ends in something that is no UUID, so the dash belongs to the app. Cutting
        // at the last dash regardless would give "url".
        QTest::newRow("an app with a dash") << QByteArray("0::/system.slice/snap.code.url-handler.scope\n") << "code"
                                            << "url-handler";
        QTest::newRow("not a snap") << QByteArray("0::/user.slice/user-1000.slice/session-2.scope\n") << ""
                                    << "";
        // "snap." has to begin the last path component. Here it follows "app-", so both name and
        // app stay empty.
        QTest::newRow("snap in the middle of a name")
            << QByteArray("0::/user.slice/app-snap.firefox.firefox.scope\n") << ""
            << "";
    }

    void snapScope()
    {
        QFETCH(QByteArray, cgroup);
        QFETCH(QString, name);
        QFETCH(QString, app);
        const SnapScope scope = snapScopeFromCgroup(cgroup);
        QCOMPARE(scope.name, name);
        QCOMPARE(scope.app, app);
    }

    // Builds a small procfs in a temporary folder, which readProcessIdentity takes as its root, so
    // the result doesn't depend on the processes running on the machine.
    void processIdentityFromProcfs()
    {
        QTemporaryDir proc;
        QVERIFY(proc.isValid());
        const QString folder = proc.path() + QStringLiteral("/4242/");
        QVERIFY(QDir().mkpath(folder));
        // An executable replaced by an upgrade since the process started.
        QVERIFY(QFile::link(QStringLiteral("/usr/bin/ristretto (deleted)"), folder + QStringLiteral("exe")));
        QFile environ(folder + QStringLiteral("environ"));
        QVERIFY(environ.open(QIODevice::WriteOnly));
        // The variables are separated by NUL bytes, so the length has to come from sizeof; strlen
        // would stop after HOME. Subtracting 1 drops the terminator the compiler adds to the one
        // already written. FLATPAK_ID_OTHER comes first to catch a search that compares only the
        // start of a name.
        const char variables[] = "HOME=/home/u\0FLATPAK_ID_OTHER=x\0FLATPAK_ID=org.example.App\0";
        environ.write(variables, sizeof(variables) - 1);
        // Closing flushes QFile's buffer; the file has to be complete on disk before it is read
        // below.
        environ.close();
        QFile cgroup(folder + QStringLiteral("cgroup"));
        QVERIFY(cgroup.open(QIODevice::WriteOnly));
        cgroup.write("0::/user.slice/snap.vlc.vlc.scope\n");
        cgroup.close();

        const ProcessIdentity identity = readProcessIdentity(4242, proc.path());
        // The " (deleted)" the kernel appends to the link target must be removed, or the file name
        // could not equal an entry's program.
        QCOMPARE(identity.executable, QStringLiteral("/usr/bin/ristretto"));
        QCOMPARE(identity.flatpakId, QStringLiteral("org.example.App"));
        QCOMPARE(identity.snapName, QStringLiteral("vlc"));
        QCOMPARE(identity.snapApp, QStringLiteral("vlc"));

        // A process that is gone, or not readable: nothing known.
        const ProcessIdentity gone = readProcessIdentity(4243, proc.path());
        QVERIFY(gone.executable.isEmpty() && gone.flatpakId.isEmpty() && gone.snapName.isEmpty());
    }

    void thisMachine_data()
    {
        QTest::addColumn<QString>("clientMachine");
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<bool>("local");
        QTest::newRow("same name") << "vm"
                                   << "vm" << true;
        QTest::newRow("another case") << "Workstation"
                                      << "workstation" << true;
        // When one side has no domain, only the host part counts: "vm.example.org" is cut to "vm".
        QTest::newRow("short and qualified") << "vm.example.org"
                                             << "vm" << true;
        // Both sides name a domain, so the full names are compared and the shared "vm" is not
        // enough.
        QTest::newRow("qualified both ways, different domains") << "vm.example.org"
                                                                << "vm.other.net" << false;
        QTest::newRow("another host") << "server"
                                      << "vm" << false;
        QTest::newRow("a host whose name starts alike") << "vm2"
                                                        << "vm" << false;
        // A window that doesn't name its machine is not taken to be local.
        QTest::newRow("not said") << ""
                                  << "vm" << false;
    }

    void thisMachine()
    {
        QFETCH(QString, clientMachine);
        QFETCH(QString, hostName);
        QFETCH(bool, local);
        QCOMPARE(isThisMachine(clientMachine, hostName), local);
    }
};

// Supplies main, which runs the private slots. The moc file is included after the class because
// Q_OBJECT is used in a source file, not in a header.
QTEST_MAIN(DesktopEntryMatcherTest)
#include "test_desktop_entry_matcher.moc"
