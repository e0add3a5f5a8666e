// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

// What the benchmarks of the board window share: the model with fake platform services, the
// window built as the application builds it, the full board they measure, and the frames the
// window swaps.
#include "board/geometry/BoardPlacement.h"
#include "board/model/BoardModel.h"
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

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <string>
#include <utility>

void qml_register_types_Tesserine_BoardWindow();

namespace tesserine::bench {

// False, with the way to run it on stderr, when there is no X server for the window.
inline bool hasDisplay(const char *bench)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return true;
    std::fprintf(stderr, "%s needs an X server: run it under xvfb-run\n", bench);
    return false;
}

// Runs the event loop for ms milliseconds.
inline void wait(int ms)
{
    QEventLoop pause;
    QTimer::singleShot(ms, &pause, &QEventLoop::quit);
    pause.exec();
}

// The board's model over a temporary folder, with the scheduler of the event loop and fakes for
// the pasteboard, the workspace and the user defaults.
struct BenchBoard {
    QTemporaryDir directory;
    QtMainScheduler scheduler;
    FakeUserDefaults defaults;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    BoardPreferences preferences{defaults};
    BoardModel model{environment()};

    BoardEnvironment environment()
    {
        BoardEnvironment made;
        made.scheduler = &scheduler;
        made.defaults = &defaults;
        made.pasteboard = &pasteboard;
        made.workspace = &workspace;
        made.preferences = &preferences;
        made.boardDirectory = directory.path();
        return made;
    }
};

// The board window over a model with the board view installed, as the application makes it. The
// scene graph backend is the caller's to choose first.
struct BenchBoardWindow {
    explicit BenchBoardWindow(BoardModel &model) : controller(model, shell, &engine)
    {
        installed = installBoardView(controller, model, engine) != nullptr;
    }

    QQmlEngine engine;
    ApplicationShell shell;
    BoardWindowController controller;
    bool installed = false;
};

// The full board: 54 tiles (20 of them 1920 x 1080 screenshots, the last 6 pinned) and 60
// archived texts, arranged on a 1920 x 1080 board.
inline void fillFullBoard(BoardModel &model)
{
    const auto boardTile = [](int index, TileContent content) {
        Tile tile;
        tile.id = QUuid::createUuid();
        tile.content = std::move(content);
        tile.zRank = index + 1;
        tile.pinned = index >= 48;
        tile.sourceAppName = QStringLiteral("App %1").arg(index % 7);
        return tile;
    };
    QList<Tile> tiles;
    for (int i = 0; i < 54; ++i) {
        if (i < 20)
            tiles.append(boardTile(i, TileContent::image(screenshotPng(i))));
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
}

// The state objects of the tile views under item, in the order of the item tree.
inline QList<TileViewState *> tileViewStates(QQuickItem *item)
{
    QList<TileViewState *> states = item->findChildren<TileViewState *>(Qt::FindDirectChildrenOnly);
    for (QQuickItem *child : item->childItems())
        states.append(tileViewStates(child));
    return states;
}

// When each frame of a window was swapped, on clock. frameSwapped comes from the thread that
// renders, hence the lock.
class SwapTimes {
public:
    SwapTimes(QQuickWindow *window, const QElapsedTimer &clock)
    {
        m_connection = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this, &clock] {
                QMutexLocker lock(&m_mutex);
                m_swaps.append(clock.nsecsElapsed());
            },
            Qt::DirectConnection);
    }
    ~SwapTimes() { QObject::disconnect(m_connection); }
    SwapTimes(const SwapTimes &) = delete;
    SwapTimes &operator=(const SwapTimes &) = delete;

    // The swaps since the last take.
    QList<qint64> take()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_swaps, {});
    }
    bool isEmpty()
    {
        QMutexLocker lock(&m_mutex);
        return m_swaps.isEmpty();
    }

private:
    QMutex m_mutex;
    QList<qint64> m_swaps;
    QMetaObject::Connection m_connection;
};

// The longest time in ms between from and the first swap or between two swaps.
inline double longestGapMs(const QList<qint64> &swaps, qint64 from)
{
    qint64 longest = 0;
    qint64 previous = from;
    for (qint64 swap : swaps) {
        longest = std::max(longest, swap - previous);
        previous = swap;
    }
    return longest / 1e6;
}

// "1.0, 2.5, 3.1": values in ms to one decimal, for a line of figures.
inline std::string joined(const QList<double> &values)
{
    QStringList parts;
    for (double value : values)
        parts.append(QString::number(value, 'f', 1));
    return parts.join(QStringLiteral(", ")).toStdString();
}

} // namespace tesserine::bench
