// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "support/EndToEnd.h"
#include "support/TestEnvironment.h"
#include "support/WaylandSession.h"

#include <QTest>

#include <cstdio>
#include <optional>

namespace tesserine::test {

// The exit status by which a Wayland end-to-end program tells CTest it skipped (SKIP_RETURN_CODE):
// where no headless sway can run, nothing was tested, and nothing failed either.
inline constexpr int skippedExitCode = 77;

// Runs the test object, which takes a WaylandSession &, in a private home with its own headless
// sway. The test program itself draws nothing: its QApplication runs offscreen.
template <typename TestObject, typename Application>
int runWaylandEndToEnd(int argc, char **argv, const WaylandSession::Options &options)
{
    // Static, so that the compositor also goes when QTest exits from inside qExec.
    static std::optional<IsolatedHome> home;
    static std::optional<WaylandSession> session;
    home.emplace();
    if (!usePrivateRuntimeDirectory(*home)) {
        std::fprintf(stderr, "Wayland end-to-end set-up: no private runtime folder\n");
        return 1;
    }
    if (const QString reason = WaylandSession::unavailableReason(options); !reason.isEmpty()) {
        std::fprintf(stderr, "skipped: %s\n", qPrintable(reason));
        return skippedExitCode;
    }
    session.emplace(options);
    // A compositor that will not start on this machine (no rights to switch account, no headless
    // backend) says nothing about Tesserine: skip, with sway's own words.
    if (!session->isRunning()) {
        std::fprintf(stderr, "skipped: no headless sway could start here: %s\n", qPrintable(session->errorString()));
        return skippedExitCode;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    TestObject test(*session);
    return QTest::qExec(&test, argc, argv);
}

} // namespace tesserine::test

// main() of a Wayland end-to-end test: TESSERINE_WAYLAND_E2E_MAIN(TestObject, QApplication, {.xwayland = true}).
#define TESSERINE_WAYLAND_E2E_MAIN(TestObject, Application, ...)                                                       \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return tesserine::test::runWaylandEndToEnd<TestObject, Application>(                                           \
            argc, argv, tesserine::test::WaylandSession::Options __VA_ARGS__);                                         \
    }
