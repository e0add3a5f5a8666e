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
        delegate.applicationDidFinishLaunching();
        commands.launchFinished();
    }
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

    // Commands that arrive while Tesserine is still starting (a start with --hide, or a desktop
    // action that had the bus start it) decide only whether the board ends up hidden.
    void commandsBeforeLaunchFinishes_data()
    {
        QTest::addColumn<QList<InstanceCommand>>("commands");
        QTest::addColumn<bool>("shownAfter");
        QTest::newRow("hide") << QList<InstanceCommand>{InstanceCommand::hide} << false;
        QTest::newRow("toggle finds it hidden") << QList<InstanceCommand>{InstanceCommand::toggle} << true;
        QTest::newRow("show") << QList<InstanceCommand>{InstanceCommand::show} << true;
        QTest::newRow("hide, then show") << QList<InstanceCommand>{InstanceCommand::hide, InstanceCommand::show}
                                         << true;
        QTest::newRow("show, then hide") << QList<InstanceCommand>{InstanceCommand::show, InstanceCommand::hide}
                                         << false;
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
        // Kept commands run once only.
        f.commands.launchFinished();
        QCOMPARE(f.boardShown(), shownAfter);
    }
};

QTEST_MAIN(TestBoardCommands)
#include "test_board_commands.moc"
