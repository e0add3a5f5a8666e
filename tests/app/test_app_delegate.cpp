// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/TesserineAppDelegate.h"
#include "aux_windows/RatingPrompt.h"
#include "board_window/ApplicationShell.h"
#include "board_window/BoardWindow.h"
#include "board_window/BoardWindowController.h"
#include "platform/ProcessState.h"
#include "support/FakeBoard.h"
#include "updates/UpdatePreferences.h"
#include "updates/VersionCheckService.h"

#include <QTest>

using namespace tesserine;

namespace {

// Installed or not as the test says; counts the alerts instead of showing them.
class TestLocation final : public InstallLocationCheck {
public:
    // The parameter shares its name with the field; in the initialiser the outer name is the field
    // and the inner one the parameter.
    explicit TestLocation(bool installed) : installed(installed) {}
    bool isInApplicationsFolder() const override { return installed; }
    // Counting replaces a dialog, which would otherwise wait for a person in the middle of a test
    // run.
    void showNotInApplicationsAlert() override { ++alerts; }

    bool installed;
    int alerts = 0;
};

// Board saves from resizes and edits land in the services' temporary folder.
struct Fixture : test::FakeServices {
    // Shell and location stand before the delegate because the delegate is built from them.
    // Members are destroyed in reverse order, so the delegate also goes before both of them.
    ApplicationShell shell;
    TestLocation location;
    TesserineAppDelegate delegate;

    explicit Fixture(bool installed) : location(installed), delegate(environment(), shell, location) {}
    // Runs both launch steps in the order the delegate gets them at a real start. Tests that need
    // only activation handling skip this, and then no launch work has been done on the delegate.
    void launch()
    {
        delegate.applicationWillFinishLaunching();
        delegate.applicationDidFinishLaunching();
    }
};

} // namespace

// Drives the delegate by calling its application callbacks directly and moving the fake scheduler
// by hand, so no test waits for real time. Each test builds its own Fixture, but
// activationClickPending, hideRequestGeneration, the shared update objects and the link
// configuration live outside it and have to be reset or compared relatively.
class TestAppDelegate : public QObject {
    Q_OBJECT

private slots:
    void outsideAnApplicationsFolderAlertsAndTouchesNothing()
    {
        Fixture f(false);
        f.launch();
        QCOMPARE(f.location.alerts, 1);
        QVERIFY(f.delegate.isTerminating());
        QVERIFY(!f.delegate.board());
        // An empty write list also means that the first launch date was not recorded, so a later
        // start from a proper folder still counts as the first.
        QVERIFY(f.defaults.writes().isEmpty());
        // Nothing may stay queued either, since queued work could still run while the application
        // is ending.
        QCOMPARE(f.scheduler.pendingCount(), 0);
    }

    void launchShowsTheBoardOverTheScreen()
    {
        Fixture f(true);
        f.launch();
        QCOMPARE(f.location.alerts, 0);
        QVERIFY(!f.delegate.isTerminating());
        QVERIFY(f.delegate.board());
        BoardWindow *window = f.delegate.board()->window();
        QVERIFY(window->isVisible());
        // The model takes its size from the window really shown, so the two have to agree straight
        // after launch.
        QCOMPARE(f.delegate.model().boardSize(), QSizeF(window->size()));
    }

    void activationClickFlagOutlivesTheActivatingTurn()
    {
        Fixture f(true);
        // The flag is global and may be left set by another test; clearing it proves that
        // resigning is what sets it.
        activationClickPending = false;
        f.delegate.applicationWillResignActive();
        QVERIFY(activationClickPending);
        f.delegate.applicationDidBecomeActive();
        // The click that activated the application comes after the focus, in the same turn or a
        // later one.
        QVERIFY(activationClickPending);
        // Running the work that is already due must not clear the flag; only the passing of
        // activationClickGrace does.
        f.scheduler.runPending();
        QVERIFY(activationClickPending);
        f.scheduler.advance(TesserineAppDelegate::activationClickGrace);
        QVERIFY(!activationClickPending);
        // Deactivated again within the grace: the earlier grace does not end the new wait.
        f.delegate.applicationWillResignActive();
        // Starts a grace period that the next resign has to cancel. If its timer survived,
        // advancing by the full grace would clear the flag while the application is inactive.
        f.delegate.applicationDidBecomeActive();
        f.delegate.applicationWillResignActive();
        f.scheduler.advance(TesserineAppDelegate::activationClickGrace);
        QVERIFY(activationClickPending);
    }

