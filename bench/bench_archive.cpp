// The archive stack with a full archive (60 rows, 20 of them 1920 x 1080 screenshots) beside a
// board of 12 text tiles: time from building the window to its first frame, frame times while
// the list scrolls down and back up (its first pass, while rows and previews are made), and the
// GUI thread's time for restoring a row, from the row's action until the board is saved, the
// tile view made and the row's exit started. Run under an X server (Xvfb).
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

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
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

void wait(int ms)
{
    QEventLoop pause;
    QTimer::singleShot(ms, &pause, &QEventLoop::quit);
    pause.exec();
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

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_archive needs an X server: run it under xvfb-run\n");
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
    QQmlEngine engine;
    ApplicationShell shell;
    BoardWindowController window(model, shell, &engine);
    if (!installBoardView(window, model, engine))
        return 1;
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
    wait(1500);

    QQuickItem *stack = named(window.window()->contentItem(), QStringLiteral("archiveStack"));
    QQuickItem *list = archiveList(stack);
    if (!list) {
        std::fprintf(stderr, "no archive list\n");
        return 1;
    }
    // Scroll one step per frame, 12 points a step, down to the end and back to the top.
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
    QList<double> scrollFrames;
    {
        const QList<qint64> swapped = takeFrames();
        for (qsizetype i = 1; i < swapped.size(); ++i)
            scrollFrames.append((swapped.at(i) - swapped.at(i - 1)) / 1e6);
    }
    wait(500);

    // Restoring rows as a click does, with the saves the application makes.
    model.setCanSave(true);
    QList<double> restoreMs;
    for (int i = 0; i < 5; ++i) {
        const QUuid id = model.archive().at(i * 2).id;
        QElapsedTimer restore;
        restore.start();
        raiseArchive(model);
        restoreFromArchive(model, id);
        restoreMs.append(restore.nsecsElapsed() / 1e6);
        wait(400);
    }

    std::printf("archive stack, 60 rows (20 screenshots), 12 tiles on the board\n");
    std::printf("  launch to first frame:        %8.1f ms\n", firstFrameMs);
    std::printf("  scrolling, median frame:      %8.1f ms (budget 8; %lld frames over %.0f points down and back)\n",
                median(scrollFrames), static_cast<long long>(scrollFrames.size()), end - top);
    std::printf("  scrolling, longest frame:     %8.1f ms (budget 33)\n",
                scrollFrames.isEmpty() ? 0.0 : *std::max_element(scrollFrames.begin(), scrollFrames.end()));
    std::printf("  restoring a row, GUI thread:  %8.1f ms (budget 10; median of %lld, longest %.1f ms)\n",
                median(restoreMs), static_cast<long long>(restoreMs.size()),
                *std::max_element(restoreMs.begin(), restoreMs.end()));
    return 0;
}
