// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The settings window as a whole: which tab a request shows, where the window goes over the board,
// how it follows its content's height, and how it is found among the application's windows.
#include "aux_windows/CommandClosableWindow.h"
#include "board_window/ApplicationShell.h"
#include "board_window/BoardWindow.h"
#include "platform/Localization.h"
#include "settings/SettingsFixture.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QScreen>
#include <cmath>

using namespace tesserine;
using namespace tesserine::test;

namespace {

const QString selectedTabKey = QStringLiteral("settingsSelectedTab");

// The height the window is expected to have: the content's own, rounded up so that a fraction is
// not cut off. Content of 412.2 needs a window of 413.
int contentHeight(const SettingsFixture &fixture)
{
    return int(std::ceil(fixture.settings->rootView()->implicitHeight()));
}

// Checks the two views and the tab bar's index together, because a bar that moved without its
// view, or the reverse, would pass a check of one alone.
bool showsGeneral(const SettingsFixture &fixture)
{
    return fixture.item(QStringLiteral("generalView"))->isVisible() &&
           !fixture.item(QStringLiteral("updatesView"))->isVisible() &&
           fixture.item(QStringLiteral("tabs"))->property("currentIndex").toInt() == 0;
}

} // namespace

// The board windows of the tests are all built on this one shell, which as a member outlives each
// of them.
class TestSettingsWindow : public QObject {
    Q_OBJECT

    ApplicationShell m_shell;

    // Asked anew at each call; it is the part of the primary screen left free by panels and docks,
    // the area the window has to stay in.
    QRect visibleArea() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

private slots:
    void initTestCase()
    {
        installTranslations(*QCoreApplication::instance());
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
    }

