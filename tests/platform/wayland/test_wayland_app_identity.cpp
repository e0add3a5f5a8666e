// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/wayland/WaylandWorkspace.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using namespace tesserine;
using namespace tesserine::test;

// What a toplevel's app_id says about its application: native programs name their desktop entry,
// programs on XWayland show their window class, and this application's own windows are known.
class WaylandAppIdentityTest : public QObject {
    Q_OBJECT

private:
    // Made anew by init() and dropped by cleanup(), so entries written for one row never reach the
    // next.
    std::unique_ptr<IsolatedHome> m_home;
    QByteArray m_savedDataDirs;

    // The id becomes the file name without its suffix. The body is appended straight after the
    // group header and common keys, so it has to consist of whole "Key=value" lines, each ending
    // in a newline.
    void writeEntry(const QString &id, const QByteArray &body)
    {
        const QString apps = m_home->dataHome() + QStringLiteral("/applications/");
        QVERIFY(QDir().mkpath(apps));
        QFile file(apps + id + QStringLiteral(".desktop"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=true\n" + body);
    }

private slots:
    // Qt Test runs this before every data row, not once per test function.
    void init()
    {
        m_home = std::make_unique<IsolatedHome>();
        m_savedDataDirs = qgetenv("XDG_DATA_DIRS");
        // Nothing here creates this folder, so entries installed on the machine running the test
        // can't be found through XDG_DATA_DIRS and change a result.
        qputenv("XDG_DATA_DIRS", m_home->path().toUtf8() + "/nothing");
        writeEntry(QStringLiteral("org.example.Writer"), "Name=Example Writer\n");
        // The id and the class share no text, so "PicView" can lead to this entry only through
        // StartupWMClass.
        writeEntry(QStringLiteral("org.example.Viewer"), "Name=Picture Viewer\nStartupWMClass=PicView\n");
        writeEntry(QStringLiteral("firefox-esr"), "Name=Firefox ESR\n");
        // The name differs from the "Own Name" that identity() passes in, so the rows for this
        // application show which of the two was used.
        writeEntry(QStringLiteral("app.tesserine.Tesserine"), "Name=Tesserine\n");
    }

    void cleanup()
    {
        qputenv("XDG_DATA_DIRS", m_savedDataDirs);
        m_home.reset();
    }

    // Qt Test calls this once, before init() has run for the first row, so the rows can't use
    // m_home.
    void identity_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("identifier"); // null: none
        QTest::addColumn<QString>("name");

        QTest::newRow("a native program names its entry") << "org.example.Writer"
                                                          << "org.example.Writer"
                                                          << "Example Writer";
        QTest::newRow("an XWayland window's class matches StartupWMClass") << "PicView"
                                                                           << "org.example.Viewer"
                                                                           << "Picture Viewer";
        QTest::newRow("a class matches an entry's id whatever the case") << "Firefox-esr"
                                                                         << "firefox-esr"
                                                                         << "Firefox ESR";
        QTest::newRow("without an entry the app_id stands for itself") << "org.example.Unknown"
                                                                       << "org.example.Unknown"
                                                                       << "org.example.Unknown";
        // The app_id is empty while both expected values are null, which identity() turns into
        // std::nullopt.
        QTest::newRow("no app_id is no application") << "" << QString() << QString();
        QTest::newRow("this application's native windows") << "app.tesserine.Tesserine"
                                                           << "app.tesserine.Tesserine"
                                                           << "Own Name";
        QTest::newRow("this application's windows on XWayland") << "Tesserine"
                                                                << "app.tesserine.Tesserine"
                                                                << "Own Name";
        // The class starts with this application's own "Tesserine", so a prefix match would
        // wrongly give "Own Name". With no entry either, the app_id is expected back unchanged.
        QTest::newRow("a near miss of the class is someone else") << "Tesserine2"
                                                                  << "Tesserine2"
                                                                  << "Tesserine2";
    }

    void identity()
    {
        QFETCH(QString, appId);
        QFETCH(QString, identifier);
        QFETCH(QString, name);

        // Created for each row after init() has written the entries, so nothing carries over from
        // an earlier home.
        DesktopEntries entries;
        const OwnIdentity own{QStringLiteral("app.tesserine.Tesserine"),
                              QStringLiteral("Own Name"),
                              {QStringLiteral("app.tesserine.Tesserine"), QStringLiteral("Tesserine")}};
        const RunningApplication app = applicationForAppId(entries, appId, own);
        // Comparing optionals keeps a missing value apart from an empty string: std::nullopt
        // doesn't equal an optional holding "".
        QCOMPARE(app.bundleIdentifier, identifier.isNull() ? std::nullopt : std::optional<QString>(identifier));
        QCOMPARE(app.localizedName, name.isNull() ? std::nullopt : std::optional<QString>(name));
    }
};

QTEST_GUILESS_MAIN(WaylandAppIdentityTest)

#include "test_wayland_app_identity.moc"
