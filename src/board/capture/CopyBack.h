// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>

namespace tesserine {

class BoardModel;

// Puts the content of the board tile with that id on the pasteboard and records the change count,
// so the watcher does not capture the write. Ids found only in the archive, or nowhere, do
// nothing at all. Returns whether a tile was copied. The tile itself is not changed.
// An image tile whose data file is missing or changed is not copied: it is dropped on a later
// turn, as a launch drops it.
bool copyTileToPasteboard(BoardModel &model, const QUuid &id);

// Drops the board tile with that id on a later turn if it is an image whose data file cannot be
// read then; the same as a launch does with it.
void dropTileWithoutData(BoardModel &model, const QUuid &id);

// File URLs for stored paths and bookmarks, position by position: a bookmark that resolves wins,
// else the stored path; an entry with neither is skipped.
QList<QUrl> resolveFileURLs(const QStringList &paths, const QList<QByteArray> &bookmarks);

// Called after every copy back; the rating prompt installs its schedulePrompt here. Pass an
// empty function to remove it.
void setCopyBackPromptHook(std::function<void()> hook);

} // namespace tesserine
