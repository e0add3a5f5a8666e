// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/BoardCommands.h"
#include "app/TesserineAppDelegate.h"
#include "board_window/ApplicationShell.h"
#include "board_window/BoardWindow.h"
#include "board_window/BoardWindowController.h"
#include "support/FakeBoard.h"

#include <QTest>

using namespace tesserine;

Q_DECLARE_METATYPE(tesserine::InstanceCommand)

namespace {

// Whether the application has the keyboard is the window manager's word; here the test's.
class TestShell final : public ApplicationShell {
public:
    bool active = true;
    bool isActive() const override { return active; }
};

class Installed final : public InstallLocationCheck {
public:
    bool isInApplicationsFolder() const override { return true; }
    void showNotInApplicationsAlert() override {}
};

struct Fixture : test::FakeServices {
    TestShell shell;
    Installed location;
    TesserineAppDelegate delegate;
    BoardCommands commands;

    Fixture() : delegate(environment(), shell, location), commands(delegate, shell) {}
    void launch()
    {
        delegate.applicationWillFinishLaunching();
        delegate.setShowsBoardAtLaunch(commands.launchShowsBoard());
        delegate.applicationDidFinishLaunching();
        shownByLaunch = delegate.board()->window()->isVisible();
        commands.launchFinished();
    }
    bool shownByLaunch = false;
    bool boardShown() const { return !shell.isHidden() && delegate.board()->window()->isVisible(); }
};

enum class Before { shownInFront, shownBehindAnotherApplication, hidden, fadingOut };

} // namespace

Q_DECLARE_METATYPE(Before)

class TestBoardCommands : public QObject {
    Q_OBJECT

private slots:
    void commandsOnARunningBoard_data()
    {
        QTest::addColumn<Before>("before");
        QTest::addColumn<InstanceCommand>("command");
        QTest::addColumn<bool>("shownAfter");
        QTest::newRow("toggle in front hides") << Before::shownInFront << InstanceCommand::toggle << false;
        QTest::newRow("toggle behind another application shows")
            << Before::shownBehindAnotherApplication << InstanceCommand::toggle << true;
        QTest::newRow("toggle hidden shows") << Before::hidden << InstanceCommand::toggle << true;
        // A fading board is on its way out: toggling brings it back rather than finishing the fade.
        QTest::newRow("toggle while fading shows") << Before::fadingOut << InstanceCommand::toggle << true;
        QTest::newRow("show in front stays") << Before::shownInFront << InstanceCommand::show << true;
        QTest::newRow("show hidden shows") << Before::hidden << InstanceCommand::show << true;
        QTest::newRow("show while fading shows") << Before::fadingOut << InstanceCommand::show << true;
        QTest::newRow("hide shown hides") << Before::shownBehindAnotherApplication << InstanceCommand::hide << false;
        QTest::newRow("hide hidden stays hidden") << Before::hidden << InstanceCommand::hide << false;
        QTest::newRow("activate hidden shows") << Before::hidden << InstanceCommand::activate << true;
    }
    void commandsOnARunningBoard()
    {
        QFETCH(Before, before);
        QFETCH(InstanceCommand, command);
        QFETCH(bool, shownAfter);
        Fixture f;
        f.launch();
        BoardWindow *window = f.delegate.board()->window();
        f.shell.active = before == Before::shownInFront;
        if (before == Before::hidden)
            f.shell.hideApplication();
        if (before == Before::fadingOut) {
            f.shell.active = true;
            f.delegate.board()->fadeOutBoard();
            QVERIFY(window->isFadingOut());
        }

        f.commands.perform(command);
        QCOMPARE(f.boardShown(), shownAfter);
        if (shownAfter) {
            QVERIFY(!window->isFadingOut());
            QCOMPARE(window->opacity(), 1.0);
        }
    }

