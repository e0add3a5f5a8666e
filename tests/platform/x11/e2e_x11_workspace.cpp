// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/x11/X11Workspace.h"
#include "support/EndToEnd.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

using namespace tesserine;
using namespace tesserine::test;

namespace {

// Plays the other applications and the window manager: creates client windows with the
// properties real toolkits set and writes the root window's EWMH properties.
class Clients {
public:
    // Opens a connection of its own, apart from the workspace's, so the two meet only in the X
    // server, as real programs do. The root comes from the first screen, because the screen number
    // in the display name is not asked for.
    explicit Clients(const QByteArray &display)
    {
        m_c = xcb_connect(display.constData(), nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    // Closing the connection makes the server destroy the windows created through it, including
    // those a failed test left behind.
    ~Clients() { xcb_disconnect(m_c); }
    bool ok() const { return !xcb_connection_has_error(m_c); }

    // Interns the name, creating the atom if the server lacks it, and waits for the answer, so
    // each call costs a round trip. Returns 0, the "none" atom, when no reply comes. The reply is
    // allocated by xcb and must be freed here.
    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : 0;
        std::free(reply);
        return result;
    }

    // The window is never mapped; the tests need only its id and properties. The id is generated
    // on the client side, so properties can be queued for it before the server has carried out the
    // creation.
    xcb_window_t createWindow()
    {
        const xcb_window_t window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        return window;
    }
    // Format 8 makes the length a byte count, and no terminating NUL is stored. Replace mode means
    // a second call overwrites the earlier value.
    void setText(xcb_window_t window, const char *name, const QByteArray &value)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, atom(name), atom("UTF8_STRING"), 8,
                            uint32_t(value.size()), value.constData());
    }
    void setWindowClass(xcb_window_t window, const QByteArray &instance, const QByteArray &windowClass)
    {
        // WM_CLASS holds two NUL-terminated strings, instance first: "ed" and "Ed" become the six
        // bytes ed\0Ed\0. The explicit size passed below is what carries the embedded NULs to the
        // server.
        const QByteArray value = instance + '\0' + windowClass + '\0';
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(value.size()), value.constData());
    }
    // Format 32 makes the length a count of elements, not bytes, and xcb takes them as packed
    // 32-bit values. An empty list leaves an existing property of length zero; it does not delete
    // the property. Window ids go through here too, with the type changed to WINDOW.
    void setCardinals(xcb_window_t window, const char *name, const QList<uint32_t> &values,
                      xcb_atom_t type = XCB_ATOM_CARDINAL)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, atom(name), type, 32, uint32_t(values.size()),
                            values.constData());
    }
    // XCB_WINDOW_NONE is written as a single zero, not as a deleted property. The server announces
    // each write, even one that repeats the old value, which
    // activationsReachObserversOnTheEventLoop relies on.
    void setActive(xcb_window_t window) { setCardinals(m_root, "_NET_ACTIVE_WINDOW", {window}, XCB_ATOM_WINDOW); }
    void setClientList(const QList<uint32_t> &windows)
    {
        setCardinals(m_root, "_NET_CLIENT_LIST", windows, XCB_ATOM_WINDOW);
    }
    void destroy(xcb_window_t window) { xcb_destroy_window(m_c, window); }
    // Waits until the server has carried out every request sent so far.
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

private:
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
};

// Creates the parent directories first, since the applications folders may not exist yet. QVERIFY
// returns only from this function: a failed open marks the test as failed, but the caller carries
// on. The content reaches the disk when the file object closes on return.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

