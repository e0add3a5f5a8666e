// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The archive stack with a full archive (60 rows, 20 of them 1920 x 1080 screenshots) beside a
// board of 12 text tiles: time from building the window to its first frame, frame times while
// the list scrolls down and back up (its first pass, while rows and previews are made), and the
// GUI thread's time for restoring a row on a board at its limit, from the row's action until the
// board is saved, the tile view made and the row's exit started. Run under an X server (Xvfb).
#include "app/SceneGraphBackend.h"
#include "board/model/BoardOperations.h"
#include "board/storage/BoardStorage.h"

#include "BoardBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QQuickItem>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

using namespace tesserine;
using bench::screenshotPng;
using bench::wait;

namespace {

Tile makeTile(int index, TileContent content, qint64 createdSeconds)
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.content = std::move(content);
    tile.zRank = index + 1;
    tile.createdAt = Date::fromUnixSeconds(1.7e9 + double(createdSeconds));
    tile.sourceAppName = QStringLiteral("App %1").arg(index % 5);
    return tile;
}

// The list of the archive stack: the first flickable under the stack.
QQuickItem *archiveList(QQuickItem *item)
{
    if (!item)
        return nullptr;
    for (QQuickItem *child : item->childItems()) {
        if (child->inherits("QQuickFlickable"))
            return child;
        if (QQuickItem *found = archiveList(child))
            return found;
    }
    return nullptr;
}

QQuickItem *named(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = named(child, name))
            return found;
    }
    return nullptr;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// When each frame was asked for: the window's update requests, on the GUI thread, with the
// thread's processor time then.
class FrameRequests : public QObject {
public:
    FrameRequests(QElapsedTimer &clock, QMutex &mutex) : m_clock(clock), m_mutex(mutex) {}
    QList<qint64> requests;
    QList<double> requestCpuMs;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest) {
            QMutexLocker lock(&m_mutex);
            requests.append(m_clock.nsecsElapsed());
            requestCpuMs.append(threadCpuMs());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer &m_clock;
    QMutex &m_mutex;
};

double median(const QList<double> &values)
{
    return bench::percentile(values, 0.5);
}

} // namespace

