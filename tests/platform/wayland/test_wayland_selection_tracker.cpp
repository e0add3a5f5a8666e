// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/wayland/SelectionTracker.h"

#include <QStringList>
#include <QTest>

using namespace tesserine;

// The data-control device announces this process's own selections like anyone else's. Each row
// is the order in which a compositor delivers events; the expected column lists the offers taken
// as another program's new copy (counted and read), in order.
//   write      this process wrote content that is not set yet
//   publish    its source is set, with a sync (tokens count from 1)
//   sel:N      a selection event with offer N (0: no selection)
//   cancel:T   source T was cancelled
//   sync:T     the sync after setting source T was answered
class WaylandSelectionTrackerTest : public QObject {
    Q_OBJECT

private slots:
    void verdicts_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("foreign");

        QTest::newRow("another program's copy") << "sel:1 sel:2"
                                                << "1 2";
        QTest::newRow("the clipboard emptied") << "sel:1 sel:0"
                                               << "1 0";
        QTest::newRow("our own write comes back") << "write publish sel:7 sync:1"
                                                  << "";
        QTest::newRow("a copy announced before our write is set is replaced by it")
            << "write sel:3 publish sel:7 sync:1"
            << "";
        QTest::newRow("a copy announced after our write was set but before the sync counts")
            << "write publish sel:7 cancel:1 sel:8 sync:1"
            << "8";
        QTest::newRow("the same when the compositor announces before it cancels")
            << "write publish sel:7 sel:8 cancel:1 sync:1"
            << "8";
        QTest::newRow("a copy after the sync counts at once") << "write publish sel:7 sync:1 cancel:1 sel:8"
                                                              << "8";
        QTest::newRow("our newer write cancelling our older source changes nothing for others")
            << "write publish sel:7 write publish cancel:1 sel:9 sync:1 sync:2"
            << "";
        QTest::newRow("another program's copy wins over two quick writes of ours")
            << "write publish write publish sel:7 sel:9 cancel:2 sel:10 sync:1 sync:2"
            << "10";
        QTest::newRow("copies go on counting after our write") << "write publish sel:7 sync:1 cancel:1 sel:8 sel:9"
                                                               << "8 9";
    }

    void verdicts()
    {
        QFETCH(QString, events);
        QFETCH(QString, foreign);

        SelectionTracker tracker;
        bool ownPending = false;
        QStringList taken;
        const auto note = [&](const SelectionTracker::Verdict &verdict) {
            if (verdict.foreign)
                taken.append(QString::number(verdict.offer));
        };
        for (const QString &event : events.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString name = event.section(QLatin1Char(':'), 0, 0);
            const quint64 value = event.section(QLatin1Char(':'), 1).toULongLong();
            if (name == QLatin1String("write")) {
                ownPending = true;
            } else if (name == QLatin1String("publish")) {
                tracker.published();
                ownPending = false;
            } else if (name == QLatin1String("sel")) {
                note(tracker.selection(value, ownPending));
            } else if (name == QLatin1String("cancel")) {
                note(tracker.cancelled(value));
            } else if (name == QLatin1String("sync")) {
                note(tracker.synced(value));
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown event ") + event));
            }
        }
        QCOMPARE(taken.join(QLatin1Char(' ')), foreign);
    }
};

QTEST_GUILESS_MAIN(WaylandSelectionTrackerTest)

#include "test_wayland_selection_tracker.moc"