    // Commands that arrive while Tesserine is still starting run in order once the launch has shown
    // the board: the launch's own (the first) finds the board hidden, a later one finds the board
    // the launch showed. A start by the session bus asks nothing itself: the call that follows does.
    void commandsBeforeLaunchFinishes_data()
    {
        using C = InstanceCommand;
        QTest::addColumn<QList<InstanceCommand>>("commands");
        QTest::addColumn<bool>("shownAfter");
        QTest::newRow("hide") << QList<C>{C::hide} << false;
        QTest::newRow("toggle finds it hidden") << QList<C>{C::toggle} << true;
        QTest::newRow("show") << QList<C>{C::show} << true;
        QTest::newRow("hide, then show") << QList<C>{C::hide, C::show} << true;
        QTest::newRow("show, then hide") << QList<C>{C::show, C::hide} << false;
        QTest::newRow("toggle, then toggle hides what the launch showed") << QList<C>{C::toggle, C::toggle} << false;
        QTest::newRow("three toggles") << QList<C>{C::toggle, C::toggle, C::toggle} << true;
        QTest::newRow("hide, then toggle") << QList<C>{C::hide, C::toggle} << true;
        QTest::newRow("plain start, then a second start") << QList<C>{C::activate, C::activate} << true;
        QTest::newRow("bus start alone") << QList<C>{C::none} << false;
        QTest::newRow("bus start for toggle") << QList<C>{C::none, C::toggle} << true;
        QTest::newRow("bus start for activate") << QList<C>{C::none, C::activate} << true;
        QTest::newRow("bus start for hide") << QList<C>{C::none, C::hide} << false;
    }
    void commandsBeforeLaunchFinishes()
    {
        QFETCH(QList<InstanceCommand>, commands);
        QFETCH(bool, shownAfter);
        Fixture f;
        for (const InstanceCommand command : commands)
            f.commands.perform(command);
        QVERIFY(!f.delegate.board());
        f.launch();
        QCOMPARE(f.boardShown(), shownAfter);
        // A launch that is to end hidden never puts the board on screen, not even for a moment.
        const bool launchHides = commands.first() == InstanceCommand::hide || commands.first() == InstanceCommand::none;
        QCOMPARE(f.shownByLaunch, !launchHides);
        // Kept commands run once only.
        f.commands.launchFinished();
        QCOMPARE(f.boardShown(), shownAfter);
    }

    // The window manager gives the board the keyboard a moment after the launch (or a command)
    // shows it. A toggle in that moment waits for it and then hides the board; when the keyboard
    // never comes (focus-stealing prevention), it runs after the wait and brings the board forward.
    void commandsWaitForTheBoardToGetTheKeyboard_data()
    {
        using C = InstanceCommand;
        QTest::addColumn<QList<InstanceCommand>>("beforeLaunch");
        QTest::addColumn<QList<InstanceCommand>>("afterLaunch");
        QTest::addColumn<bool>("activated");
        QTest::addColumn<bool>("shownAfter");
        QTest::newRow("toggle during launch, then the keyboard")
            << QList<C>{C::activate, C::toggle} << QList<C>{} << true << false;
        QTest::newRow("toggle right after launch, then the keyboard")
            << QList<C>{C::activate} << QList<C>{C::toggle} << true << false;
        QTest::newRow("toggle right after launch, no keyboard")
            << QList<C>{C::activate} << QList<C>{C::toggle} << false << true;
        QTest::newRow("toggle, toggle right after a bus start for toggle")
            << QList<C>{C::none, C::toggle} << QList<C>{C::toggle} << true << false;
        QTest::newRow("hide right after launch") << QList<C>{C::activate} << QList<C>{C::hide} << true << false;
    }
    void commandsWaitForTheBoardToGetTheKeyboard()
    {
        QFETCH(QList<InstanceCommand>, beforeLaunch);
        QFETCH(QList<InstanceCommand>, afterLaunch);
        QFETCH(bool, activated);
        QFETCH(bool, shownAfter);
        Fixture f;
        f.shell.active = false;
        for (const InstanceCommand command : beforeLaunch)
            f.commands.perform(command);
        f.launch();
        for (const InstanceCommand command : afterLaunch)
            f.commands.perform(command);
        // Nothing runs yet: the board the launch showed is waiting for the keyboard.
        QVERIFY(f.boardShown());
        if (activated) {
            f.shell.active = true;
            f.commands.applicationBecameActive();
        } else {
            f.scheduler.advance(BoardCommands::activationWaitSeconds);
        }
        QCOMPARE(f.boardShown(), shownAfter);
        // The wait's deadline passing later changes nothing.
        f.scheduler.advance(BoardCommands::activationWaitSeconds);
        QCOMPARE(f.boardShown(), shownAfter);
    }
};

QTEST_MAIN(TestBoardCommands)
#include "test_board_commands.moc"
