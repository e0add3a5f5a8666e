// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/capture/PasteboardWatcher.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/BoardPreferences.h"
#include "board/storage/BoardDocument.h"
#include "board/storage/BoardStorage.h"
#include "platform/Clock.h"
#include "platform/FileUserDefaults.h"
#include "platform/MainScheduler.h"

#include <QFile>
#include <QSizeF>
#include <functional>
#include <optional>

namespace tesserine::test {

// The board as the application runs it on a real pasteboard and workspace: the user defaults and
// the board in the XDG folders (a test's private ones), the saved board loaded, the board
// operations attached and the pasteboard watched, on a 1280 x 800 board.
class WatchedBoard {
public:
    WatchedBoard(Pasteboard &pasteboard, Workspace &workspace, CaptureQueue *captureQueue = nullptr)
        : m_model(environment(pasteboard, workspace, captureQueue))
    {
        m_model.setBoardSize(QSizeF(1280, 800));
        attachBoardOperations(m_model);
        loadBoard(m_model);
        startWatching(m_model);
    }
    WatchedBoard(const WatchedBoard &) = delete;
    WatchedBoard &operator=(const WatchedBoard &) = delete;

    BoardModel &model() { return m_model; }
    const BoardModel &model() const { return m_model; }
    QString documentPath() const { return boardDocumentPath(boardDirectory(m_model)); }

    // The first record of the saved board that matches, if the document on disk holds one.
    std::optional<TileRecord> savedTile(const std::function<bool(const TileRecord &)> &matches) const
    {
        QFile file(documentPath());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const std::optional<BoardFile> board = decodeBoardFile(file.readAll());
        if (!board)
            return std::nullopt;
        for (const TileRecord &record : board->tiles) {
            if (matches(record))
                return record;
        }
        return std::nullopt;
    }

private:
    BoardEnvironment environment(Pasteboard &pasteboard, Workspace &workspace, CaptureQueue *captureQueue)
    {
        BoardEnvironment env;
        env.pasteboard = &pasteboard;
        env.workspace = &workspace;
        env.defaults = &m_defaults;
        env.scheduler = &m_scheduler;
        env.clock = &m_clock;
        env.preferences = &m_preferences;
        env.captureQueue = captureQueue;
        env.boardDirectory = defaultBoardDirectory();
        return env;
    }

    FileUserDefaults m_defaults;
    BoardPreferences m_preferences{m_defaults};
    QtMainScheduler m_scheduler;
    SystemClock m_clock;
    BoardModel m_model;
};

} // namespace tesserine::test
