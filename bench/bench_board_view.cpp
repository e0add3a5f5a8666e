// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The board view with a full board (48 unpinned and 6 pinned tiles, 20 of them 1920 x 1080
// screenshots, 60 archived): time from building the window to its first frame, resident memory
// once shown, and the longest frame while a new screenshot tile arrives, over a few arrivals
// each saving the board as the application does. Run under an X server (Xvfb).
#include "app/SceneGraphBackend.h"
#include "board/model/BoardOperations.h"

#include "BoardBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickItem>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tesserine;
using bench::residentKilobytes;
using bench::screenshotPng;

int main(int argc, char **argv)
{
    if (!bench::hasDisplay("bench_board_view"))
        return 1;
    QApplication app(argc, argv);
    qml_register_types_Tesserine_BoardWindow();

    bench::BenchBoard board;
    BoardModel &model = board.model;
    model.setCanSave(false);

    // The copies that arrive later, encoded now so that making them is not measured.
    constexpr int arrivals = 4;
    QList<QByteArray> arriving;
    for (int i = 0; i < arrivals; ++i)
        arriving.append(screenshotPng(100 + i));
    bench::fillFullBoard(model);
    const long rssBefore = residentKilobytes();

    // The scene graph backend the application would choose on this machine.
    selectSceneGraphBackend();
    QElapsedTimer clock;
    clock.start();
    bench::BenchBoardWindow view(model);
    if (!view.installed)
        return 1;
    BoardWindowController &window = view.controller;
    bench::SwapTimes frames(window.window(), clock);
    window.showBoard(false);
    window.window()->show();
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QObject::connect(window.window(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
    const QList<qint64> firstFrames = frames.take();
    if (firstFrames.isEmpty()) {
        std::fprintf(stderr, "no frame within 10 s\n");
        return 1;
    }
    const double firstFrameMs = firstFrames.first() / 1e6;

    // Settle, then measure memory and add one tile while frames are recorded.
    bench::wait(1500);
    const long rss = residentKilobytes();

    // From here on the board saves as the application does: the document and the image's data
    // file at once. The first arrival is not measured: it places the archive in its corner once,
    // as on a board in use for a while.
    model.setCanSave(true);
    // Keep the window drawing every frame so the longest gap is a frame, not idle time.
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, window.window(), &QQuickWindow::update);
    // The longest gap between frames from the action until a second later, the window drawing
    // continuously.
    const auto longestFrameAfter = [&](const std::function<void()> &action) {
        redraw.start(0);
        bench::wait(300);
        frames.take();
        const qint64 start = clock.nsecsElapsed();
        action();
        bench::wait(1000);
        redraw.stop();
        return bench::longestGapMs(frames.take(), start);
    };
    QList<double> longestMs;
    QList<double> addMs;
    for (int i = 0; i < arrivals; ++i) {
        double added = 0;
        const double longest = longestFrameAfter([&] {
            QElapsedTimer add;
            add.start();
            addTile(model, TileContent::image(arriving.at(i)),
                    RunningApplication{QStringLiteral("bench.app"), QStringLiteral("Bench"), {}});
            added = add.nsecsElapsed() / 1e6;
        });
        if (i == 0)
            continue;
        longestMs.append(longest);
        addMs.append(added);
    }

    // The first copy back from a text tile shows the first copy mark of the process; a
    // screenshot's copy back also converts the image for the pasteboard.
    const QList<TileViewState *> states = bench::tileViewStates(window.window()->contentItem());
    const auto copyOf = [&](TileContent::Kind kind) {
        for (TileViewState *state : std::as_const(states)) {
            if (state->kind() == kind)
                return longestFrameAfter([state] { state->copyOnClick(); });
        }
        return -1.0;
    };
    const double textCopyMs = copyOf(TileContent::Kind::Plain);
    const double imageCopyMs = copyOf(TileContent::Kind::Image);
    // The first close: the card grows, blurs and fades, then leaves the board.
    double closeMs = -1;
    for (TileViewState *state : std::as_const(states)) {
        if (state->kind() == TileContent::Kind::Plain) {
            closeMs = longestFrameAfter([state] { state->closeTile(); });
            break;
        }
    }

    std::printf("board view, full board (54 tiles, 20 screenshots, 60 archived)\n");
    std::printf("  launch to first frame:       %8.1f ms (budget 500)\n", firstFrameMs);
    std::printf("  resident memory when shown:  %8.1f MB (budget 150; %.1f MB before the view)\n", rss / 1024.0,
                rssBefore / 1024.0);
    std::printf("  longest frame adding a tile: %8.1f ms (budget 50; worst of %lld arrivals of a 1920 x 1080 "
                "screenshot: %s ms)\n",
                *std::max_element(longestMs.begin(), longestMs.end()), static_cast<long long>(longestMs.size()),
                bench::joined(longestMs).c_str());
    std::printf("  addTile on the GUI thread:   %8.1f ms (longest; with the saves: %s ms)\n",
                *std::max_element(addMs.begin(), addMs.end()), bench::joined(addMs).c_str());
    std::printf("  longest frame of a copy:     %8.1f ms (budget 50; the first copy of a text tile; %.1f ms for a "
                "screenshot tile)\n",
                textCopyMs, imageCopyMs);
    std::printf("  longest frame of a close:    %8.1f ms (budget 50; the first close of a tile)\n", closeMs);
    return 0;
}
