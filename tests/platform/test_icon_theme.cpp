// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/IconTheme.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

using namespace tesserine;
using namespace tesserine::test;

namespace {

// Builds a small icon-theme installation on disk and checks which file IconTheme picks from it.
// Before each test, init() writes index files and images into a fresh IsolatedHome, and lookup()
// makes an IconTheme whose folders all lie inside it. The table-driven test then compares the
// found path with an expected path relative to that home. Other tests cover the theme order,
// loading at a size and files added after an IconTheme was made. The last one reads the theme name
// from desktop settings and so changes process-wide environment variables.
void writeFile(const QString &path, const QByteArray &content)
{
    // Opening a QFile for writing does not create missing folders, so the parent path has to exist
    // first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// QImage::save takes the format from the path's suffix, so a path ending in .xpm gets real XPM
// data. The side is the true pixel size, which the loadIcon test later compares.
void writePng(const QString &path, int side)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(path));
}

} // namespace

// The freedesktop lookup over a small set of themes in two icon folders, as a desktop installs
// them: the user's theme inheriting from a parent, hicolor, a theme only the fallback list names,
// and loose files.
class IconThemeTest : public QObject {
    Q_OBJECT

private:
    // The three folder strings below are derived from this home, so init() creates it first and
    // recomputes them for each test.
    std::unique_ptr<IsolatedHome> m_home;
    QString m_user;   // the user's icon folder
    QString m_system; // the system's
    QString m_pixmaps;

