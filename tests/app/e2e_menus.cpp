// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The installed application's menus under Xvfb + openbox, a window manager without a tray: a
// right-click on the empty board is the way in. The menu shows its symbols, About and the licence
// open from it and close with Ctrl+W, Hide Others and Show All reach another application's
// window, and Quit ends the process with the board saved. Screenshots land in
// <build>/tests/screenshots/ for a person to look at.
#include "support/EndToEnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace tesserine;
using namespace tesserine::test;

namespace {

// A point of the empty board: right of the welcome panel, below the toolbar.
const QPoint emptyBoard(1000, 650);

} // namespace

class MenusEndToEnd : public QObject {
    Q_OBJECT

public:
    explicit MenusEndToEnd(EndToEnd &environment) : m_home(environment.home()), m_session(environment.session()) {}

private:
    IsolatedHome &m_home;
    X11Session &m_session;
    std::unique_ptr<InstalledBuild> m_installed;
    QString m_binary;
    QString m_screenshots;
    QProcess *m_app = nullptr;
    QString m_board;
    QProcess *m_xterm = nullptr;
    QString m_xtermWindow;

    QString boardDocument() const { return m_home.boardDocument(); }
    // A viewable window of the application with this title.
    QString windowNamed(const QString &title) const
    {
        const QStringList named =
            outputLines(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                 QLatin1Char('^') + title + QLatin1Char('$')})
                            .out);
        const QStringList ours = visibleWindowsOf(m_app->processId());
        for (const QString &window : named) {
            if (ours.contains(window))
                return window;
        }
        return QString();
    }
    // The application's windows the window manager does not manage: its open menus.
    QStringList openMenus() const
    {
        QStringList menus;
        for (const QString &window : visibleWindowsOf(m_app->processId())) {
            if (runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window})
                    .out.contains("Override Redirect State: yes"))
                menus.append(window);
        }
        return menus;
    }
    void keys(const QStringList &names)
    {
        for (const QString &name : names) {
            QVERIFY(xdotool({QStringLiteral("key"), name}).ok());
            QTest::qWait(150);
        }
    }
    QString screenshot(const QString &name)
    {
        const QString path = m_screenshots + QLatin1Char('/') + name;
        return saveScreenshot(path) ? path : QString();
    }
    // Right-click on the empty board; the menu tree opens under the pointer.
    void openMenuOnTheBoard()
    {
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == m_board; }));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(emptyBoard.x()), QString::number(emptyBoard.y()),
                         QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("3")})
                    .ok());
        QVERIFY(QTest::qWaitFor([&] { return openMenus().size() == 1; }, 5000));
        // The pointer leaves the menu alone, so only the keys below move its selection.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("795")}).ok());
        QTest::qWait(300);
    }
    // Opens the top-level menu at index (0 is the application menu) and walks down to item index
    // of it, separators skipped.
    void openItem(int menu, int item)
    {
        openMenuOnTheBoard();
        QStringList path{QStringLiteral("Down")};
        for (int i = 0; i < menu; ++i)
            path.append(QStringLiteral("Down"));
        path.append(QStringLiteral("Right"));
        for (int i = 0; i < item; ++i)
            path.append(QStringLiteral("Down"));
        if (QTest::currentTestFailed())
            return;
        keys(path);
        QVERIFY(QTest::qWaitFor([&] { return openMenus().size() == 2; }, 3000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareInstalledApplicationRun(m_home));
        m_screenshots = QStringLiteral(TESSERINE_BINARY_DIR "/tests/screenshots");
        QVERIFY(QDir().mkpath(m_screenshots));
        m_installed = std::make_unique<InstalledBuild>(QStringLiteral("menus"));
        QVERIFY2(m_installed->isReady(), qPrintable(m_installed->errorString()));
        m_binary = m_installed->binary();

        m_xterm = m_session.startBackground(QStringLiteral("xterm"),
                                            {QStringLiteral("-geometry"), QStringLiteral("60x10+40+40")});
        QVERIFY(m_xterm);
        m_xtermWindow = waitForVisibleWindowOf(m_xterm->processId());
        QVERIFY(!m_xtermWindow.isEmpty());

        m_app = new QProcess(this);
        QVERIFY(startForwardingErrors(*m_app, m_binary));
        m_board = waitForVisibleWindowOf(m_app->processId());
        QVERIFY(!m_board.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == m_board; }, 10000));
        QTest::qWait(1000);
    }

    void aRightClickOnTheEmptyBoardShowsTheMenuWithItsSymbols()
    {
        openItem(0, 0);
        if (QTest::currentTestFailed())
            return;
        const QStringList menus = openMenus();
        QCOMPARE(menus.size(), 2);
        const QString path = screenshot(QStringLiteral("menus_application_menu.png"));
        QVERIFY(!path.isEmpty());
        // The application menu is the wider of the two; its items start with a column of symbols
        // drawn in the text colour, on the menu's light background.
        QString submenu = menus[0];
        if (windowGeometry(menus[1]).width() > windowGeometry(submenu).width())
            submenu = menus[1];
        const QRect area = windowGeometry(submenu);
        const QImage shot(path);
        int dark = 0;
        for (int y = area.top() + 4; y < area.bottom() - 4; ++y)
            for (int x = area.left() + 2; x < area.left() + 26; ++x)
                dark += qGray(shot.pixel(x, y)) < 90 ? 1 : 0;
        QVERIFY2(dark > 200, qPrintable(QString::number(dark)));
    }

    void aboutOpensFromTheMenuAndCtrlWClosesIt()
    {
        // The first item of the application menu, selected above.
        keys({QStringLiteral("Return")});
        QString about;
        QVERIFY(QTest::qWaitFor(
            [&] {
                about = windowNamed(QStringLiteral("About Tesserine"));
                return !about.isEmpty() && activeWindow() == about;
            },
            8000));
        QTest::qWait(800);
        QVERIFY(!screenshot(QStringLiteral("menus_about.png")).isEmpty());
        QCOMPARE(windowGeometry(about).size(), QSize(500, 600));

        keys({QStringLiteral("ctrl+w")});
        QVERIFY(QTest::qWaitFor([&] { return !isViewable(about); }, 3000));
        // Only the About window went; the board stays.
        QVERIFY(isViewable(m_board));
        xdotool({QStringLiteral("windowactivate"), m_board});
    }

    void theLicenceOpensFromTheHelpMenu()
    {
        // Help is the fourth title; the licence comes after the help and support items.
        openItem(3, 2);
        if (QTest::currentTestFailed())
            return;
        keys({QStringLiteral("Return")});
        QString license;
        QVERIFY(QTest::qWaitFor(
            [&] {
                license = windowNamed(QStringLiteral("Licence Agreement"));
                return !license.isEmpty();
            },
            8000));
        QTest::qWait(800);
        QVERIFY(!screenshot(QStringLiteral("menus_licence.png")).isEmpty());
        QCOMPARE(windowGeometry(license).size(), QSize(560, 640));
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == license; }, 3000));
        keys({QStringLiteral("ctrl+w")});
        QVERIFY(QTest::qWaitFor([&] { return !isViewable(license); }, 3000));
        xdotool({QStringLiteral("windowactivate"), m_board});
    }

    void hideOthersAndShowAllReachAnotherApplication()
    {
        QVERIFY(isViewable(m_xtermWindow));
        // Hide Others is the fifth item of the application menu, Show All the sixth.
        openItem(0, 4);
        if (QTest::currentTestFailed())
            return;
        keys({QStringLiteral("Return")});
        QVERIFY(QTest::qWaitFor([&] { return !isViewable(m_xtermWindow); }, 3000));
        QVERIFY(isViewable(m_board));
        xdotool({QStringLiteral("windowactivate"), m_board});
        openItem(0, 5);
        if (QTest::currentTestFailed())
            return;
        keys({QStringLiteral("Return")});
        QVERIFY(QTest::qWaitFor([&] { return isViewable(m_xtermWindow); }, 3000));
    }

    void quitFromTheMenuEndsTesserineWithTheBoardSaved()
    {
        const QByteArray copied = "kept across the quit";
        QProcess *owner = m_session.offerWithXclip(copied);
        QVERIFY(owner);
        QVERIFY(QTest::qWaitFor([&] { return fileContains(boardDocument(), copied); }, 8000));
        m_session.stopBackground(owner);
        xdotool({QStringLiteral("windowactivate"), m_board});
        QTest::qWait(300);

        // Quit is the seventh and last item of the application menu.
        openItem(0, 6);
        if (QTest::currentTestFailed())
            return;
        keys({QStringLiteral("Return")});
        // The wait above may already have seen it end.
        QVERIFY(QTest::qWaitFor([&] { return m_app->state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);

        const std::optional<QJsonObject> document = readJsonObject(boardDocument());

        QVERIFY(document);
        const QJsonArray tiles = document->value(QStringLiteral("tiles")).toArray();
        QCOMPARE(tiles.size(), 1);
        QVERIFY(QJsonDocument(tiles.first().toObject()).toJson().contains(copied));
    }

    void cleanupTestCase()
    {
        if (m_app && m_app->state() != QProcess::NotRunning) {
            m_app->terminate();
            if (!m_app->waitForFinished(5000))
                m_app->kill();
        }
        if (m_xterm)
            m_session.stopBackground(m_xterm);
        m_installed.reset();
    }
};

TESSERINE_E2E_MAIN(MenusEndToEnd, QCoreApplication, {.sessionBus = true})

#include "e2e_menus.moc"
