// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// addTile of a new text on a full board (48 unpinned tiles, twenty of them 20 MB images, and a
// full archive, so every add also archives a tile and drops the oldest archived one), and the
// icon analysis behind a new application's colour. Saving is switched off so that the figure
// is the duplicate scan, sizing, placement and list updates; plain text needs no data file.
#include "board/geometry/BoardPlacement.h"
#include "board/model/AppColorSlots.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/BoardPreferences.h"
#include "board/model/TileListModel.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWorkspace.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace tesserine;

namespace {

const QString sourceId = QStringLiteral("org.example.Editor");

struct FullBoard {
    QTemporaryDir dir;
    FakeScheduler scheduler;
    FakeWorkspace workspace;
    FakeUserDefaults defaults;
    BoardPreferences preferences{defaults};
    std::unique_ptr<BoardModel> model;
    QList<Tile> tiles;
    QList<Tile> archive;

    FullBoard()
    {
        preferences.setTileLimit(48);
        defaults.write(DefaultsKeys::archiveCorner, QStringLiteral("bottomRight"));
        BoardEnvironment env;
        env.workspace = &workspace;
        env.defaults = &defaults;
        env.scheduler = &scheduler;
        env.clock = &scheduler;
        env.preferences = &preferences;
        env.boardDirectory = dir.path();
        model = std::make_unique<BoardModel>(env);
        model->setBoardSize(QSizeF(1440, 900));
        model->setCanSave(false);
        model->setArchiveCenter(0.9, 0.78);
        model->setArchiveZRank(1);

        QByteArray image(20 * 1024 * 1024, Qt::Uninitialized);
        for (int i = 0; i < 48; ++i) {
            Tile tile;
            tile.id = QUuid::createUuid();
            tile.createdAt = scheduler.now() + (-1.0 - i);
            tile.sourceBundleIdentifier = sourceId;
            tile.sourceAppName = QStringLiteral("Editor");
            tile.centerX = (20 + (i % 6) * 222 + 102) / 1440.0;
            tile.centerY = (102 + ((i / 6) % 5) * 159 + 70.5) / 900.0;
            tile.zRank = 100 - i;
            tile.width = 204;
            tile.height = 141;
            if (i % 12 < 5) {       // 20 of the 48
                image[0] = char(i); // distinct bytes, so no two images are one copy
                tile.content = TileContent::image(image);
            } else {
                tile.content = TileContent::plain(QStringLiteral("board text %1").arg(i));
            }
            tiles.append(tile);
        }
        for (int i = 0; i < archiveCapacity; ++i) {
            Tile tile = tiles[i % 48];
            tile.id = QUuid::createUuid();
            tile.createdAt = scheduler.now() + (-100.0 - i);
            tile.content = TileContent::plain(QStringLiteral("archived text %1").arg(i));
            archive.append(tile);
        }
        model->setColorOrder({sourceId});
        model->setAppColorSlots({{sourceId, 3}});
        reset();
    }

    void reset()
    {
        model->setTiles(tiles);
        model->setArchive(archive);
    }
};

void BM_addTileNewTextOnFullBoard(benchmark::State &state)
{
    FullBoard board;
    const RunningApplication source = FakeWorkspace::app(sourceId, QStringLiteral("Editor"));
    qint64 n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        board.reset();
        const TileContent content = TileContent::plain(QStringLiteral("a new copy number %1").arg(n++));
        state.ResumeTiming();
        benchmark::DoNotOptimize(addTile(*board.model, content, source));
    }
    if (board.model->tiles().size() != 48 || board.model->archive().size() != archiveCapacity)
        state.SkipWithError("the board did not stay full");
}
BENCHMARK(BM_addTileNewTextOnFullBoard)->Unit(benchmark::kMicrosecond);

// A click that raises one tile: the list changes in one place, so the comparison that decides
// whether to notify walks every other tile, twenty of them 20 MB images.
void BM_raiseTileOnFullBoard(benchmark::State &state)
{
    FullBoard board;
    // Two tiles raised in turn, so every call finds its tile covered and changes the list.
    const QUuid ids[] = {board.tiles.first().id, board.tiles.last().id};
    qint64 n = 0;
    for (auto _ : state)
        raiseTile(*board.model, ids[n++ % 2]);
}
BENCHMARK(BM_raiseTileOnFullBoard)->Unit(benchmark::kMicrosecond);

// The same with the board view's list model following the change, as in the running board.
void BM_raiseTileOnFullBoardWithListModel(benchmark::State &state)
{
    FullBoard board;
    TileListModel list(*board.model, TileListModel::Source::tiles);
    const QUuid ids[] = {board.tiles.first().id, board.tiles.last().id};
    qint64 n = 0;
    for (auto _ : state)
        raiseTile(*board.model, ids[n++ % 2]);
}
BENCHMARK(BM_raiseTileOnFullBoardWithListModel)->Unit(benchmark::kMicrosecond);

// A plate with a glyph and soft edges, as theme icons look.
QImage iconOfSize(int size)
{
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(74, 210, 74));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(size * 0.06, size * 0.06, size * 0.88, size * 0.88), size * 0.2, size * 0.2);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(size * 0.35, size * 0.35, size * 0.3, size * 0.3));
    return icon;
}

void BM_analyzeIconColors(benchmark::State &state)
{
    const QImage icon = iconOfSize(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(analyzeIconColors(icon));
}
BENCHMARK(BM_analyzeIconColors)->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
