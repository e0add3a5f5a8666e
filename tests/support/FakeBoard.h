// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/BoardPreferences.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWorkspace.h"

#include <QTemporaryDir>
#include <QVariantHash>
#include <memory>

namespace tesserine::test {

// The in-memory services a board model runs on, with its board folder in a temporary directory.
// The user defaults start with no writes recorded: the preferences' own first write is set-up.
struct FakeServices {
    FakeServices() : FakeServices(QVariantHash()) {}
    // With values in the user defaults before the preferences read them, and the clock at start.
    explicit FakeServices(const QVariantHash &storedDefaults, Date start = FakeScheduler().now())
        : scheduler(start), defaults(seeded(storedDefaults))
    {
        defaults.clearWrites();
    }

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

private:
    static FakeUserDefaults seeded(const QVariantHash &values)
    {
        FakeUserDefaults defaults;
        for (auto it = values.begin(); it != values.end(); ++it)
            defaults.seed(it.key(), it.value());
        return defaults;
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
