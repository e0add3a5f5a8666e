// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/Clock.h"
#include "platform/MainScheduler.h"

#include <QElapsedTimer>
#include <QTest>

using namespace tesserine;

// Runs QtMainScheduler on a real event loop and checks its order, delays and repetition, then
// compares SystemClock with Qt's own time. The callbacks run only while a test waits in a QTRY
// macro or qWait, and they write to locals captured by reference.
class TestMainScheduler : public QObject {
    Q_OBJECT

private slots:
    void nextTurnRunsLaterThanNowAndBeforeTimers()
    {
        QtMainScheduler scheduler;
        QStringList order;
        // The timer is requested before the next-turn call, so running in order of request would
        // fail the comparison.
        scheduler.after(0.02, [&] { order << QStringLiteral("after"); });
        scheduler.nextTurn([&] { order << QStringLiteral("next turn"); });
        order << QStringLiteral("now");
        QTRY_COMPARE(order.size(), 3);
        QCOMPARE(order, (QStringList{QStringLiteral("now"), QStringLiteral("next turn"), QStringLiteral("after")}));
    }

    void delayIsHonoured()
    {
        QtMainScheduler scheduler;
        QElapsedTimer timer;
        timer.start();
        // Stays at -1 until the callback runs, so an elapsed time of 0 would still count as having
        // run.
        qint64 ranAfter = -1;
        scheduler.after(0.1, [&] { ranAfter = timer.elapsed(); });
        QTRY_VERIFY(ranAfter >= 0);
        // Allows 5 ms below the requested 100, the 5% by which a coarse Qt timer may fire early.
        QVERIFY2(ranAfter >= 95, qPrintable(QString::number(ranAfter)));
    }

    void farOffDelayDoesNotFireNow()
    {
        // Beyond the range of a Qt timer: must wait, not wrap around into the past.
        QtMainScheduler scheduler;
        bool ran = false;
        // 3.0e6 seconds are 3.0e9 milliseconds, more than the 2147483647 a signed 32-bit integer
        // holds.
        scheduler.after(3.0e6, [&] { ran = true; });
        scheduler.after(1.0e12, [&] { ran = true; });
        QTest::qWait(50);
        QVERIFY(!ran);
    }

    void repeatingStopsWithItsHandle()
    {
        QtMainScheduler scheduler;
        int ticks = 0;
        auto handle = scheduler.repeat(0.01, [&] { ++ticks; });
        QTRY_VERIFY(ticks >= 3);
        // The handle keeps the repetition alive. After it is released the count must not move,
        // even with time for about five more ticks.
        handle.reset();
        const int stoppedAt = ticks;
        QTest::qWait(50);
        QCOMPARE(ticks, stoppedAt);
    }

    void systemClockIsNow()
    {
        const Date before = Date::fromDateTime(QDateTime::currentDateTimeUtc());
        const Date now = SystemClock().now();
        // Permits a reading up to 2 ms behind the first one, as the two may be rounded
        // differently, and less than a second ahead.
        QVERIFY(now - before >= -0.002 && now - before < 1.0);
        // Round trip through QDateTime keeps the millisecond.
        QCOMPARE(Date::fromDateTime(now.toDateTime()).toDateTime(), now.toDateTime());
    }
};

QTEST_GUILESS_MAIN(TestMainScheduler)
#include "test_main_scheduler.moc"