    // Each call builds a new IconTheme from the files then on disk. The folders are given in
    // order: the user's, the system's, then the loose pixmaps. A test that needs one object to
    // live through changes on disk must keep the returned value.
    IconTheme lookup(const QString &theme = QStringLiteral("Mine")) const
    {
        IconTheme::Options options;
        options.themeName = theme;
        options.baseDirectories = {m_user, m_system, m_pixmaps};
        return IconTheme(options);
    }

private slots:
    void init()
    {
        m_home = std::make_unique<IsolatedHome>();
        m_user = m_home->dataHome() + QStringLiteral("/icons");
        m_system = m_home->path() + QStringLiteral("/usr/share/icons");
        m_pixmaps = m_home->path() + QStringLiteral("/usr/share/pixmaps");

        // The folder types decide the matches at size 128. The scalable folder accepts 16 to 256
        // and so fits, while the 16 and 48 folders do not. The entry with Size=64 and Scale=2
        // stands for images of 128 pixels. There is no 22x22 entry, which the row for the unlisted
        // icon depends on.
        writeFile(m_system + "/Mine/index.theme", "[Icon Theme]\nName=Mine\nInherits=Parent,Loop\n"
                                                  "Directories=16x16/apps,48x48/apps,scalable/apps,64x64@2/apps\n"
                                                  "[16x16/apps]\nSize=16\nType=Fixed\n"
                                                  "[48x48/apps]\nSize=48\n"
                                                  "[scalable/apps]\nSize=64\nMinSize=16\nMaxSize=256\nType=Scalable\n"
                                                  "[64x64@2/apps]\nSize=64\nScale=2\n");
        writeFile(m_system + "/Parent/index.theme", "[Icon Theme]\nName=Parent\nDirectories=48x48/legacy\n"
                                                    "[48x48/legacy]\nSize=48\nContext=Legacy\n");
        // A cycle in the inheritance ends the walk instead of running forever.
        writeFile(m_system + "/Loop/index.theme", "[Icon Theme]\nName=Loop\nInherits=Mine\n");
        // The 128 folder fits the requested size exactly, which makes hicolor a real rival to the
        // worse-sized icon in Mine.
        writeFile(m_system + "/hicolor/index.theme", "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps,128x128/apps\n"
                                                     "[32x32/apps]\nSize=32\n[128x128/apps]\nSize=128\n");
        // No Inherits line above names this theme, so only the built-in fallback list can lead to
        // it.
        writeFile(m_system + "/Adwaita/index.theme",
                  "[Icon Theme]\nName=Adwaita\nDirectories=32x32/legacy\n[32x32/legacy]\nSize=32\n");

        // Neither copy fits 128: this one is 80 away and the 16 pixel one is 112 away, so this one
        // is to win.
        writePng(m_system + "/Mine/48x48/apps/both-sizes.png", 48);
        writePng(m_system + "/Mine/16x16/apps/both-sizes.png", 16);
        writePng(m_system + "/Mine/48x48/apps/vector.png", 48);
        // The drawing is 16 units wide and filled with pure green, so a correct rendering at any
        // size has a green centre pixel. The 48 pixel PNG of the same name is there to lose
        // against it.
        writeFile(m_system + "/Mine/scalable/apps/vector.svg",
                  "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                  "<rect width='16' height='16' fill='#00ff00'/></svg>");
        // The same name exists at 16 pixels in Mine and at exactly 128 in hicolor, to show that
        // theme order comes before size.
        writePng(m_system + "/Mine/16x16/apps/theme-first.png", 16);
        writePng(m_system + "/hicolor/128x128/apps/theme-first.png", 128);
        writePng(m_system + "/Mine/64x64@2/apps/double.png", 128);
        writePng(m_system + "/Parent/48x48/legacy/inherited.png", 48);
        writePng(m_system + "/hicolor/128x128/apps/org.example.App.png", 128);
        writePng(m_system + "/Adwaita/32x32/legacy/accessories-text-editor.png", 32);
        writePng(m_pixmaps + "/oldstyle.xpm", 24);
        writePng(m_pixmaps + "/suffixed.png", 24);
        // The user's hicolor folder gets no index.theme of its own. The icon can be found only if
        // the index in the system folder is applied to the user's folder too.
        writePng(m_user + "/hicolor/128x128/apps/user-installed.png", 128);
        // Listed nowhere: a folder the theme's index does not name is not searched.
        writePng(m_system + "/Mine/22x22/apps/unlisted.png", 22);
    }

    // Assigning a new home in init() would construct it while the old one still existed. Resetting
    // here ends the old one first.
    void cleanup() { m_home.reset(); }

    // Every row is looked up at size 128. Where a name exists in several places, the row pins down
    // which copy wins; an empty file means that nothing may be found.
    void findsAsTheLookupPrescribes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file"); // relative to the home; empty: none

        QTest::newRow("the size nearest") << "both-sizes"
                                          << "usr/share/icons/Mine/48x48/apps/both-sizes.png";
        // 128 lies within 16 to 256, so the SVG is an exact fit and beats the PNG that is 80 away.
        QTest::newRow("a scalable folder that fits the size") << "vector"
                                                              << "usr/share/icons/Mine/scalable/apps/vector.svg";
        QTest::newRow("the user's theme before hicolor, whatever the size")
            << "theme-first"
            << "usr/share/icons/Mine/16x16/apps/theme-first.png";
        QTest::newRow("a folder for double scale") << "double"
                                                   << "usr/share/icons/Mine/64x64@2/apps/double.png";
        QTest::newRow("a parent's legacy folder") << "inherited"
                                                  << "usr/share/icons/Parent/48x48/legacy/inherited.png";
        QTest::newRow("hicolor") << "org.example.App"
                                 << "usr/share/icons/hicolor/128x128/apps/org.example.App.png";
        QTest::newRow("the user's icon folder") << "user-installed"
                                                << ".local/share/icons/hicolor/128x128/apps/user-installed.png";
        QTest::newRow("a fallback theme nobody inherits")
            << "accessories-text-editor"
            << "usr/share/icons/Adwaita/32x32/legacy/accessories-text-editor.png";
        QTest::newRow("a loose pixmap") << "oldstyle"
                                        << "usr/share/pixmaps/oldstyle.xpm";
        // The suffix is part of the requested name here, so the lookup must not search only for
        // suffixed.png.png and the like.
        QTest::newRow("a name written with its suffix") << "suffixed.png"
                                                        << "usr/share/pixmaps/suffixed.png";
        QTest::newRow("a theme icon named with a suffix") << "inherited.png"
                                                          << "usr/share/icons/Parent/48x48/legacy/inherited.png";
        QTest::newRow("a folder the index does not list") << "unlisted"
                                                          << "";
        // A name that climbs with .. must give nothing, even though Mine/48x48/apps does hold a
        // vector.png.
        QTest::newRow("a path out of the folders") << "../Mine/48x48/apps/vector"
                                                   << "";
        QTest::newRow("unknown") << "no-such-icon"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void findsAsTheLookupPrescribes()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        const QString found = lookup().findIcon(name, 128);
        // QString compares null and empty as equal, so either one passes for a row without a file.
        QCOMPARE(found, file.isEmpty() ? QString() : m_home->path() + QLatin1Char('/') + file);
    }

    void searchOrderFollowsTheParents()
    {
        // Mine comes first, then its parents in the order of the Inherits line, then hicolor, then
        // the fallbacks. Loop leads back to Mine, which is still listed once. The fixture installs
        // neither breeze nor gnome, so the list holds names without regard to what is on disk.
        QCOMPARE(lookup().searchOrder(),
                 (QStringList{"Mine", "Parent", "Loop", "hicolor", "Adwaita", "breeze", "gnome"}));
        // A theme that is not installed still leads to hicolor and the fallbacks.
        QCOMPARE(lookup(QStringLiteral("Gone")).searchOrder().mid(0, 3), (QStringList{"Gone", "hicolor", "Adwaita"}));
    }

