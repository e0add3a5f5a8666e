// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Moving and resizing tiles with the pointer on the board view's full board (48 unpinned and 6
// pinned tiles, 20 of them 1920 x 1080 screenshots, 60 archived): the median and the longest
// frame while a text tile is dragged and while a screenshot tile is resized by its bottom edge,
// and the time the GUI thread spends committing the move or the resize (settling and saving the
// board) when the button goes up. Mouse events go to the window as the platform delivers them.
// Run under an X server (Xvfb).
#include "app/SceneGraphBackend.h"
#include "board/storage/BoardDocument.h"
#include "board/storage/BoardStorage.h"
#include "platform/AtomicFile.h"

#include "BoardBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QMutex>
#include <QQuickItem>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

using namespace tesserine;
using bench::wait;

namespace {

double median(const QList<double> &values)
{
    return values.isEmpty() ? -1 : bench::percentile(values, 0.5);
}

double longest(const QList<double> &values)
{
    return values.isEmpty() ? -1 : *std::max_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char **argv)
{
    if (!bench::hasDisplay("bench_pointer"))
        return 1;
    QApplication app(argc, argv);
    qml_register_types_Tesserine_BoardWindow();

    bench::BenchBoard board;
    BoardModel &model = board.model;
    model.setCanSave(false);
    bench::fillFullBoard(model);

    const SceneGraphBackend backend = selectSceneGraphBackend();
    QElapsedTimer clock;
    clock.start();
    bench::BenchBoardWindow view(model);
    if (!view.installed)
        return 1;
    BoardWindowController &window = view.controller;
    QQuickWindow *quick = window.window();
    // Frame times come from the thread that renders (the GUI thread with the software renderer).
    QMutex framesMutex;
    QList<qint64> swaps;
    QList<double> costs;
    qint64 frameBegan = 0;
    QObject::connect(
        quick, &QQuickWindow::beforeFrameBegin, &app,
        [&] {
            QMutexLocker lock(&framesMutex);
            frameBegan = clock.nsecsElapsed();
        },
        Qt::DirectConnection);
    QObject::connect(
        quick, &QQuickWindow::frameSwapped, &app,
        [&] {
            QMutexLocker lock(&framesMutex);
            const qint64 now = clock.nsecsElapsed();
            swaps.append(now);
            if (frameBegan > 0)
                costs.append((now - frameBegan) / 1e6);
        },
        Qt::DirectConnection);
    const auto takeFrames = [&] {
        QMutexLocker lock(&framesMutex);
        costs.clear();
        return std::exchange(swaps, {});
    };
    window.showBoard(true);
    quick->show();
    quick->requestActivate();
    wait(2500);
    // The board as the application keeps it: its document and data files written once.
    model.setCanSave(true);
    saveBoard(model);
    // Text recognition of the screenshots runs once on worker threads after the board comes up;
    // the gestures are measured on a board that has finished it.
    const QList<TileViewState *> states = bench::tileViewStates(quick->contentItem());
    QElapsedTimer recognition;
    recognition.start();
    const auto recognising = [&] {
        return std::any_of(states.cbegin(), states.cend(), [](const TileViewState *state) {
            return state->kind() == TileContent::Kind::Image && !state->recognizedText();
        });
    };
    while (recognising() && recognition.elapsed() < 180000)
        wait(200);
    const double recognitionSeconds = recognition.elapsed() / 1000.0;

    const auto send = [&](QEvent::Type type, QPointF point, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, point, quick->mapToGlobal(point), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(quick, &event);
    };
    struct Gesture {
        QList<double> intervals; // ms between frames shown while the pointer moved
        QList<double> costs;     // ms to make each of those frames
        QList<double> moves;     // ms the GUI thread spent on each pointer move
        double commitMs = 0;     // the release: settling or clamping, saving, the view's update
    };
    // Presses at from, moves along path(t) for t in 0 ... 1 over the given time, one move every
    // 4 ms (faster than frames come), and releases at the end.
    const auto gesture = [&](QPointF from, const std::function<QPointF(double)> &path, int durationMs) {
        Gesture result;
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        wait(50);
        takeFrames();
        QElapsedTimer moving;
        moving.start();
        QEventLoop loop;
        QTimer mover;
        QPointF at = from;
        QObject::connect(&mover, &QTimer::timeout, &loop, [&] {
            const double t = std::min(1.0, moving.elapsed() / double(durationMs));
            at = from + path(t);
            QElapsedTimer handling;
            handling.start();
            send(QEvent::MouseMove, at, Qt::LeftButton);
            result.moves.append(handling.nsecsElapsed() / 1e6);
            if (t >= 1.0)
                loop.quit();
        });
        mover.start(4);
        loop.exec();
        mover.stop();
        {
            QMutexLocker lock(&framesMutex);
            result.costs = costs;
        }
        const QList<qint64> swapped = takeFrames();
        for (qsizetype i = 1; i < swapped.size(); ++i)
            result.intervals.append((swapped.at(i) - swapped.at(i - 1)) / 1e6);
        QElapsedTimer commit;
        commit.start();
        send(QEvent::MouseButtonRelease, at, Qt::NoButton);
        result.commitMs = commit.nsecsElapsed() / 1e6;
        wait(300);
        return result;
    };
    const auto firstTile = [&](bool image) {
        return *std::find_if(model.tiles().cbegin(), model.tiles().cend(),
                             [image](const Tile &tile) { return tile.content.isImage() == image && !tile.pinned; });
    };
    const auto grabPoint = [&](bool image) {
        const QRectF rect = tileRect(firstTile(image), model.boardSize());
        // A text tile by its middle, a screenshot by its bottom band.
        return image ? QPointF(rect.center().x(), rect.bottom() - 4) : rect.center();
    };

    // Long gestures for the frames: a text tile dragged over the board and its neighbours, a
    // screenshot grown and shrunk by its bottom edge.
    constexpr int rounds = 3;
    Gesture drags, resizes;
    const auto add = [](Gesture &into, const Gesture &one) {
        into.intervals += one.intervals;
        into.costs += one.costs;
        into.moves += one.moves;
    };
    for (int round = 0; round < rounds; ++round) {
        add(drags, gesture(
                       grabPoint(false), [](double t) { return QPointF(std::sin(t * 3.14159) * 700, t * 300); }, 2000));
        add(resizes,
            gesture(
                grabPoint(true), [](double t) { return QPointF(0, std::sin(t * 3.14159) * 250 + t * 60); }, 2000));
    }

    // Short gestures for the commits, with the board saved as always and, to tell the disk's
    // share apart, without saving.
    QList<double> moveCommits, resizeCommits, moveCommitsUnsaved, resizeCommitsUnsaved;
    for (bool saving : {true, false}) {
        model.setCanSave(saving);
        for (int i = 0; i < 15; ++i) {
            const double dx = i % 2 ? -160 : 160;
            (saving ? moveCommits : moveCommitsUnsaved)
                .append(gesture(
                            grabPoint(false), [dx](double t) { return QPointF(dx * t, 0); }, 100)
                            .commitMs);
            const double dy = i % 2 ? -60 : 60;
            (saving ? resizeCommits : resizeCommitsUnsaved)
                .append(gesture(
                            grabPoint(true), [dy](double t) { return QPointF(0, dy * t); }, 100)
                            .commitMs);
        }
    }
    model.setCanSave(true);

    // The save's floor: the document encoded, and written durably on its own.
    QList<double> encodeMs, durableMs;
    qsizetype documentBytes = 0;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        BoardFile file;
        for (const Tile &tile : model.tiles())
            file.tiles.append(makeRecord(tile));
        file.archive.emplace();
        for (const Tile &tile : model.archive())
            file.archive->append(makeRecord(tile));
        const QByteArray bytes = encodeBoardFile(file).value_or(QByteArray());
        encodeMs.append(timer.nsecsElapsed() / 1e6);
        documentBytes = bytes.size();
        timer.restart();
        writeFileAtomically(board.directory.filePath(QStringLiteral("floor.json")), bytes);
        durableMs.append(timer.nsecsElapsed() / 1e6);
    }