int main(int argc, char **argv)
{
    if (!bench::hasDisplay("bench_archive"))
        return 1;
    QApplication app(argc, argv);
    qml_register_types_Tesserine_BoardWindow();

    bench::BenchBoard board;
    BoardModel &model = board.model;
    model.setCanSave(false);

    QList<Tile> tiles;
    for (int i = 0; i < 12; ++i)
        tiles.append(makeTile(i, TileContent::plain(QStringLiteral("Copied text number %1\nwith a second line").arg(i)),
                              10000 + i));
    // Every third archived tile is a screenshot, newest first as the archive keeps them.
    QList<Tile> archive;
    for (int i = 0; i < 60; ++i) {
        TileContent content = i % 3 == 0 ? TileContent::image(screenshotPng(i))
                                         : TileContent::plain(QStringLiteral("Archived text %1\nsecond line").arg(i));
        archive.append(makeTile(100 + i, std::move(content), 5000 - i));
    }
    model.setTiles(tiles);
    model.setArchive(archive);
    model.setBoardSize(QSizeF(1920, 1080));
    model.setArchiveCenter(0.9, 0.7);
    model.setArchiveZRank(1000);
    arrangeTiles(model);

    selectSceneGraphBackend();
    QElapsedTimer clock;
    clock.start();
    bench::BenchBoardWindow view(model);
    if (!view.installed)
        return 1;
    BoardWindowController &window = view.controller;
    QMutex framesMutex;
    QList<qint64> frames;
    // The GUI thread's processor time at each swap, where the scene graph draws on that thread
    // (its software renderer does); none otherwise.
    QList<double> frameCpuMs;
    QObject::connect(
        window.window(), &QQuickWindow::frameSwapped, &app,
        [&] {
            QMutexLocker lock(&framesMutex);
            frames.append(clock.nsecsElapsed());
            frameCpuMs.append(QThread::currentThread() == app.thread() ? threadCpuMs() : -1);
        },
        Qt::DirectConnection);
    const auto takeFrames = [&] {
        QMutexLocker lock(&framesMutex);
        frameCpuMs.clear();
        return std::exchange(frames, {});
    };
    window.showBoard(false);
    window.window()->show();
    {
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        QObject::connect(window.window(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
    }
    const QList<qint64> firstFrames = takeFrames();
    if (firstFrames.isEmpty()) {
        std::fprintf(stderr, "no frame within 10 s\n");
        return 1;
    }
    const double firstFrameMs = firstFrames.first() / 1e6;
    if (app.arguments().contains(QStringLiteral("--open-only"))) {
        std::printf("launch to first frame: %.1f ms\n", firstFrameMs);
        return 0;
    }
    wait(1500);

    QQuickItem *stack = named(window.window()->contentItem(), QStringLiteral("archiveStack"));
    QQuickItem *list = archiveList(stack);
    if (!list) {
        std::fprintf(stderr, "no archive list\n");
        return 1;
    }
    // Scroll one step per frame, 12 points a step, down to the end and back to the top. A frame's
    // time runs from its update request to its swap: polishing (rows made), syncing and drawing.
    // The gaps between frames add the platform's wait before it delivers an update request.
    FrameRequests requests(clock, framesMutex);
    window.window()->installEventFilter(&requests);
    const double end = list->property("contentHeight").toDouble() - list->height() +
                       list->property("originY").toDouble() + list->property("bottomMargin").toDouble();
    const double top = list->property("originY").toDouble() - list->property("topMargin").toDouble();
    double step = 12;
    double position = top;
    takeFrames();
    QEventLoop scrolling;
    const QMetaObject::Connection stepper = QObject::connect(
        window.window(), &QQuickWindow::frameSwapped, &app,
        [&] {
            position += step;
            if (position >= end) {
                position = end;
                step = -step;
            } else if (position <= top && step < 0) {
                position = top;
                scrolling.quit();
            }
            list->setProperty("contentY", position);
        },
        Qt::QueuedConnection);
    QTimer::singleShot(20000, &scrolling, &QEventLoop::quit);
    list->setProperty("contentY", position);
    window.window()->update();
    scrolling.exec();
    QObject::disconnect(stepper);
    window.window()->removeEventFilter(&requests);
    QList<double> scrollFrames;
    QList<double> scrollFramesCpu;
    QList<double> scrollGaps;
    {
        QMutexLocker lock(&framesMutex);
        const QList<qint64> swapped = frames;
        const QList<double> swappedCpu = frameCpuMs;
        for (qsizetype i = 1; i < swapped.size(); ++i) {
            scrollGaps.append((swapped.at(i) - swapped.at(i - 1)) / 1e6);
            // The latest request before this swap and after the previous one.
            const auto request = std::lower_bound(requests.requests.begin(), requests.requests.end(), swapped.at(i));
            if (request == requests.requests.begin() || *(request - 1) <= swapped.at(i - 1))
                continue;
            scrollFrames.append((swapped.at(i) - *(request - 1)) / 1e6);
            if (swappedCpu.at(i) >= 0)
                scrollFramesCpu.append(swappedCpu.at(i) -
                                       requests.requestCpuMs.at(request - 1 - requests.requests.begin()));
        }
    }
    takeFrames();
    wait(500);

    // Restoring rows as a click does, with the saves the application makes, on a board at its
    // limit: each restored tile sends the oldest one to the archive.
    model.setCanSave(true);
    board.preferences.setTileLimit(12);
    wait(100);
    // Wall time, and the GUI thread's own processor time (what other processes on a busy machine
    // do not add to).
    QList<double> restoreMs;
    QList<double> restoreCpuMs;
    BoardViewController *controller = window.findChild<BoardViewController *>();
    if (!controller)
        return 1;
    constexpr int restores = 15;
    for (int i = 0; i < restores; ++i) {
        const QString id = model.archive().at(i % 3).id.toString(QUuid::WithoutBraces);
        QElapsedTimer restore;
        const double cpuBefore = threadCpuMs();
        restore.start();
        controller->archiveList()->rowPressed();
        controller->archiveList()->restoreTile(id);
        // The list applies the change, and starts the row's exit, when it is polished.
        list->ensurePolished();
        restoreMs.append(restore.nsecsElapsed() / 1e6);
        restoreCpuMs.append(threadCpuMs() - cpuBefore);
        wait(400);
    }

    // The save alone, for the share of the restore that is the durable write.
    QList<double> saveMs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer save;
        save.start();
        saveBoard(model);
        saveMs.append(save.nsecsElapsed() / 1e6);
    }

    std::printf("archive stack, 60 rows (20 screenshots), 12 tiles on the board\n");
    std::printf("  launch to first frame:        %8.1f ms\n", firstFrameMs);
    std::printf("  scrolling, median frame:      %8.1f ms (budget 8; %lld frames over %.0f points down and back)\n",
                median(scrollFrames), static_cast<long long>(scrollFrames.size()), end - top);
    std::printf("  scrolling, longest frame:     %8.1f ms (budget 33)\n",
                scrollFrames.isEmpty() ? 0.0 : *std::max_element(scrollFrames.begin(), scrollFrames.end()));
    if (!scrollFramesCpu.isEmpty())
        std::printf("  scrolling, processor time of the GUI thread per frame: median %.1f ms, longest %.1f ms\n",
                    median(scrollFramesCpu), *std::max_element(scrollFramesCpu.begin(), scrollFramesCpu.end()));
    std::printf("  scrolling, gaps between swaps: median %.1f ms, longest %.1f ms\n", median(scrollGaps),
                scrollGaps.isEmpty() ? 0.0 : *std::max_element(scrollGaps.begin(), scrollGaps.end()));
    std::printf("  restoring a row, GUI thread:  %8.1f ms (budget 10; median of %lld, longest %.1f ms; processor "
                "time of the thread: median %.1f ms, longest %.1f ms)\n",
                median(restoreMs), static_cast<long long>(restoreMs.size()),
                *std::max_element(restoreMs.begin(), restoreMs.end()), median(restoreCpuMs),
                *std::max_element(restoreCpuMs.begin(), restoreCpuMs.end()));
    std::printf("  of which saving the board:    %8.1f ms (median of %lld saves alone)\n", median(saveMs),
                static_cast<long long>(saveMs.size()));
    return 0;
}
