// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/fake/FakeScheduler.h"

#include <QTest>

using namespace tesserine;

// Other tests rely on this scheduler for their timing, so its order, clock and repeats are checked
// here.
class TestFakeScheduler : public QObject {
    Q_OBJECT

private slots:
    void runsTasksInDueOrder()
    {
        FakeScheduler scheduler;
        QStringList order;
        scheduler.after(0.5, [&] { order << QStringLiteral("b"); });
        scheduler.after(0.1, [&] { order << QStringLiteral("a"); });
        scheduler.nextTurn([&] { order << QStringLiteral("now"); });
        scheduler.after(0.5, [&] { order << QStringLiteral("c"); });
        // advance returns the number of tasks run: "now" and "a".
        QCOMPARE(scheduler.advance(0.4), 2);
        QCOMPARE(order, (QStringList{QStringLiteral("now"), QStringLiteral("a")}));
        // Reaches 0.5 exactly, so due times are inclusive; "b" and "c" keep the order they were
        // added in.
        scheduler.advance(0.1);
        QCOMPARE(order.mid(2), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    }

    void clockFollowsTheTaskBeingRun()
    {
        FakeScheduler scheduler;
        const Date start = scheduler.now();
        // No elapsed time is negative, so a task that never ran cannot pass.
        double seen = -1;
        scheduler.after(0.25, [&] { seen = scheduler.now() - start; });
        scheduler.advance(1.0);
        QCOMPARE(seen, 0.25);
        QCOMPARE(scheduler.now() - start, 1.0);
    }

    void tasksScheduledWhileAdvancingRunWhenDue()
    {
        FakeScheduler scheduler;
        int ran = 0;
        // The inner delay counts from the outer task's own time: due at 0.2, not 0.25.
        scheduler.after(0.1, [&] { scheduler.after(0.1, [&] { ++ran; }); });
        scheduler.advance(0.15);
        QCOMPARE(ran, 0);
        scheduler.advance(0.05);
        QCOMPARE(ran, 1);
    }

    void repeatingStopsWithItsHandle()
    {
        FakeScheduler scheduler;
        int ticks = 0;
        auto handle = scheduler.repeat(0.4, [&] { ++ticks; });
        scheduler.advance(1.0);
        // Ticks at 0.4 and 0.8; the next would come at 1.2.
        QCOMPARE(ticks, 2);
        QCOMPARE(scheduler.repeatingCount(), 1);
        // Dropping the handle is what stops the repeat.
        handle.reset();
        scheduler.advance(2.0);
        QCOMPARE(ticks, 2);
        QCOMPARE(scheduler.repeatingCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFakeScheduler)
#include "test_fake_scheduler.moc"
