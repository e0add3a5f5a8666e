// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Placement and settling on a full board: 54 tiles and the archive stack, the worst cases of the
// free-slot search (every slot taken, so the scan runs to the end and falls back) and of settling
// (a drop that bounces between two tiles for all 12 passes).
#include "board/geometry/BoardPlacement.h"
#include "board/model/BoardModel.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

using namespace tesserine;

namespace {

const QSizeF board(1440, 900);

Tile tileAt(QPointF center, bool pinned = false)
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.centerX = center.x() / board.width();
    tile.centerY = center.y() / board.height();
    tile.width = 204;
    tile.height = 141;
    tile.pinned = pinned;
    return tile;
}

// 54 tiles over the 6 x 5 medium grid (every slot covered, some twice) plus the archive; the
// first two tiles are 45.25 points apart vertically, where a drop on the first bounces between
// them until the pass limit.
std::unique_ptr<BoardModel> fullBoard()
{
    auto model = std::make_unique<BoardModel>(BoardEnvironment{});
    model->setBoardSize(board);
    QList<Tile> tiles;
    tiles.append(tileAt(QPointF(600, 400)));
    tiles.append(tileAt(QPointF(600, 445.25)));
    for (int i = 0; tiles.size() < 54; ++i) {
        const int slot = i % 30;
        const QPointF center(20 + (slot % 6) * 222 + 102 + (i / 30) * 40, 102 + (slot / 6) * 159 + 70.5);
        tiles.append(tileAt(center, i % 9 == 0));
    }
    model->setTiles(tiles);
    Tile archived = tileAt(QPointF(0, 0));
    model->setArchive({archived});
    model->setArchiveCenter(1322.0 / board.width(), 704.0 / board.height());
    return model;
}

void BM_placementCenter(benchmark::State &state)
{
    const auto model = fullBoard();
    const QUuid fresh = QUuid::createUuid();
    for (auto _ : state)
        benchmark::DoNotOptimize(placementCenter(*model, fresh, 204, 141));
}
BENCHMARK(BM_placementCenter)->Unit(benchmark::kMicrosecond);

void BM_settleTile(benchmark::State &state)
{
    const auto model = fullBoard();
    const Tile &under = model->tiles().first();
    const QUuid moving = QUuid::createUuid();
    const QPointF drop(under.centerX * board.width(), under.centerY * board.height());
    for (auto _ : state)
        benchmark::DoNotOptimize(settleTile(*model, moving, drop, 204, 141));
}
BENCHMARK(BM_settleTile)->Unit(benchmark::kMicrosecond);

void BM_arrangeTiles(benchmark::State &state)
{
    auto model = fullBoard();
    for (auto _ : state)
        arrangeTiles(*model);
}
BENCHMARK(BM_arrangeTiles)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
