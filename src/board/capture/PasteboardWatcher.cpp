// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/capture/PasteboardWatcher.h"

#include "board/BoardLogging.h"
#include "board/capture/CaptureQueue.h"
#include "board/capture/ContentCapture.h"
#include "board/capture/PasteboardSnapshot.h"
#include "board/geometry/BoardPlacement.h"
#include "board/geometry/ContentSizing.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/BoardPreferences.h"
#include "board/storage/BoardStorage.h"
#include "platform/Clock.h"
#include "platform/MainScheduler.h"
#include "platform/Pasteboard.h"

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

namespace tesserine {

namespace {

std::optional<RunningApplication> frontmost(const BoardModel &model)
{
    const Workspace *workspace = model.environment().workspace;
    return workspace ? workspace->frontmostApplication() : std::nullopt;
}

bool isOwnApplication(const BoardModel &model, const std::optional<RunningApplication> &app)
{
    const Workspace *workspace = model.environment().workspace;
    return workspace && workspace->isOwnApplication(app);
}

bool acceptsHugeCopies(const BoardModel &model)
{
    const BoardPreferences *preferences = model.environment().preferences;
    return preferences && preferences->acceptsHugeCopies();
}

Date now(const BoardModel &model)
{
    const Clock *clock = model.environment().clock;
    return clock ? clock->now() : SystemClock().now();
}

// Nothing bigger than capture could keep is fetched; the preference may change at any time.
void limitTransfers(BoardModel &model, Pasteboard &pasteboard)
{
    pasteboard.setTransferLimits(captureTransferLimits(acceptsHugeCopies(model)));
}

void clearRetry(BoardModel &model)
{
    model.retryNotBefore.reset();
    model.retryDelay = 0;
}

// True while the pending copy waits for its next try after finding no room on the disk.
bool waitsForRetry(BoardModel &model, qint64 count)
{
    if (!model.retryNotBefore)
        return false;
    if (model.unresolvedChangeCount != count) {
        clearRetry(model); // another copy: it gets its own first try
        return false;
    }
    // Timer ticks may come a little early.
    return now(model) - *model.retryNotBefore < -0.05;
}

void markUnresolved(BoardModel &model, qint64 count)
{
    if (model.unresolvedChangeCount == count)
        return;
    model.unresolvedChangeCount = count;
    model.unresolvedSince = now(model);
}

// What a read of the copy with that count gave: a tile, or another try on a later tick.
void settleRead(BoardModel &model, const std::optional<TileContent> &content,
                const std::optional<RunningApplication> &source, qint64 count,
                const std::shared_ptr<PreparedDataFile> &prepared = nullptr)
{
    if (content) {
        model.unresolvedChangeCount.reset();
        acceptCapture(model, *content, source, count, prepared);
        return;
    }
    // Nothing readable yet: the owner may still be writing, or promised data is not there.
    if (model.unresolvedChangeCount == count && model.unresolvedSince &&
        now(model) - *model.unresolvedSince > unreadableCopyTimeout) {
        if (const Pasteboard *pasteboard = model.environment().pasteboard)
            qCDebug(lcCapture) << "copy dropped: nothing usable arrived within" << unreadableCopyTimeout
                               << "s; offered types:" << pasteboard->types();
        model.lastChangeCount = count;
        model.unresolvedChangeCount.reset();
    } else if (model.unresolvedChangeCount != count) {
        model.unresolvedChangeCount = count;
        model.unresolvedSince = now(model);
    }
}

// The end of a read on the capture queue, back on the main thread.
void finishCapture(BoardModel &model, const std::optional<TileContent> &content,
                   const std::optional<RunningApplication> &source, qint64 count, qint64 settledBefore,
                   const std::shared_ptr<PreparedDataFile> &prepared)
{
    model.captureInFlight = false;
    const qint64 settled = model.lastChangeCount;
    settleRead(model, content, source, count, prepared);
    if (settled != settledBefore) {
        // This application wrote the pasteboard meanwhile: the copy still gets its tile, but
        // the later change stays dealt with.
        model.lastChangeCount = settled;
        model.unresolvedChangeCount.reset();
    }
    // A poll asked for meanwhile (a copy made while this one was read, or a tick) runs now, in
    // its turn.
    if (std::exchange(model.pollAfterCapture, false))
        pollPasteboard(model);
}

// Asks for a poll on the main thread as soon as another program's copy has arrived; notices
// that come before that poll has run share it.
void watchArrivals(BoardModel &model)
{
    const BoardEnvironment &environment = model.environment();
    MainScheduler *scheduler = environment.scheduler;
    QPointer<BoardModel> weak(&model);
    auto queued = std::make_shared<std::atomic<bool>>(false);
    environment.pasteboard->setArrivalHandler([scheduler, weak, queued] {
        if (queued->exchange(true))
            return;
        scheduler->nextTurn([weak, queued] {
            queued->store(false);
            if (weak)
                pollPasteboard(*weak);
        });
    });
    model.watchesArrivals = true;
}

} // namespace

void startWatching(BoardModel &model)
{
    if (model.timer)
        return;
    const BoardEnvironment &environment = model.environment();
    if (!environment.pasteboard || !environment.scheduler)
        return;
    limitTransfers(model, *environment.pasteboard);
    model.lastChangeCount = environment.pasteboard->changeCount();
    noteFrontmostApplication(model, frontmost(model));

    QPointer<BoardModel> weak(&model);
    if (environment.workspace && !model.activationObserver) {
        model.activationObserver =
            environment.workspace->addActivationObserver([weak](const std::optional<RunningApplication> &app) {
                if (weak)
                    noteActivatedApplication(*weak, app);
            });
    }
    watchArrivals(model);
    // The poll runs in the timer's own callback: it is on the main thread and once per tick. It
    // stays beside the arrival notices for copies whose data comes late and for idle bookkeeping.
    model.timer = environment.scheduler->repeat(pollInterval, [weak]() {
        if (weak)
            pollPasteboard(*weak);
    });
}

void noteFrontmostApplication(BoardModel &model, const std::optional<RunningApplication> &app)
{
    if (app && !isOwnApplication(model, app)) {
        model.stableFront = app;
        model.lastOtherApp = app;
    } else {
        model.stableFront.reset();
    }
}

void noteActivatedApplication(BoardModel &model, const std::optional<RunningApplication> &app)
{
    if (!app || isOwnApplication(model, app))
        return;
    const Pasteboard *pasteboard = model.environment().pasteboard;
    if (pasteboard && pasteboard->changeCount() != model.lastChangeCount)
        return; // a copy is pending: it keeps the attribution it would have had
    model.stableFront = app;
    model.lastOtherApp = app;
}

std::optional<RunningApplication> resolveSourceApplication(const BoardModel &model,
                                                           const std::optional<RunningApplication> &front)
{
    if (model.stableFront && !isOwnApplication(model, model.stableFront))
        return model.stableFront;
    if (model.lastOtherApp)
        return model.lastOtherApp;
    if (front && !isOwnApplication(model, front))
        return front;
    return std::nullopt;
}

void pollPasteboard(BoardModel &model)
{
    Pasteboard *pasteboard = model.environment().pasteboard;
    // A copy being read is settled first; its end polls again if the pasteboard moved meanwhile.
    if (!pasteboard)
        return;
    if (model.captureInFlight) {
        model.pollAfterCapture = true;
        return;
    }
    limitTransfers(model, *pasteboard);
    const std::optional<RunningApplication> front = frontmost(model);
    const qint64 count = pasteboard->changeCount();
    if (count == model.lastChangeCount) {
        noteFrontmostApplication(model, front);
        return;
    }

    if (waitsForRetry(model, count))
        return;

    const std::optional<RunningApplication> source = resolveSourceApplication(model, front);
    if (isRejectedCopy(model, *pasteboard, source)) {
        model.lastChangeCount = count;
        model.unresolvedChangeCount.reset();
        return;
    }

    const bool huge = acceptsHugeCopies(model);
    CaptureQueue *queue = model.environment().captureQueue;
    if (!queue) {
        settleRead(model, readPasteboardContent(*pasteboard, huge), source, count);
        return;
    }
    // Redrawing a picture or parsing a large document takes far longer than a frame: the copy
    // is read from a snapshot on the queue, and settled back here in the order copies came.
    auto snapshot = std::make_shared<const PasteboardSnapshot>(*pasteboard);
    auto content = std::make_shared<std::optional<TileContent>>();
    // The new tile's data file is written durably there too; the tile is added once it is.
    auto prepared = std::make_shared<std::shared_ptr<PreparedDataFile>>();
    model.captureInFlight = true;
    QPointer<BoardModel> weak(&model);
    queue->run(
        [snapshot, content, prepared, huge, preset = boardTileSize(model), directory = boardDirectory(model),
         tiles = model.tiles(), archive = model.archive()] {
            *content = readPasteboardContent(*snapshot, huge);
            // A large document's layout for its tile size would hold the main thread up as well.
            if (*content) {
                measureContentAhead(**content, preset);
                *prepared = prepareDataFile(directory, **content, tiles, archive);
            }
        },
        [weak, content, prepared, source, count, settledBefore = model.lastChangeCount] {
            if (weak)
                finishCapture(*weak, *content, source, count, settledBefore, *prepared);
        });
}

void acceptCapture(BoardModel &model, const TileContent &content, const std::optional<RunningApplication> &source,
                   qint64 changeCount, const std::shared_ptr<PreparedDataFile> &prepared)
{
    model.lastWriteLackedSpace = false;
    if (addTile(model, content, source, std::nullopt, prepared)) {
        model.lastChangeCount = changeCount;
        clearRetry(model);
        return;
    }
    markUnresolved(model, changeCount);
    if (!model.lastWriteLackedSpace) {
        qCDebug(lcCapture) << "copy not added yet: its tile could not be stored";
        clearRetry(model);
        return;
    }
    // Trying again on every tick would fill the disk to the brim each time, for every program.
    model.retryDelay = model.retryDelay > 0 ? std::min(model.retryDelay * 2, fullDiskRetryLimit) : pollInterval;
    model.retryNotBefore = now(model) + model.retryDelay;
    qCDebug(lcCapture) << "copy not added yet: no room on the disk for its tile; tried again in" << model.retryDelay
                       << "s";
}

void noteOwnPasteboardWrite(BoardModel &model)
{
    if (const Pasteboard *pasteboard = model.environment().pasteboard)
        model.lastChangeCount = pasteboard->changeCount();
}

} // namespace tesserine
