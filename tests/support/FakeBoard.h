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

// A board model over the in-memory services, with its board folder in a temporary directory and
// the board operations attached, as the application sets it up.
struct FakeBoard {
    QTemporaryDir dir;
    FakeScheduler scheduler;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    FakeUserDefaults defaults;
    BoardPreferences preferences{defaults};
    std::unique_ptr<BoardModel> model;

    explicit FakeBoard(QSizeF boardSize = QSizeF(1440, 900))
    {
        BoardEnvironment env;
        env.pasteboard = &pasteboard;
        env.workspace = &workspace;
        env.defaults = &defaults;
        env.scheduler = &scheduler;
        env.clock = &scheduler;
        env.preferences = &preferences;
        env.boardDirectory = dir.path();
        model = std::make_unique<BoardModel>(env);
        model->setBoardSize(boardSize);
        attachBoardOperations(*model);
    }
};

} // namespace tesserine::test
