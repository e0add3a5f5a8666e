// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/Tile.h"
#include "platform/Workspace.h"

#include <memory>
#include <optional>

namespace tesserine {

class BoardModel;
struct PreparedDataFile;

// How often the pasteboard's change count is polled, in seconds.
inline constexpr double pollInterval = 0.4;
// How long a copy whose content cannot be read yet is retried before it is dropped, in seconds.
inline constexpr double unreadableCopyTimeout = 2.0;
// The longest wait before a copy whose tile did not fit on the disk is tried again, in seconds.
// The wait starts at one poll interval and doubles after every attempt that finds no room.
inline constexpr double fullDiskRetryLimit = 30.0;

// Starts polling the pasteboard on the main thread and following application activations.
// Idempotent. A copy made before the call is never captured.
void startWatching(BoardModel &model);

// One tick: captures a new copy, attributed to the application the user copied in.
void pollPasteboard(BoardModel &model);

// Idle bookkeeping of the frontmost application (another application becomes the candidate
// source; this application or none clears the candidate).
void noteFrontmostApplication(BoardModel &model, const std::optional<RunningApplication> &app);
// An activation; ignored while a copy is pending so that copy keeps its attribution.
void noteActivatedApplication(BoardModel &model, const std::optional<RunningApplication> &app);
// The application a pending copy came from, or none.
std::optional<RunningApplication> resolveSourceApplication(const BoardModel &model,
                                                           const std::optional<RunningApplication> &front);

// Hands read content to the board and settles the change count: consumed when a tile was made or
// refreshed, otherwise kept pending so a later tick tries again (the next one, unless the disk
// had no room for it).
// A new tile takes the data file prepared for it when one is given.
void acceptCapture(BoardModel &model, const TileContent &content, const std::optional<RunningApplication> &source,
                   qint64 changeCount, const std::shared_ptr<PreparedDataFile> &prepared = nullptr);

// Records the pasteboard's current change count as dealt with; called right after this
// application writes the pasteboard itself.
void noteOwnPasteboardWrite(BoardModel &model);

} // namespace tesserine