    // Three ways for Updates to be the remembered tab before the request: shown right now, shown
    // and then closed, or only stored in the defaults.
    void menuAlwaysShowsGeneral_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("open on Updates") << "open";
        QTest::newRow("closed on Updates") << "closed";
        QTest::newRow("Updates stored by an earlier run") << "stored";
    }
    void menuAlwaysShowsGeneral()
    {
        QFETCH(QString, before);
        QVariantHash stored;
        // Index 1 is Updates. In this case the request below is the first time the window is
        // presented.
        if (before == QLatin1String("stored"))
            stored.insert(selectedTabKey, qint64(1));
        SettingsFixture fixture(stored);
        if (before != QLatin1String("stored")) {
            fixture.present(1);
            // Makes sure the window really starts on Updates; otherwise the switch to General
            // would prove nothing.
            QVERIFY(fixture.item(QStringLiteral("updatesView"))->isVisible());
            QVERIFY(!fixture.item(QStringLiteral("generalView"))->isVisible());
            if (before == QLatin1String("closed"))
                fixture.window()->close();
        }
        fixture.present(0);
        QVERIFY(fixture.window()->isVisible());
        QVERIFY(showsGeneral(fixture));
        // The request also replaces the stored tab, so the 1 left by Updates does not come back
        // later.
        QCOMPARE(fixture.defaults.integerValue(selectedTabKey), 0);
        QCOMPARE(fixture.window()->height(), contentHeight(fixture));
    }

    void theLastTabShownIsStored()
    {
        SettingsFixture fixture;
        fixture.present(0);
        fixture.click(fixture.item(QStringLiteral("updatesTab")));
        QCOMPARE(fixture.defaults.integerValue(selectedTabKey), 1);
        QVERIFY(fixture.item(QStringLiteral("updatesView"))->isVisible());
        // Any other stored value shows General.
        SettingsFixture odd({{selectedTabKey, qint64(7)}});
        QCOMPARE(odd.settings->root().selectedTab(), 0);
    }

    // An open window, moved away, set above everything and attached to another window, comes
    // back over the board at normal level, on its own and with the keyboard.
    void aVisibleWindowIsBroughtForwardOverTheBoard_data()
    {
        QTest::addColumn<QRect>("board");
        QTest::addColumn<QString>("where");
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The board fills the area, so the centred window fits and no margin comes into play.
        QTest::newRow("board over the screen") << area << "centre";
        // The board's middle lies about 150 points from the right edge, so a frame wider than
        // about 284 would pass the 8-point margin and has to be moved left.
        QTest::newRow("board at the right edge")
            << QRect(area.right() - 300, area.y(), 300, area.height()) << "right margin";
        // This board reaches from 200 points left of the area to 200 inside it. Its middle is the
        // area's left edge, so half of a centred window would be off the screen.
        QTest::newRow("board off the left edge")
            << QRect(area.x() - 200, area.y(), 400, area.height()) << "left margin";
    }
    void aVisibleWindowIsBroughtForwardOverTheBoard()
    {
        QFETCH(QRect, board);
        QFETCH(QString, where);
        BoardWindow boardWindow(m_shell);
        boardWindow.setGeometry(board);
        boardWindow.show();
        // The window is placed over the board, so the board has to be on the screen before the
        // settings are presented.
        QVERIFY(QTest::qWaitForWindowExposed(&boardWindow));
        SettingsFixture fixture;
        fixture.present(0);
        SettingsWindow *window = fixture.window();
        QWindow other;
        window->setTransientParent(&other);
        window->setFlag(Qt::WindowStaysOnTopHint);
        window->setPosition(visibleArea().topLeft());
        // Takes the keyboard away first. If the settings window were still active, the later wait
        // for it would pass without present having done anything.
        boardWindow.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&boardWindow));

        // The request under test: one call has to undo the transient parent, the stay-on-top flag
        // and the moved position, and take the keyboard back.
        fixture.present(0);
        QVERIFY(!window->transientParent());
        QVERIFY(!(window->flags() & Qt::WindowStaysOnTopHint));
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Placed by its frame, the window manager's decoration included.
        const QRect frame = window->frameGeometry();
        const QRect area = visibleArea();
        // QRect::right() is the last column inside the rectangle. With an area of columns 0 to
        // 1919 the frame ends at 1911, which leaves exactly 8 columns free.
        if (where == QLatin1String("centre"))
            QCOMPARE(frame.x(), area.x() + (area.width() - frame.width()) / 2);
        else if (where == QLatin1String("right margin"))
            QCOMPARE(frame.right(), area.right() - 8);
        else
            QCOMPARE(frame.x(), area.x() + 8);
        const int centred = board.y() + (board.height() - frame.height()) / 2;
        // bottom() + 1 is the first row below the area. For an area of rows 0 to 1079 and a frame
        // 500 high, y may run from 8 to 572, and a board covering the area gives 290. The frame
        // must be at least 16 points lower than the area, or the clamp's bounds would cross.
        QCOMPARE(frame.y(), std::clamp(centred, area.y() + 8, area.bottom() + 1 - frame.height() - 8));
    }

    void switchingTabsRefitsWithTheTopEdgeKept()
    {
        SettingsFixture fixture;
        fixture.present(0);
        SettingsWindow *window = fixture.window();
        // Away from the corner, so the refit has no margin to restore and any movement seen is a
        // mistake.
        const QPoint origin(visibleArea().x() + 40, visibleArea().y() + 30);
        window->setPosition(origin);
        const int general = window->height();
        QCOMPARE(general, contentHeight(fixture));

        fixture.click(fixture.item(QStringLiteral("updatesTab")));
        // Clicking the tab only schedules the refit; the height is measured after the scheduler
        // has run.
        fixture.scheduler.runPending();
        const int updates = window->height();
        // The two tabs must differ by more than one point, since a smaller difference is not
        // refitted and the test would show nothing.
        QVERIFY2(updates < general - 1, qPrintable(QStringLiteral("%1 -> %2").arg(general).arg(updates)));
        QCOMPARE(updates, contentHeight(fixture));
        QCOMPARE(window->position(), origin);

        fixture.click(fixture.item(QStringLiteral("generalTab")));
        fixture.scheduler.runPending();
        // Back to exactly the first height, so that switching to and fro does not let the window
        // drift.
        QCOMPARE(window->height(), general);
        QCOMPARE(window->position(), origin);
    }

    // The limit is tested from both sides: a difference of 1 is left alone, one of 2 is corrected.
    void aChangeOfOnePointOrLessDoesNotMoveTheWindow_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addColumn<bool>("moves");
        QTest::newRow("1 point taller") << 1 << false;
        QTest::newRow("1 point shorter") << -1 << false;
        QTest::newRow("2 points taller") << 2 << true;
    }
    void aChangeOfOnePointOrLessDoesNotMoveTheWindow()
    {
        QFETCH(int, extra);
        QFETCH(bool, moves);
        SettingsFixture fixture;
        fixture.present(0);
        SettingsWindow *window = fixture.window();
        const int height = contentHeight(fixture);
        // Closer to the corner than the 8-point margin, which only a real refit restores.
        const QPoint corner = visibleArea().topLeft() + QPoint(2, 3);
        // Leaves room for the taller cases: a maximum at the content's height would cut height + 1
        // and height + 2 back before the refit is asked for.
        window->setMaximumHeight(height + 10);
        window->setGeometry(QRect(corner, QSize(window->width(), height + extra)));
        fixture.settings->fitSettingsWindow();
        fixture.scheduler.runPending();
        if (moves) {
            QCOMPARE(window->height(), height);
            QCOMPARE(window->frameGeometry().topLeft(), visibleArea().topLeft() + QPoint(8, 8));
        } else {
            // The odd height stays as it was set, and so does the corner, although it lies inside
            // the margin: a skipped refit changes nothing at all.
            QCOMPARE(window->height(), height + extra);
            QCOMPARE(window->position(), corner);
        }
    }

    // Title and kind of window both count: a plain window needs a fitting title, while a frameless
    // window, a dialog, an update window or a board is refused even with one.
    void findSettingsWindowTakesOnlyTheSettings_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("found");
        QTest::newRow("window titled General") << "window"
                                               << "General" << true;
        QTest::newRow("window titled Tesserine") << "window"
                                                 << "Tesserine" << true;
        QTest::newRow("window of another title") << "window"
                                                 << "Notes" << false;
        QTest::newRow("frameless window titled Settings") << "frameless"
                                                          << "Settings" << false;
        QTest::newRow("dialog titled Tesserine") << "dialog"
                                                 << "Tesserine" << false;
        QTest::newRow("update window titled Settings") << "closable"
                                                       << "Settings" << false;
        QTest::newRow("board window titled Settings") << "board"
                                                      << "Settings" << false;
    }
    void findSettingsWindowTakesOnlyTheSettings()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(bool, found);
        // The window is never shown and is the only candidate made so far, so the result depends
        // on its kind and title alone.
        std::unique_ptr<QWindow> window;
        if (kind == QLatin1String("closable"))
            window = std::make_unique<CommandClosableWindow>();
        else if (kind == QLatin1String("board"))
            window = std::make_unique<BoardWindow>(m_shell);
        else
            window = std::make_unique<QWindow>();
        if (kind == QLatin1String("frameless"))
            window->setFlag(Qt::FramelessWindowHint);
        // setFlags replaces the window type, while the setFlag above only adds a hint to a plain
        // window.
        if (kind == QLatin1String("dialog"))
            window->setFlags(Qt::Dialog);
        window->setTitle(title);
        QCOMPARE(findSettingsWindow(), found ? window.get() : nullptr);

        // The window showing the settings is found by what it shows, whatever its title.
        SettingsFixture fixture;
        fixture.present(0);
        fixture.window()->setTitle(QStringLiteral("Preferences"));
        // Removed before the last search, because a leftover window titled General would be a
        // valid answer too.
        window.reset();
        QCOMPARE(findSettingsWindow(), fixture.window());
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "test_settings_window.moc"
