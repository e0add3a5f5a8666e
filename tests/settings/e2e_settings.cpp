// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The installed application under Xvfb + openbox with a private HOME: the toolbar opens the
// settings window on General over the board, the tile limit archives tiles at once, launch at login
// writes and removes the autostart entry, the menus' Settings item opens General, and the window
// follows a light and a dark desktop palette.
// Screenshots land in <build>/tests/screenshots/ for a person to look at.
#include "support/EndToEnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace tesserine;
using namespace tesserine::test;

namespace {

// Breeze Dark's colours, as a KDE desktop keeps them; Qt's KDE desktop support reads them.
const QByteArray darkColours = "[General]\nColorScheme=BreezeDark\n\n"
                               "[Colors:Button]\nBackgroundNormal=49,54,59\nForegroundNormal=239,240,241\n\n"
                               "[Colors:Selection]\nBackgroundNormal=61,174,233\nForegroundNormal=252,252,252\n\n"
                               "[Colors:Tooltip]\nBackgroundNormal=49,54,59\nForegroundNormal=239,240,241\n\n"
                               "[Colors:View]\nBackgroundNormal=27,30,32\nBackgroundAlternate=35,38,41\n"
                               "ForegroundNormal=239,240,241\n\n"
                               "[Colors:Window]\nBackgroundNormal=42,46,50\nForegroundNormal=239,240,241\n";

struct WindowGeometry {
    QRect client;
    bool valid() const { return client.isValid(); }
};

} // namespace

class SettingsEndToEnd : public QObject {
    Q_OBJECT

public:
    explicit SettingsEndToEnd(EndToEnd &environment) : m_home(environment.home()), m_session(environment.session()) {}

private:
    IsolatedHome &m_home;
    X11Session &m_session;
    std::unique_ptr<InstalledBuild> m_installed;
    QString m_binary;
    QProcess *m_app = nullptr;
    QString m_board;
    QString m_screenshots;

