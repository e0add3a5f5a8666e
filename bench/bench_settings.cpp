// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The settings window in a process that already shows the board, as in the application: time from
// presentSettings to the window's first frame, the first time (the controls and their style load)
// and on later openings of the kept window, and the resident memory the window adds. An empty
// window's first frame is printed beside them as the floor. Run under an X server (Xvfb).
#include "app/SceneGraphBackend.h"
#include "board/model/BoardOperations.h"
#include "platform/Localization.h"
#include "settings/LoginItem.h"
#include "settings/SettingsWindow.h"
#include "settings/SettingsWindowController.h"
#include "updates/UpdatePreferences.h"

#include "BoardBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace tesserine;
using bench::residentKilobytes;
using bench::wait;

namespace {

// Milliseconds from show() to window's first swapped frame; negative without a frame in 10 s.
double timeToFirstFrame(QQuickWindow *window, const std::function<void()> &show)
{
    QElapsedTimer clock;
    QEventLoop loop;
    double elapsed = -1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &loop,
        [&] {
            elapsed = clock.nsecsElapsed() / 1e6;
            loop.quit();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    clock.start();
    show();
    loop.exec();
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    if (!bench::hasDisplay("bench_settings"))
        return 1;
    QApplication app(argc, argv);
    installTranslations(app);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    selectSceneGraphBackend();
    qml_register_types_Tesserine_BoardWindow();

    bench::BenchBoard fixture;
    BoardPreferences::installShared(&fixture.preferences);
    UpdatePreferences updatePreferences(fixture.defaults);
    LoginItem loginItem(fixture.directory.filePath(QStringLiteral("autostart")), QStringLiteral("/usr/bin/tesserine"));
    fixture.model.setCanSave(false);

    // The board is on screen first, as in the application.
    bench::BenchBoardWindow view(fixture.model);
    if (!view.installed)
        return 1;
    BoardWindowController &board = view.controller;
    if (timeToFirstFrame(board.window(), [&] { board.showBoard(false), board.window()->show(); }) < 0)
        return 1;

    // The floor: an empty window of Qt Quick, from show to its first frame.
    double floorMs = 0;
    {
        QQuickWindow empty;
        empty.resize(480, 500);
        floorMs = timeToFirstFrame(&empty, [&] { empty.show(); });
    }
    wait(1000);
    const long rssBefore = residentKilobytes();

    SettingsEnvironment settingsEnvironment;
    settingsEnvironment.defaults = &fixture.defaults;
    settingsEnvironment.scheduler = &fixture.scheduler;
    settingsEnvironment.updatePreferences = &updatePreferences;
    settingsEnvironment.loginItem = &loginItem;
    SettingsWindowController settings(view.engine, settingsEnvironment);
    // The window is made inside presentSettings: the first frame waits for the window to exist.
    QElapsedTimer clock;
    QEventLoop firstLoop;
    double firstMs = -1;
    clock.start();
    settings.presentSettings(0);
    if (!settings.window())
        return 1;
    QObject::connect(
        settings.window(), &QQuickWindow::frameSwapped, &firstLoop,
        [&] {
            firstMs = clock.nsecsElapsed() / 1e6;
            firstLoop.quit();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(10000, &firstLoop, &QEventLoop::quit);
    firstLoop.exec();
    if (firstMs < 0) {
        std::fprintf(stderr, "no first frame of the settings window within 10 s\n");
        return 1;
    }
    wait(1500);
    const long rssAfter = residentKilobytes();

    QList<double> later;
    for (int i = 0; i < 8; ++i) {
        settings.window()->close();
        wait(300);
        const double ms = timeToFirstFrame(settings.window(), [&] { settings.presentSettings(i % 2); });
        if (ms < 0)
            return 1;
        later.append(ms);
        wait(400);
    }
    std::sort(later.begin(), later.end());

    std::printf("settings window, over the board\n");
    std::printf("  first opening to first frame:  %8.1f ms (budget 150; an empty window: %.1f ms)\n", firstMs, floorMs);
    std::printf("  later openings to first frame: %8.1f ms median, %.1f ms max (budget 30; %lld openings)\n",
                later.at(later.size() / 2), later.last(), qlonglong(later.size()));
    std::printf("  resident memory added:         %8.1f MB (budget 15; %.1f MB before)\n",
                (rssAfter - rssBefore) / 1024.0, rssBefore / 1024.0);
    BoardPreferences::installShared(nullptr);
    return 0;
}
