// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// What making the board's tile views costs: twenty image tiles' views created in a shown window
// and drawn once, the creation's CPU time (GUI thread) per view printed beside the first frame's.
// The pictures are tiny, so decoding is not part of it. Run under an X server (Xvfb) or with
// QT_QPA_PLATFORM=offscreen.
// Usage: bench_tile_views [--runs N] (default 7)
#include "board/model/BoardModel.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWorkspace.h"
#include "tile/ThumbnailCache.h"
#include "tile/TileStyle.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace tesserine;

namespace {

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QByteArray smallPng(int n)
{
    QImage image(32, 18, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 90, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int runsAt = int(arguments.indexOf(QStringLiteral("--runs")));
    const int runs = runsAt >= 0 && runsAt + 1 < arguments.size() ? std::max(1, arguments[runsAt + 1].toInt()) : 7;
    constexpr int tiles = 20;

    QTemporaryDir board;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    FakeUserDefaults defaults;
    BoardEnvironment environment;
    environment.pasteboard = &pasteboard;
    environment.workspace = &workspace;
    environment.defaults = &defaults;
    environment.boardDirectory = board.path();
    BoardModel model(environment);
    QList<Tile> onBoard;
    for (int n = 0; n < tiles; ++n) {
        Tile tile;
        tile.id = QUuid::createUuid();
        tile.content = TileContent::image(smallPng(n));
        tile.width = 320;
        tile.height = 200;
        onBoard.append(tile);
    }
    model.setTiles(onBoard);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(ShadowImageProvider::providerId, new ShadowImageProvider);
    engine.addImageProvider(ThumbnailImageProvider::providerId, new ThumbnailImageProvider(model));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tesserine/Tile/TileView.qml")));
    if (!component.isReady()) {
        fprintf(stderr, "bench_tile_views: %s\n", qPrintable(component.errorString()));
        return 1;
    }

    std::vector<double> creation, firstFrame;
    for (int run = 0; run < runs; ++run) {
        QQuickWindow window;
        window.resize(1600, 1000);
        window.show();
        std::vector<std::unique_ptr<QObject>> views;
        const double start = threadCpuMs();
        for (int n = 0; n < tiles; ++n) {
            std::unique_ptr<QObject> view(component.createWithInitialProperties(
                {{QStringLiteral("model"), QVariant::fromValue(&model)},
                 {QStringLiteral("tileId"), onBoard[n].id.toString(QUuid::WithoutBraces)}}));
            auto *item = qobject_cast<QQuickItem *>(view.get());
            if (!item) {
                fprintf(stderr, "bench_tile_views: %s\n", qPrintable(component.errorString()));
                return 1;
            }
            item->setParentItem(window.contentItem());
            item->setPosition(QPointF(40 + (n % 5) * 340, 60 + (n / 5) * 240));
            views.push_back(std::move(view));
        }
        const double created = threadCpuMs();
        // The first frame: polish, synchronising the scene graph and drawing (a basic render
        // loop draws on this thread).
        window.grabWindow();
        const double drawn = threadCpuMs();
        if (run > 0) { // the first run also loads the QML types
            creation.push_back((created - start) / tiles);
            firstFrame.push_back(drawn - created);
        }
        ThumbnailCache::shared().clear();
    }
    printf("tile views: creation %.2f ms CPU per view (median of %d runs of %d views), first frame with them "
           "%.1f ms\n",
           median(creation), int(creation.size()), tiles, median(firstFrame));
    return 0;
}