    void anActivationRequestShowsTheHiddenBoard_data()
    {
        QTest::addColumn<bool>("hideFirst");
        QTest::newRow("hidden") << true;
        QTest::newRow("already shown") << false;
    }
    void anActivationRequestShowsTheHiddenBoard()
    {
        QFETCH(bool, hideFirst);
        Fixture f(true);
        f.launch();
        BoardWindow *window = f.delegate.board()->window();
        // The second row skips the hiding, so a request to a board already in view must leave it
        // in view and still count as one cancellation.
        if (hideFirst) {
            f.shell.hideApplication();
            QVERIFY(!window->isVisible());
        }
        // The counter is global and keeps its value from test to test, so only the difference of
        // exactly one means anything.
        const qint64 before = hideRequestGeneration;
        f.delegate.handleActivationRequest();
        QVERIFY(!f.shell.isHidden());
        QVERIFY(window->isVisible());
        // Showing cancels a pending hide after copy.
        QCOMPARE(hideRequestGeneration, before + 1);
    }

    void launchRecordsTheFirstLaunchOnlyOnce()
    {
        Fixture first(true);
        first.launch();
        // The fake scheduler is also the clock, and its time stands still during launch, so an
        // exact comparison with now() holds.
        QCOMPARE(first.defaults.dateValue(firstLaunchDateKey), std::optional(first.scheduler.now().toDateTime()));

        Fixture later(true);
        // 86400 seconds are one day, so the seeded date differs from the time a second recording
        // would write.
        const QDateTime earlier = (later.scheduler.now() + -86400.0).toDateTime();
        later.defaults.seed(firstLaunchDateKey, earlier);
        later.launch();
        QCOMPARE(later.defaults.dateValue(firstLaunchDateKey), std::optional(earlier));
    }

    void launchChecksForUpdatesWhenTheUserKeepsItOn_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void launchChecksForUpdatesWhenTheUserKeepsItOn()
    {
        QFETCH(bool, enabled);
        // No feed address: a check ends at once, without the network.
        ProductLinkConfiguration links = ProductLinkConfiguration::builtIn();
        links.versionFeed.clear();
        ProductLinkConfiguration::setCurrent(links);
        Fixture f(true);
        UpdatePreferences preferences(f.defaults);
        preferences.setAutoCheckForUpdates(enabled);
        // The shared pointer refers to a local object, so it has to be withdrawn before this
        // function returns.
        UpdatePreferences::installShared(&preferences);
        VersionCheckService service({});
        VersionCheckService::installShared(&service);
        int checks = 0;
        // Connected before launch because a check without a feed address finishes at once, and a
        // later connection would miss it.
        connect(&service, &VersionCheckService::versionCheckDidFinish, this, [&] { ++checks; });
        f.launch();
        // The shared state is put back before the comparison: a failing QCOMPARE returns from the
        // function immediately and would leave pointers to destroyed locals behind.
        VersionCheckService::installShared(nullptr);
        UpdatePreferences::installShared(nullptr);
        ProductLinkConfiguration::setCurrent(ProductLinkConfiguration::builtIn());
        QCOMPARE(checks, enabled ? 1 : 0);
    }

    void screenChangesRefitOnTheNextTurn()
    {
        Fixture f(true);
        f.launch();
        BoardWindow *window = f.delegate.board()->window();
        // Puts the window far from the origin, so that fitting it to the screen has to move it.
        window->setGeometry(QRect(5000, 5000, 600, 400));
        QScreen *screen = window->screen();
        // Emits the screen's own signal by hand, as no real screen changes here. The position must
        // still be (5000, 5000) right after it, because the refit is queued on the scheduler and
        // not done inside the signal.
        emit screen->availableGeometryChanged(screen->availableGeometry());
        QCOMPARE(window->geometry().topLeft(), QPoint(5000, 5000));
        f.scheduler.runPending();
        QVERIFY(screen->availableGeometry().contains(window->geometry()));
    }
};

QTEST_MAIN(TestAppDelegate)
#include "test_app_delegate.moc"
