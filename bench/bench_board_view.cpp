// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The board view with a full board (48 unpinned and 6 pinned tiles, 20 of them 1920 x 1080
// screenshots, 60 archived): time from building the window to its first frame, resident memory
// once shown, and the longest frame while a new screenshot tile arrives, over a few arrivals
// each saving the board as the application does. Run under an X server (Xvfb).
#include "app/SceneGraphBackend.h"
#include "board/geometry/BoardPlacement.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/BoardPreferences.h"
#include "board_window/ApplicationShell.h"
#include "board_window/BoardViewController.h"
#include "board_window/BoardWindow.h"
#include "board_window/BoardWindowController.h"
#include "platform/MainScheduler.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWorkspace.h"
#include "tile/TileViewState.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

void qml_register_types_Tesserine_BoardWindow();

using namespace tesserine;
using bench::residentKilobytes;
using bench::screenshotPng;

namespace {

Tile boardTile(int index, TileContent content)
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.content = std::move(content);
    tile.zRank = index + 1;
    tile.pinned = index >= 48;
    tile.sourceAppName = QStringLiteral("App %1").arg(index % 7);
    return tile;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_board_view needs an X server: run it under xvfb-run\n");
        return 1;
    }
    QApplication app(argc, argv);
    qml_register_types_Tesserine_BoardWindow();

    QTemporaryDir directory;
    QtMainScheduler scheduler;
    FakeUserDefaults defaults;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    BoardPreferences preferences(defaults);
    BoardEnvironment environment;
    environment.scheduler = &scheduler;
    environment.defaults = &defaults;
    environment.pasteboard = &pasteboard;
    environment.workspace = &workspace;
    environment.preferences = &preferences;
    environment.boardDirectory = directory.path();
    BoardModel model(environment);
    model.setCanSave(false);

    QList<QByteArray> shots;
    for (int i = 0; i < 20; ++i)
        shots.append(screenshotPng(i));
    // The copies that arrive later, encoded now so that making them is not measured.
    constexpr int arrivals = 4;
    QList<QByteArray> arriving;
    for (int i = 0; i < arrivals; ++i)
        arriving.append(screenshotPng(100 + i));
    QList<Tile> tiles;
    for (int i = 0; i < 54; ++i) {
        if (i < 20)
            tiles.append(boardTile(i, TileContent::image(shots.at(i))));
        else
            tiles.append(
                boardTile(i, TileContent::plain(QStringLiteral("Copied text number %1\nwith a second line").arg(i))));
    }
    QList<Tile> archive;
    for (int i = 0; i < 60; ++i)
        archive.append(boardTile(i, TileContent::plain(QStringLiteral("Archived %1").arg(i))));
    model.setTiles(tiles);
    model.setArchive(archive);
    model.setBoardSize(QSizeF(1920, 1080));
    model.setArchiveCenter(0.93, 0.8);
    arrangeTiles(model);
    const long rssBefore = residentKilobytes();

    // The scene graph backend the application would choose on this machine.
    selectSceneGraphBackend();
    QElapsedTimer clock;
    clock.start();
    QQmlEngine engine;
    ApplicationShell shell;
    BoardWindowController window(model, shell, &engine);
    if (!installBoardView(window, model, engine))
        return 1;
    // frameSwapped comes from the render thread.
    QMutex framesMutex;
    QList<qint64> frames;
    QObject::connect(
        window.window(), &QQuickWindow::frameSwapped, &app,
        [&] {
            QMutexLocker lock(&framesMutex);
            frames.append(clock.nsecsElapsed());
        },
        Qt::DirectConnection);
    const auto takeFrames = [&] {
        QMutexLocker lock(&framesMutex);
        return std::exchange(frames, {});
    };
    window.showBoard(false);
    window.window()->show();
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QObject::connect(window.window(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
    const QList<qint64> firstFrames = takeFrames();
    if (firstFrames.isEmpty()) {
        std::fprintf(stderr, "no frame within 10 s\n");
        return 1;
    }
    const double firstFrameMs = firstFrames.first() / 1e6;

    // Settle, then measure memory and add one tile while frames are recorded.
    QEventLoop settle;
    QTimer::singleShot(1500, &settle, &QEventLoop::quit);
    settle.exec();
    const long rss = residentKilobytes();

    // From here on the board saves as the application does: the document and the image's data
    // file at once. The first arrival is not measured: it places the archive in its corner once,
    // as on a board in use for a while.
    model.setCanSave(true);
    // Keep the window drawing every frame so the longest gap is a frame, not idle time.
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, window.window(), &QQuickWindow::update);
    const auto wait = [](int ms) {
        QEventLoop pause;
        QTimer::singleShot(ms, &pause, &QEventLoop::quit);
        pause.exec();
    };
    // The longest gap between frames from the action until a second later, the window drawing
    // continuously.
    const auto longestFrameAfter = [&](const std::function<void()> &action) {
        redraw.start(0);
        wait(300);
        takeFrames();
        const qint64 start = clock.nsecsElapsed();
        action();
        wait(1000);
        redraw.stop();
        qint64 longest = 0;
        qint64 previous = start;
        for (qint64 frame : takeFrames()) {
            longest = std::max(longest, frame - previous);
            previous = frame;
        }
        return longest / 1e6;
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
    QList<TileViewState *> states;
    const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
        states.append(item->findChildren<TileViewState *>(Qt::FindDirectChildrenOnly));
        for (QQuickItem *child : item->childItems())
            collect(child);
    };
    collect(window.window()->contentItem());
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
    const auto joined = [](const QList<double> &values) {
        QStringList parts;
        for (double value : values)
            parts.append(QString::number(value, 'f', 1));
        return parts.join(QStringLiteral(", ")).toStdString();
    };

    std::printf("board view, full board (54 tiles, 20 screenshots, 60 archived)\n");
    std::printf("  launch to first frame:       %8.1f ms (budget 500)\n", firstFrameMs);
    std::printf("  resident memory when shown:  %8.1f MB (budget 150; %.1f MB before the view)\n", rss / 1024.0,
                rssBefore / 1024.0);
    std::printf("  longest frame adding a tile: %8.1f ms (budget 50; worst of %lld arrivals of a 1920 x 1080 "
                "screenshot: %s ms)\n",
                *std::max_element(longestMs.begin(), longestMs.end()), static_cast<long long>(longestMs.size()),
                joined(longestMs).c_str());
    std::printf("  addTile on the GUI thread:   %8.1f ms (longest; with the saves: %s ms)\n",
                *std::max_element(addMs.begin(), addMs.end()), joined(addMs).c_str());
    std::printf("  longest frame of a copy:     %8.1f ms (budget 50; the first copy of a text tile; %.1f ms for a "
                "screenshot tile)\n",
                textCopyMs, imageCopyMs);
    std::printf("  longest frame of a close:    %8.1f ms (budget 50; the first close of a tile)\n", closeMs);
    return 0;
}