    std::printf("tile pointer, full board (54 tiles, 20 screenshots, 60 archived), %s renderer, after the "
                "screenshots' text recognition (%.0f s)\n",
                backend == SceneGraphBackend::software ? "software" : "OpenGL", recognitionSeconds);
    const auto frames = [&](const char *what, const Gesture &g) {
        std::printf("  %s: frame made in %5.1f ms median, %5.1f ms longest (budget 8 / 33); %lld frames %5.1f ms "
                    "apart (median), %5.1f ms longest gap; a pointer move handled in %4.2f ms median, %5.2f ms "
                    "longest\n",
                    what, median(g.costs), longest(g.costs), static_cast<long long>(g.intervals.size()),
                    median(g.intervals), longest(g.intervals), median(g.moves), longest(g.moves));
    };
    frames("dragging a text tile ", drags);
    frames("resizing a screenshot", resizes);
    std::printf("  committing a move:   %5.2f ms median, %5.2f ms longest of %lld releases (budget 5; settle, "
                "save, view); %5.2f / %5.2f ms without the save\n",
                median(moveCommits), longest(moveCommits), static_cast<long long>(moveCommits.size()),
                median(moveCommitsUnsaved), longest(moveCommitsUnsaved));
    std::printf("  committing a resize: %5.2f ms median, %5.2f ms longest of %lld releases (budget 5; clamp, "
                "save, view); %5.2f / %5.2f ms without the save\n",
                median(resizeCommits), longest(resizeCommits), static_cast<long long>(resizeCommits.size()),
                median(resizeCommitsUnsaved), longest(resizeCommitsUnsaved));
    std::printf("  the save's floor:    %5.2f ms median to encode the document (%lld bytes), %5.2f ms median and "
                "%5.2f ms longest to write it durably (file and folder synced)\n",
                median(encodeMs), static_cast<long long>(documentBytes), median(durableMs), longest(durableMs));
    return 0;
}