// Checks the workspace against a real X server, with Clients acting as the rest of the desktop.
// The session, the clients and the workspace are created once and shared by the test functions, so
// a window, active window or client list left on the server is visible to the tests that run
// later. That is why tests destroy their windows at the end.
class X11WorkspaceEndToEnd : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<IsolatedHome> m_home;
    std::unique_ptr<QTemporaryDir> m_dataDir;
    // The server that both m_clients and m_workspace connect to; it has to outlive them.
    std::unique_ptr<X11Session> m_session;
    std::unique_ptr<Clients> m_clients;
    std::unique_ptr<X11Workspace> m_workspace;
    QByteArray m_savedDataDirs;
    QString m_iconPath;

    // Creates a window with the given identity. An empty argument leaves its property off
    // altogether instead of writing an empty one; WM_CLASS is left off only when both of its parts
    // are empty.
    xcb_window_t window(const QByteArray &gtkId, const QByteArray &kdeFile, const QByteArray &instance,
                        const QByteArray &windowClass, bool own = false)
    {
        const xcb_window_t w = m_clients->createWindow();
        if (!gtkId.isEmpty())
            m_clients->setText(w, "_GTK_APPLICATION_ID", gtkId);
        if (!kdeFile.isEmpty())
            m_clients->setText(w, "_KDE_NET_WM_DESKTOP_FILE", kdeFile);
        if (!instance.isEmpty() || !windowClass.isEmpty())
            m_clients->setWindowClass(w, instance, windowClass);
        // Process id 1 stands for somebody else's window, as it can't be this test's own id unless
        // the test runs as process 1.
        m_clients->setCardinals(w, "_NET_WM_PID", {own ? uint32_t(QCoreApplication::applicationPid()) : 1u});
        // The workspace reads over another connection, and the server keeps no order between
        // connections. Without this wait it could look at the window before the properties are
        // there.
        m_clients->sync();
        return w;
    }