    void absolutePathsAndImages()
    {
        const QString file = m_system + QStringLiteral("/Mine/48x48/apps/both-sizes.png");
        // An absolute path is returned unchanged if the file exists; the next check shows that a
        // missing one gives an empty result, not the path.
        QCOMPARE(lookup().findIcon(file, 128), file);
        QVERIFY(lookup().findIcon(file + QStringLiteral(".gone"), 128).isEmpty());
        // A bitmap keeps its own size: the 48 pixel file is not scaled up to 128.
        QCOMPARE(lookup().loadIcon(QStringLiteral("both-sizes"), 128).size(), QSize(48, 48));
        // Vector icons are drawn at the size asked for.
        const QImage vector = lookup().loadIcon(QStringLiteral("vector"), 128);
        QCOMPARE(vector.size(), QSize(128, 128));
        QCOMPARE(vector.pixelColor(64, 64), QColor(Qt::green));
        QVERIFY(lookup().loadIcon(QStringLiteral("no-such-icon"), 128).isNull());
    }

    // One IconTheme is kept throughout, because a new one per lookup would read the disk afresh
    // and prove nothing about later installs.
    void iconsInstalledLaterAreFound()
    {
        const IconTheme theme = lookup();
        // The miss comes first on purpose: the lookup after the write then shows that an earlier
        // failure is not remembered.
        QVERIFY(theme.findIcon(QStringLiteral("later"), 128).isEmpty());
        // The 128x128/apps folder already exists from init(), so this file must be found at once,
        // without waiting.
        writePng(m_system + QStringLiteral("/hicolor/128x128/apps/later.png"), 128);
        QCOMPARE(theme.findIcon(QStringLiteral("later"), 128),
                 m_system + QStringLiteral("/hicolor/128x128/apps/later.png"));
        // A size folder that did not exist when the theme was read is found once it is read again.
        writePng(m_system + QStringLiteral("/hicolor/32x32/apps/later2.png"), 32);
        // init() creates no hicolor/32x32 folder, so this case may need the theme to be read
        // again. The macro repeats the lookup for up to 8 seconds until the path matches.
        QTRY_COMPARE_WITH_TIMEOUT(theme.findIcon(QStringLiteral("later2"), 128),
                                  m_system + QStringLiteral("/hicolor/32x32/apps/later2.png"), 8000);
    }

    // The steps build on each other: files are added and never removed, so each comparison shows
    // which source wins over those already present. Reordering them changes the expected names.
    void currentThemeFromTheDesktopSettings()
    {
        const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
        const QByteArray configDirs = qgetenv("XDG_CONFIG_DIRS");
        qunsetenv("XDG_CURRENT_DESKTOP");
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_home->path() + QStringLiteral("/etc/xdg")));
        // The hicolor default is checked only on machines without these two files, since they lie
        // outside the isolated home and the test cannot control them.
        if (!QFile::exists(QStringLiteral("/etc/gtk-3.0/settings.ini")) &&
            !QFile::exists(QStringLiteral("/etc/gtk-4.0/settings.ini")))
            QCOMPARE(IconTheme::currentThemeName(), QStringLiteral("hicolor"));
        writeFile(m_home->path() + "/etc/xdg/gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name=SystemWide\n");
        QCOMPARE(IconTheme::currentThemeName(), QStringLiteral("SystemWide"));
        // The KDE setting now exists, but no desktop is named in the environment, so the GTK value
        // must still win.
        writeFile(m_home->configHome() + "/kdeglobals", "[General]\nName=x\n[Icons]\nTheme=breeze-dark\n");
        QCOMPARE(IconTheme::currentThemeName(), QStringLiteral("SystemWide"));
        // The user's file overrides the system-wide one. The spaces around the equals sign must
        // not end up in the name.
        writeFile(m_home->configHome() + "/gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name = Papirus\n");
        QCOMPARE(IconTheme::currentThemeName(), QStringLiteral("Papirus"));
        // With the same files in place, naming KDE as the desktop is enough to make kdeglobals win
        // over both GTK files.
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        QCOMPARE(IconTheme::currentThemeName(), QStringLiteral("breeze-dark"));
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        qputenv("XDG_CONFIG_DIRS", configDirs);
    }
};

QTEST_GUILESS_MAIN(IconThemeTest)
#include "test_icon_theme.moc"
