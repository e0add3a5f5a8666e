// Moving and resizing tiles with the pointer on the board view's full board (48 unpinned and 6
// pinned tiles, 20 of them 1920 x 1080 screenshots, 60 archived): the median and the longest
// frame while a text tile is dragged and while a screenshot tile is resized by its bottom edge,
// and the time the GUI thread spends committing the move or the resize (settling and saving the
// board) when the button goes up. Mouse events go to the window as the platform delivers them.
// Run under an X server (Xvfb).
#include "app/SceneGraphBackend.h"
#include "board/geometry/BoardPlacement.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardPreferences.h"
#include "board/storage/BoardStorage.h"
#include "board_window/ApplicationShell.h"
#include "board_window/BoardViewController.h"
#include "board_window/BoardWindow.h"
#include "board_window/BoardWindowController.h"
#include "platform/MainScheduler.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWorkspace.h"
#include "tile/TilePointerView.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QMouseEvent>
#include <QMutex>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

void qml_register_types_Tesserine_BoardWindow();

using namespace tesserine;

namespace {

QByteArray screenshotPng(int seed)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 17 % 360, 60, 240));
    QPainter painter(&image);
    QRandomGenerator random(seed);
    for (int i = 0; i < 400; ++i) {
        painter.fillRect(
            QRect(random.bounded(1900), random.bounded(1060), 20 + random.bounded(300), 8 + random.bounded(40)),
            QColor::fromRgb(random.generate()));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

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

void wait(int ms)
{
    QEventLoop pause;
    QTimer::singleShot(ms, &pause, &QEventLoop::quit);
    pause.exec();
}

struct Gesture {
    QList<double> frames; // ms between frames while the pointer moved
    double commitMs = 0;  // the release: settling or clamping, saving, the view's update
};

double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double longest(const QList<double> &values)
{
    return values.isEmpty() ? -1 : *std::max_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_pointer needs an X server: run it under xvfb-run\n");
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

    const SceneGraphBackend backend = selectSceneGraphBackend();
    QElapsedTimer clock;
    clock.start();
    QQmlEngine engine;
    ApplicationShell shell;
    BoardWindowController window(model, shell, &engine);
    if (!installBoardView(window, model, engine))
        return 1;
    QQuickWindow *quick = window.window();
    QMutex framesMutex;
    QList<qint64> frames;
    QObject::connect(
        quick, &QQuickWindow::frameSwapped, &app,
        [&] {
            QMutexLocker lock(&framesMutex);
            frames.append(clock.nsecsElapsed());
        },
        Qt::DirectConnection);
    const auto takeFrames = [&] {
        QMutexLocker lock(&framesMutex);
        return std::exchange(frames, {});
    };
    window.showBoard(true);
    quick->show();
    quick->requestActivate();
    wait(2500);
    // The board as the application keeps it: its document and data files written once.
    model.setCanSave(true);
    saveBoard(model);

    const auto overlayOf = [&](const Tile &tile) -> TilePointerView * {
        const QRectF rect = tileRect(tile, model.boardSize());
        // Repeater delegates are items of the visual tree, not children of the window's objects.
        const std::function<TilePointerView *(QQuickItem *)> search = [&](QQuickItem *item) -> TilePointerView * {
            if (auto *view = qobject_cast<TilePointerView *>(item)) {
                const QRectF onScene = view->mapRectToScene(QRectF(QPointF(), view->size()));
                if ((onScene.center() - rect.center()).manhattanLength() < 1)
                    return view;
            }
            for (QQuickItem *child : item->childItems()) {
                if (TilePointerView *found = search(child))
                    return found;
            }
            return nullptr;
        };
        return search(quick->contentItem());
    };
    const auto send = [&](QEvent::Type type, QPointF point, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, point, quick->mapToGlobal(point), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(quick, &event);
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
            send(QEvent::MouseMove, at, Qt::LeftButton);
            if (t >= 1.0)
                loop.quit();
        });
        mover.start(4);
        loop.exec();
        mover.stop();
        const QList<qint64> swapped = takeFrames();
        for (qsizetype i = 1; i < swapped.size(); ++i)
            result.frames.append((swapped.at(i) - swapped.at(i - 1)) / 1e6);
        QElapsedTimer commit;
        commit.start();
        send(QEvent::MouseButtonRelease, at, Qt::NoButton);
        result.commitMs = commit.nsecsElapsed() / 1e6;
        wait(400);
        return result;
    };

    constexpr int rounds = 3;
    QList<double> dragFrames, resizeFrames, moveCommits, resizeCommits;
    for (int round = 0; round < rounds; ++round) {
        // A text tile dragged over the board and its neighbours, back and forth.
        const Tile text = *std::find_if(model.tiles().cbegin(), model.tiles().cend(),
                                        [](const Tile &tile) { return tile.content.isPlain() && !tile.pinned; });
        TilePointerView *textView = overlayOf(text);
        if (!textView) {
            std::fprintf(stderr, "no pointer overlay for the text tile\n");
            return 1;
        }
        const QPointF grab = tileRect(text, model.boardSize()).center();
        const Gesture drag = gesture(
            grab, [](double t) { return QPointF(std::sin(t * 3.14159) * 700, t * 300); }, 2000);
        dragFrames += drag.frames;
        moveCommits.append(drag.commitMs);

        // A screenshot tile grown and shrunk by its bottom edge.
        const Tile image = *std::find_if(model.tiles().cbegin(), model.tiles().cend(),
                                         [](const Tile &tile) { return tile.content.isImage() && !tile.pinned; });
        const QRectF imageRect = tileRect(image, model.boardSize());
        const QPointF band(imageRect.center().x(), imageRect.bottom() - 4);
        const Gesture resize = gesture(
            band, [](double t) { return QPointF(0, std::sin(t * 3.14159) * 250 + t * 60); }, 2000);
        resizeFrames += resize.frames;
        resizeCommits.append(resize.commitMs);
    }

    // The commits alone, without the view: settling with the save, and the save by itself.
    const Tile probe = model.tiles().at(25);
    QList<double> moveTileMs, saveMs;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        moveTile(model, probe.id, i % 2 ? -230 : 230, 0);
        moveTileMs.append(timer.nsecsElapsed() / 1e6);
        timer.restart();
        saveBoard(model);
        saveMs.append(timer.nsecsElapsed() / 1e6);
    }

    std::printf("tile pointer, full board (54 tiles, 20 screenshots, 60 archived), %s renderer\n",
                backend == SceneGraphBackend::software ? "software" : "OpenGL");
    std::printf("  dragging a text tile:     median frame %6.1f ms, longest %6.1f ms (budget 8 / 33; %lld frames)\n",
                median(dragFrames), longest(dragFrames), static_cast<long long>(dragFrames.size()));
    std::printf("  resizing a screenshot:    median frame %6.1f ms, longest %6.1f ms (budget 8 / 33; %lld frames)\n",
                median(resizeFrames), longest(resizeFrames), static_cast<long long>(resizeFrames.size()));
    std::printf("  committing a move:        %6.2f ms longest of %d releases (budget 5; settle, save, view)\n",
                longest(moveCommits), rounds);
    std::printf("  committing a resize:      %6.2f ms longest of %d releases (budget 5; clamp, save, view)\n",
                longest(resizeCommits), rounds);
    std::printf("  moveTile alone:           %6.2f ms median, %6.2f ms longest (settling and the save)\n",
                median(moveTileMs), longest(moveTileMs));
    std::printf("  saveBoard alone:          %6.2f ms median, %6.2f ms longest (the floor: the document written "
                "and synced)\n",
                median(saveMs), longest(saveMs));
    return 0;
}