private slots:
    // Entries, icon and environment are in place before the workspace is constructed, so the
    // results don't depend on when it reads them.
    void initTestCase()
    {
        m_home = std::make_unique<IsolatedHome>();
        m_dataDir = std::make_unique<QTemporaryDir>();
        m_savedDataDirs = qgetenv("XDG_DATA_DIRS");
        // Only the entries written here, not whatever the machine has installed.
        qputenv("XDG_DATA_DIRS", m_dataDir->path().toUtf8());

        // Red sets the entry's icon apart from the blue and green window icons in
        // iconsPreferTheEntryThenTheLargestWindowIcon.
        QImage icon(48, 48, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        m_iconPath = m_home->path() + QStringLiteral("/editor.png");
        QVERIFY(icon.save(m_iconPath));

        const QString apps = m_home->dataHome() + QStringLiteral("/applications/");
        writeFile(apps + QStringLiteral("org.example.Editor.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Example Editor\nExec=true\nIcon=" + m_iconPath.toUtf8() +
                      "\n");
        // The one entry placed in XDG_DATA_DIRS; the others go to the user's data home, so both
        // places get searched.
        writeFile(m_dataDir->path() + QStringLiteral("/applications/org.example.Kde.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Kde Thing\nExec=true\n");
        // The file name has nothing in common with the class "Matcher", so only StartupWMClass can
        // make the match.
        writeFile(apps + QStringLiteral("matched-by-class.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Matched App\nExec=true\nStartupWMClass=Matcher\n");
        writeFile(apps + QStringLiteral("fileclass.desktop"),
                  "[Desktop Entry]\nType=Application\nName=File Class App\nExec=true\n");
        writeFile(apps + QStringLiteral("org.example.viewer.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Image Viewer\nExec=true %U\n");
        // Uses the same program as executableOfTheWindowsProcess starts, but with other arguments
        // ("infinity" against "60"), so a match must rest on the program alone.
        writeFile(apps + QStringLiteral("org.example.Sleeper.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Sleeper\nExec=/bin/sleep infinity\n");

        m_session = std::make_unique<X11Session>(false);
        QVERIFY2(m_session->isRunning(), qPrintable(m_session->errorString()));
        m_clients = std::make_unique<Clients>(m_session->display().toUtf8());
        QVERIFY(m_clients->ok());
        X11Workspace::Options options;
        options.displayName = m_session->display().toUtf8();
        m_workspace = std::make_unique<X11Workspace>(options);
        QVERIFY(m_workspace->isConnected());
    }

    void cleanupTestCase()
    {
        // The two connections are closed before the server behind them goes away.
        m_workspace.reset();
        m_clients.reset();
        m_session.reset();
        qputenv("XDG_DATA_DIRS", m_savedDataDirs);
        m_home.reset();
    }

    void identityOfTheFrontmostWindow_data()
    {
        QTest::addColumn<QByteArray>("gtkId");
        QTest::addColumn<QByteArray>("kdeFile");
        QTest::addColumn<QByteArray>("instance");
        QTest::addColumn<QByteArray>("windowClass");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("identifier"); // null: absent
        QTest::addColumn<QString>("name");       // null: absent

        QTest::newRow("GTK id with an entry")
            << QByteArray("org.example.Editor") << QByteArray() << QByteArray("ed") << QByteArray("Ed") << false
            << QStringLiteral("org.example.Editor") << QStringLiteral("Example Editor");
        // The id is kept as the identifier even though no entry backs it, and the name comes from
        // the class part, not from the instance "missing".
        QTest::newRow("GTK id without an entry names the class")
            << QByteArray("org.example.Missing") << QByteArray() << QByteArray("missing") << QByteArray("MissingClass")
            << false << QStringLiteral("org.example.Missing") << QStringLiteral("MissingClass");
        QTest::newRow("GTK id wins over a matching class")
            << QByteArray("org.example.Editor") << QByteArray() << QByteArray("matcher") << QByteArray("Matcher")
            << false << QStringLiteral("org.example.Editor") << QStringLiteral("Example Editor");
        // The entry really lies in the temporary data directory, not at this path, so only the
        // base name without ".desktop" can lead to it.
        QTest::newRow("KDE desktop file given as a path")
            << QByteArray() << QByteArray("/usr/share/applications/org.example.Kde.desktop") << QByteArray("kde")
            << QByteArray("Kde") << false << QStringLiteral("org.example.Kde") << QStringLiteral("Kde Thing");
        QTest::newRow("class matched to StartupWMClass")
            << QByteArray() << QByteArray() << QByteArray("matcher") << QByteArray("Matcher") << false
            << QStringLiteral("matched-by-class") << QStringLiteral("Matched App");
        // The instance "fc" matches no entry, which leaves the class "FileClass" to find
        // fileclass.desktop.
        QTest::newRow("class matched to a file name in another case")
            << QByteArray() << QByteArray() << QByteArray("fc") << QByteArray("FileClass") << false
            << QStringLiteral("fileclass") << QStringLiteral("File Class App");
        QTest::newRow("class naming the last part of a reverse-DNS entry")
            << QByteArray() << QByteArray() << QByteArray("viewer") << QByteArray("Viewer") << false
            << QStringLiteral("org.example.viewer") << QStringLiteral("Image Viewer");
        QTest::newRow("class without an entry")
            << QByteArray() << QByteArray() << QByteArray("xterm") << QByteArray("XTerm") << false
            << QStringLiteral("XTerm") << QStringLiteral("XTerm");
        QTest::newRow("this process's own window")
            << QByteArray() << QByteArray() << QByteArray("tesserine") << QByteArray("Tesserine") << true
            << QStringLiteral("app.tesserine.Tesserine") << QStringLiteral("Tesserine");
        // The window still counts as an application, with both fields absent. That differs from
        // having no active window, which yields no application at all.
        QTest::newRow("a window with nothing to go by")
            << QByteArray() << QByteArray() << QByteArray() << QByteArray() << false << QString() << QString();
    }

    void identityOfTheFrontmostWindow()
    {
        QFETCH(QByteArray, gtkId);
        QFETCH(QByteArray, kdeFile);
        QFETCH(QByteArray, instance);
        QFETCH(QByteArray, windowClass);
        QFETCH(bool, own);
        QFETCH(QString, identifier);
        QFETCH(QString, name);

        const xcb_window_t w = window(gtkId, kdeFile, instance, windowClass, own);
        m_clients->setActive(w);
        m_clients->sync();

        // Asked straight after the sync, without running the event loop, so the answer must
        // already reflect the new active window.
        const auto app = m_workspace->frontmostApplication();
        QVERIFY(app);
        QCOMPARE(app->bundleIdentifier, identifier.isNull() ? std::nullopt : std::optional<QString>(identifier));
        QCOMPARE(app->localizedName, name.isNull() ? std::nullopt : std::optional<QString>(name));
        QCOMPARE(m_workspace->isOwnApplication(app), own);
        m_clients->destroy(w);
    }

    void noActiveWindowIsNoApplication()
    {
        m_clients->setActive(XCB_WINDOW_NONE);
        m_clients->sync();
        QVERIFY(!m_workspace->frontmostApplication());
    }

    void identityFollowsPropertyChanges()
    {
        const xcb_window_t w = window({}, {}, "xterm", "XTerm");
        m_clients->setActive(w);
        m_clients->sync();
        // This first query matters: it makes the workspace resolve the window as XTerm, so the
        // later change has to replace an identity already given out.
        QCOMPARE(m_workspace->frontmostApplication()->bundleIdentifier, std::optional<QString>("XTerm"));

        // Set after the window was first seen, as a test harness or a late toolkit does.
        m_clients->setText(w, "_GTK_APPLICATION_ID", "org.example.Editor");
        m_clients->sync();
        // Retries while running the event loop, since the property change may reach the workspace
        // as an event.
        QTRY_COMPARE(m_workspace->frontmostApplication()->bundleIdentifier,
                     std::optional<QString>("org.example.Editor"));
        m_clients->destroy(w);
    }

    void activationsReachObserversOnTheEventLoop()
    {
        const xcb_window_t editor = window("org.example.Editor", {}, "ed", "Ed");
        const xcb_window_t other = window({}, {}, "matcher", "Matcher");
        // Starts from another window so that activating the editor is a real change.
        m_clients->setActive(other);
        m_clients->sync();

        QList<std::optional<RunningApplication>> seen;
        const int token = m_workspace->addActivationObserver(
            [&seen](const std::optional<RunningApplication> &app) { seen.append(app); });

        // Window managers often clear the property before naming the new window.
        m_clients->setActive(XCB_WINDOW_NONE);
        m_clients->setActive(editor);
        m_clients->sync();
        QTRY_VERIFY(!seen.isEmpty() && seen.last());
        QCOMPARE(seen.last()->bundleIdentifier, std::optional<QString>("org.example.Editor"));
        // The workspace may report the cleared property or go straight to the editor, so both
        // {none, editor} and {editor} pass. A late report of the window that was active before the
        // observer was added would fail here.
        for (qsizetype i = 0; i + 1 < seen.size(); ++i)
            QVERIFY2(!seen[i], "only the cleared property comes before the new window");

        seen.clear();
        m_clients->setActive(XCB_WINDOW_NONE);
        m_clients->sync();
        QTRY_COMPARE(seen.size(), 1);
        QVERIFY(!seen.first());

        // Rewriting the same value is no new activation.
        m_clients->setActive(XCB_WINDOW_NONE);
        m_clients->sync();
        // Nothing is expected to happen, so there is no condition to wait for; the loop runs for a
        // fixed time to let an unwanted call show up.
        QTest::qWait(100);
        QCOMPARE(seen.size(), 1);

        m_workspace->removeActivationObserver(token);
        // A real change of window, which would add a second element if the observer were still
        // registered.
        m_clients->setActive(other);
        m_clients->sync();
        QTest::qWait(100);
        QCOMPARE(seen.size(), 1);
        m_clients->destroy(editor);
        m_clients->destroy(other);
    }

    void runningApplicationsOnePerApplicationInClientOrder()
    {
        const xcb_window_t a1 = window({}, {}, "matcher", "Matcher");
        const xcb_window_t b = window("org.example.Editor", {}, "ed", "Ed");
        const xcb_window_t a2 = window({}, {}, "matcher", "Matcher");
        // Its id stays in the client list after the window is destroyed, and must be skipped
        // without ending the walk.
        const xcb_window_t gone = m_clients->createWindow();
        m_clients->destroy(gone);
        m_clients->setClientList({a1, gone, b, a2});
        m_clients->sync();

        const QList<RunningApplication> apps = m_workspace->runningApplications();
        // Of {a1, gone, b, a2}, gone is dropped and a2 merges into a1, which leaves Matcher and
        // then Editor, in order of first appearance.
        QCOMPARE(apps.size(), 2);
        QCOMPARE(apps[0].bundleIdentifier, std::optional<QString>("matched-by-class"));
        QCOMPARE(apps[1].bundleIdentifier, std::optional<QString>("org.example.Editor"));
        // The list lives on the root window and would otherwise outlast this test with stale ids.
        m_clients->setClientList({});
        for (const xcb_window_t w : {a1, b, a2})
            m_clients->destroy(w);
        m_clients->sync();
    }

    // A window whose class says nothing is known by its process's executable, but only when the
    // process id is one of this machine's.
    void executableOfTheWindowsProcess_data()
    {
        QTest::addColumn<QByteArray>("machine");
        QTest::addColumn<QString>("identifier");
        QTest::newRow("this machine") << QSysInfo::machineHostName().toUtf8() << QStringLiteral("org.example.Sleeper");
        QTest::newRow("another machine") << QByteArray("elsewhere.example.org") << QStringLiteral("Opaque");
        QTest::newRow("machine not said") << QByteArray() << QStringLiteral("Opaque");
    }

    void executableOfTheWindowsProcess()
    {
        QFETCH(QByteArray, machine);
        QFETCH(QString, identifier);
        QProcess sleeper;
        sleeper.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
        QVERIFY(sleeper.waitForStarted());
        const xcb_window_t w = window({}, {}, "opaque", "Opaque");
        // Replaces the process id 1 that window() wrote.
        m_clients->setCardinals(w, "_NET_WM_PID", {uint32_t(sleeper.processId())});
        // The third row must test a missing property, not an empty one.
        if (!machine.isEmpty())
            m_clients->setText(w, "WM_CLIENT_MACHINE", machine);
        m_clients->sync();
        QCOMPARE(m_workspace->applicationForWindow(w)->bundleIdentifier, std::optional<QString>(identifier));
        m_clients->destroy(w);
        // Killed and then waited for, because destroying a QProcess that is still running gives a
        // warning.
        sleeper.kill();
        sleeper.waitForFinished();
    }

    void installedApplicationByIdentifier()
    {
        const auto info = m_workspace->applicationForBundleIdentifier(QStringLiteral("org.example.Editor"));
        QVERIFY(info);
        QCOMPARE(info->displayName, std::optional<QString>("Example Editor"));
        QCOMPARE(info->name, std::optional<QString>("Example Editor"));
        QVERIFY(info->path.endsWith(QStringLiteral("/applications/org.example.Editor.desktop")));
        // The icon is one solid colour, so a single pixel inside it is enough to tell.
        QCOMPARE(m_workspace->iconForApplication(*info).pixelColor(10, 10), QColor(Qt::red));

        QVERIFY(!m_workspace->applicationForBundleIdentifier(QStringLiteral("org.example.Nothing")));
        // A null identifier must find nothing, not some arbitrary entry.
        QVERIFY(!m_workspace->applicationForBundleIdentifier(QString()));
    }

    void iconsPreferTheEntryThenTheLargestWindowIcon()
    {
        // Two sizes: 2 x 2 blue, then 3 x 3 green (the largest, listed last).
        QList<uint32_t> icon{2, 2};
        // _NET_WM_ICON is a run of images, each a width, a height and then width × height ARGB
        // pixels. The list built here has 2 + 4 + 2 + 9 = 17 values, so finding the second image
        // depends on stepping over the first one's four pixels.
        for (int i = 0; i < 4; ++i)
            icon.append(0xff0000ffu);
        icon.append({3, 3});
        for (int i = 0; i < 9; ++i)
            icon.append(0xff00ff00u);

        const xcb_window_t plain = window({}, {}, "iconic", "Iconic");
        m_clients->setCardinals(plain, "_NET_WM_ICON", icon);
        const xcb_window_t editor = window("org.example.Editor", {}, "ed", "Ed");
        m_clients->setCardinals(editor, "_NET_WM_ICON", icon);
        const xcb_window_t bare = window({}, {}, "bare", "Bare");
        // A size that claims more pixels than follow is ignored, not read past the end.
        m_clients->setCardinals(bare, "_NET_WM_ICON", {100, 100, 0xffffffffu});
        m_clients->sync();

        const QImage fromWindow = m_workspace->iconForRunningApplication(*m_workspace->applicationForWindow(plain));
        QCOMPARE(fromWindow.size(), QSize(3, 3));
        QCOMPARE(fromWindow.pixelColor(1, 1), QColor(Qt::green));

        // This window carries the same green icon as the plain one, so red shows that the entry's
        // icon wins.
        const QImage fromEntry = m_workspace->iconForRunningApplication(*m_workspace->applicationForWindow(editor));
        QCOMPARE(fromEntry.pixelColor(1, 1), QColor(Qt::red));

        QVERIFY(m_workspace->iconForRunningApplication(*m_workspace->applicationForWindow(bare)).isNull());
        for (const xcb_window_t w : {plain, editor, bare})
            m_clients->destroy(w);
    }

    // Without a server the workspace must still be usable: queries come back empty, and adding an
    // observer still returns a positive token, so callers need no special case.
    void unreachableDisplayAnswersNone()
    {
        X11Workspace::Options options;
        options.displayName = ":9999";
        X11Workspace workspace(options);
        QVERIFY(!workspace.isConnected());
        QVERIFY(!workspace.frontmostApplication());
        QVERIFY(workspace.runningApplications().isEmpty());
        QCOMPARE(workspace.addActivationObserver([](const auto &) {}) > 0, true);
    }
};

// The workspace opens its own connection; the application object needs no display.
TESSERINE_E2E_MAIN(X11WorkspaceEndToEnd, QApplication, {.x11Session = false, .platform = "offscreen"})

#include "e2e_x11_workspace.moc"