    QString boardDocument() const { return m_home.dataHome() + QStringLiteral("/Tesserine/board.json"); }
    QString autostartEntry() const
    {
        return m_home.configHome() + QStringLiteral("/autostart/app.tesserine.Tesserine.desktop");
    }
    QPair<int, int> boardCounts() const
    {
        QFile file(boardDocument());
        if (!file.open(QIODevice::ReadOnly))
            return {-1, -1};
        const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
        return {int(document.value(QStringLiteral("tiles")).toArray().size()),
                int(document.value(QStringLiteral("archive")).toArray().size())};
    }
    // The first visible window of the application, with a title matching name when one is given.
    QString visibleWindow(const QString &name = QString()) const
    {
        QStringList arguments{QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                              QString::number(m_app->processId())};
        if (!name.isEmpty())
            arguments << QStringLiteral("--all") << QStringLiteral("--name") << name;
        QString window;
        (void)QTest::qWaitFor(
            [&] {
                const QList<QByteArray> found = xdotool(arguments).out.trimmed().split('\n');
                window = QString::fromUtf8(found.first());
                return !window.isEmpty();
            },
            15000);
        return window;
    }
    // The client area of a window, without the window manager's frame.
    static WindowGeometry geometryOf(const QString &window)
    {
        const QString info =
            QString::fromUtf8(runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}).out);
        const auto number = [&](const char *label) {
            const QRegularExpression line(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
            const QRegularExpressionMatch match = line.match(info);
            return match.hasMatch() ? match.captured(1).toInt() : -1;
        };
        return {
            QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"))};
    }
    QString screenshot(const QString &name)
    {
        const QString path = m_screenshots + QLatin1Char('/') + name;
        return saveScreenshot(path) ? path : QString();
    }
    void click(QPoint point)
    {
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                         QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("1")})
                    .ok());
    }
    void keys(const QStringList &names)
    {
        QVERIFY(
            xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")} + names).ok());
        QTest::qWait(400);
    }
    void startApplication(const QProcessEnvironment &environment)
    {
        m_app = new QProcess(this);
        m_app->setProcessEnvironment(environment);
        m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app->start(m_binary, {});
        QVERIFY(m_app->waitForStarted(5000));
        m_board = visibleWindow();
        QVERIFY(!m_board.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == m_board; }, 10000));
        QTest::qWait(800);
    }
    void quitApplication()
    {
        if (!m_app || m_app->state() != QProcess::Running)
            return;
        quitWithKeyboard(*m_app);
    }
    // The toolbar's settings button: the last one on the capsule centred at the top of the board.
    QPoint settingsButton(const QString &shot) const
    {
        const QImage image(shot);
        const int y = 32;
        int right = -1;
        for (int x = image.width() / 2; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) > 40)
                right = x;
        }
        return QPoint(right - 45, y);
    }
    // Opens the settings from the toolbar; the settings window's id.
    QString openSettingsFromTheToolbar(const QString &shotName)
    {
        const QString shot = screenshot(shotName);
        if (shot.isEmpty())
            return {};
        click(settingsButton(shot));
        const QString settings = visibleWindow(QStringLiteral("^Settings$"));
        if (settings.isEmpty() || !QTest::qWaitFor([&] { return activeWindow() == settings; }, 10000))
            return {};
        // Both settlings done, the second a quarter of a second after the opening.
        QTest::qWait(800);
        return settings;
    }
    // The window's colour, in its left padding half-way down.
    static int windowGray(const QString &shot, const WindowGeometry &geometry)
    {
        return qGray(QImage(shot).pixel(geometry.client.x() + 5, geometry.client.center().y()));
    }
    QProcessEnvironment lightDesktop() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        environment.remove(QStringLiteral("KDE_SESSION_VERSION"));
        return environment;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareInstalledApplicationRun(m_home));
        m_screenshots = QStringLiteral(TESSERINE_BINARY_DIR "/tests/screenshots");
        QVERIFY(QDir().mkpath(m_screenshots));
        m_installed = std::make_unique<InstalledBuild>(QStringLiteral("settings"));
        QVERIFY2(m_installed->isReady(), qPrintable(m_installed->errorString()));
        m_binary = m_installed->binary();
        startApplication(lightDesktop());

        // Ten copies from another application in front.
        QProcess *xterm = m_session.startBackground(QStringLiteral("xterm"),
                                                    {QStringLiteral("-geometry"), QStringLiteral("40x5+0+0")});
        QVERIFY(xterm);
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() != m_board; }, 8000));
        for (int i = 1; i <= 10; ++i) {
            QProcess *owner = m_session.offerWithXclip(QStringLiteral("Copy number %1").arg(i).toUtf8());
            QVERIFY(owner);
            QVERIFY2(QTest::qWaitFor([&] { return boardCounts().first == i; }, 8000), qPrintable(QString::number(i)));
            m_session.stopBackground(owner);
        }
        m_session.stopBackground(xterm);
        QCOMPARE(runTool(m_binary, {}, {}, 15000).exitCode, 0);
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == m_board; }));
        QTest::qWait(800);
    }

    void theToolbarOpensGeneralOverTheBoard()
    {
        const QString settings = openSettingsFromTheToolbar(QStringLiteral("settings_board_light.png"));
        QVERIFY(!settings.isEmpty());
        const QString shot = screenshot(QStringLiteral("settings_general_light.png"));
        const WindowGeometry window = geometryOf(settings);
        QVERIFY(window.valid());
        QCOMPARE(window.client.width(), 480);
        // Centred over the full-screen board, the title bar's height aside.
        const WindowGeometry board = geometryOf(m_board);
        QVERIFY2(
            std::abs(window.client.center().x() - board.client.center().x()) <= 2,
            qPrintable(QStringLiteral("%1 over %2").arg(window.client.center().x()).arg(board.client.center().x())));
        QVERIFY(std::abs(window.client.center().y() - board.client.center().y()) <= 20);
        QVERIFY2(windowGray(shot, window) > 200, "a light desktop gives a light window");
    }

    void aTileLimitOfSixArchivesFourOfTen()
    {
        QCOMPARE(boardCounts(), qMakePair(10, 0));
        // The tile-limit picker has the keyboard when General opens; Home chooses its first limit.
        keys({QStringLiteral("Home")});
        QVERIFY(QTest::qWaitFor([&] { return boardCounts() == qMakePair(6, 4); }, 5000));
        screenshot(QStringLiteral("settings_limit_six.png"));
    }

    void launchAtLoginWritesAndRemovesTheAutostartEntry()
    {
        QVERIFY(!QFileInfo::exists(autostartEntry()));
        // From the tile-limit picker past the tile size and three switches to launch at login.
        keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
              QStringLiteral("Tab"), QStringLiteral("space")});
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(autostartEntry()); }, 5000));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(autostartEntry()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0644));
        QFile entry(autostartEntry());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        const QString canonical = QFileInfo(m_binary).canonicalFilePath();
        QVERIFY2(text.contains("\nExec=" + canonical.toUtf8() + "\n"), text.constData());
        const ToolResult validation = runTool(QStringLiteral("desktop-file-validate"), {autostartEntry()}, {}, 10000);
        QVERIFY2(validation.ok() && validation.out.trimmed().isEmpty(), validation.out.constData());
        screenshot(QStringLiteral("settings_login_on.png"));

        keys({QStringLiteral("space")});
        QVERIFY(QTest::qWaitFor([&] { return !QFileInfo::exists(autostartEntry()); }, 5000));
    }

    void theUpdatesTabKeepsTheTopEdge()
    {
        const QString settings = visibleWindow(QStringLiteral("^Settings$"));
        const WindowGeometry general = geometryOf(settings);
        // The Updates tab fills the right half of the tab bar at the top.
        click(general.client.topLeft() + QPoint(12 + 456 * 3 / 4, 22));
        QTest::qWait(800);
        const WindowGeometry updates = geometryOf(settings);
        QCOMPARE(updates.client.top(), general.client.top());
        QVERIFY(updates.client.height() < general.client.height() - 100);
        screenshot(QStringLiteral("settings_updates_light.png"));
    }

    // Ctrl+W closes the window; the menus' Settings item (Ctrl+,) opens it again on General, though
    // Updates was shown last.
    void theSettingsMenuItemOpensGeneral()
    {
        const QString settings = visibleWindow(QStringLiteral("^Settings$"));
        const int updatesHeight = geometryOf(settings).client.height();
        keys({QStringLiteral("ctrl+w")});
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                 QStringLiteral("^Settings$")})
                            .ok();
            },
            5000));
        // A second launch brings the board forward.
        QCOMPARE(runTool(m_binary, {}, {}, 15000).exitCode, 0);
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == m_board; }, 5000));
        keys({QStringLiteral("ctrl+comma")});
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == settings; }, 5000));
        QTest::qWait(800);
        QVERIFY(geometryOf(settings).client.height() > updatesHeight + 100);
        // Back on Updates, so that the next opening starts from there.
        const WindowGeometry general = geometryOf(settings);
        click(general.client.topLeft() + QPoint(12 + 456 * 3 / 4, 22));
        QTest::qWait(600);
    }

    void aDarkDesktopGetsADarkWindow()
    {
        quitApplication();
        QFile colours(m_home.configHome() + QStringLiteral("/kdeglobals"));
        QVERIFY(colours.open(QIODevice::WriteOnly) && colours.write(darkColours) == darkColours.size());
        colours.close();
        QProcessEnvironment environment = lightDesktop();
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        environment.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
        startApplication(environment);

        // Updates was shown last; the toolbar still opens General.
        const QString settings = openSettingsFromTheToolbar(QStringLiteral("settings_board_dark.png"));
        QVERIFY(!settings.isEmpty());
        const QString general = screenshot(QStringLiteral("settings_general_dark.png"));
        const WindowGeometry window = geometryOf(settings);
        QVERIFY2(window.client.height() > 400, "General is the taller tab");
        QVERIFY2(windowGray(general, window) < 80, "a dark desktop gives a dark window");
        click(window.client.topLeft() + QPoint(12 + 456 * 3 / 4, 22));
        QTest::qWait(800);
        screenshot(QStringLiteral("settings_updates_dark.png"));
    }

    void cleanupTestCase()
    {
        quitApplication();
        m_installed.reset();
    }
};

// A session bus of this test's own, for the single-instance service.
TESSERINE_E2E_MAIN(SettingsEndToEnd, QCoreApplication, {.sessionBus = true})

#include "e2e_settings.moc"
