#pragma once

#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/BoardPreferences.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWorkspace.h"

#include <QTemporaryDir>
#include <memory>

namespace tesserine::test {

// The in-memory services a board model runs on, with its board folder in a temporary directory.
struct FakeServices {
    QTemporaryDir dir;
    FakeScheduler scheduler;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    FakeUserDefaults defaults;
    BoardPreferences preferences{defaults};

    BoardEnvironment environment()
    {
        BoardEnvironment env;
        env.pasteboard = &pasteboard;
        env.workspace = &workspace;
        env.defaults = &defaults;
        env.scheduler = &scheduler;
        env.clock = &scheduler;
        env.preferences = &preferences;
        env.boardDirectory = dir.path();
        return env;
    }
};

// A board model over those services with the board operations attached, as the application sets
// it up.
struct FakeBoard : FakeServices {
    std::unique_ptr<BoardModel> model;

    explicit FakeBoard(QSizeF boardSize = QSizeF(1440, 900))
    {
        model = std::make_unique<BoardModel>(environment());
        model->setBoardSize(boardSize);
        attachBoardOperations(*model);
    }
};

} // namespace tesserine::test
