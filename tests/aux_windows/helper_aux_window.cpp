// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Shows one of the small windows on the display it is given and keeps it up until it is ended,
// so that a test can look at it as the desktop (platform theme, window manager) draws it:
//   helper_aux_window about|license|update|rating
// Prints "shown" once the window is on screen.
#include "aux_windows/AboutWindow.h"
#include "aux_windows/LicenseAgreementWindow.h"
#include "aux_windows/RatingAlert.h"
#include "aux_windows/RatingStarRow.h"
#include "platform/Localization.h"
#include "updates/window/VersionCheckWindows.h"

#include <QApplication>
#include <QIcon>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <memory>

// Shows the window named on the command line and reports when it can be looked at. The controllers
// are made up front on one QML engine, and the first turn of the event loop shows the requested
// window and hands it to announce(), which polls until the window is exposed. Wrong usage or an
// unknown name ends with status 2, a window that was not made with status 1.
Q_IMPORT_QML_PLUGIN(Tesserine_UpdateWindowPlugin)
Q_IMPORT_QML_PLUGIN(Tesserine_AuxWindowsPlugin)

using namespace tesserine;

namespace {

VersionFeed sampleFeed()
{
    VersionFeed feed;
    feed.latestVersion = QStringLiteral("2.3.1");
    feed.title = QStringLiteral("Tesserine 2.3 is here");
    feed.info = QStringLiteral("The board opens twice as fast and archived tiles can be searched.");
    feed.downloadURL = QUrl(QStringLiteral("https://tesserine.app/download/2.3.1"));
    feed.offer = VersionCheckOffer{QStringLiteral("Tesserine Pro keeps your board in sync on every computer."),
                                   QStringLiteral("Learn More"), QUrl(QStringLiteral("https://tesserine.app/pro"))};
    return feed;
}

void announce(QWindow *window)
{
    // exit() only works while the event loop runs, so this must be called from inside exec(), as
    // the timer in main() does.
    if (!window) {
        std::fputs("no window\n", stderr);
        QCoreApplication::exit(1);
        return;
    }
    // Polled: the window is mapped and exposed a few turns after show().
    auto *poll = new QTimer(window);
    // The window is both the timer's parent and the connection's context, so destroying it ends
    // the polling.
    QObject::connect(poll, &QTimer::timeout, window, [window, poll] {
        if (!window->isExposed())
            return;
        poll->stop();
        // The native window id follows the word "shown"; it is cast because the width of WId
        // depends on the platform.
        std::printf("shown %llu\n", static_cast<unsigned long long>(window->winId()));
        // Output to a pipe is buffered and the process keeps running, so without the flush a
        // waiting reader would see nothing.
        std::fflush(stdout);
    });
    poll->start(50);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the first QQuickWindow is created; the software renderer draws without a
    // GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Two means the program's name and one window name.
    if (arguments.size() != 2) {
        std::fputs("usage: helper_aux_window about|license|update|rating\n", stderr);
        return 2;
    }
    installTranslations(application);
    QApplication::setWindowIcon(QIcon(QStringLiteral(TESSERINE_SOURCE_DIR "/resources/app.tesserine.Tesserine.svg")));

    QQmlEngine engine;
    const QString which = arguments.at(1);
    // Declared after the engine they share, so they are destroyed before it.
    AboutWindow about(engine);
    LicenseAgreementWindow license(engine);
    VersionCheckWindows updates(engine);
    std::unique_ptr<RatingAlert> rating;
    QTimer::singleShot(0, &application, [&] {
        if (which == QLatin1String("about")) {
            about.showAboutWindow();
            announce(about.window());
        } else if (which == QLatin1String("license")) {
            license.showLicenseAgreementWindow();
            announce(license.window());
        } else if (which == QLatin1String("update")) {
            updates.showUpdateWindow(sampleFeed());
            announce(updates.updateWindow());
        } else if (which == QLatin1String("rating")) {
            rating = std::make_unique<RatingAlert>(VersionCheckOffer{
                QStringLiteral("If Tesserine saves you time, leave a rating."), QStringLiteral("Rate Tesserine"),
                QUrl(QStringLiteral("https://tesserine.app/rate"))});
            // Four of the five stars, so filled and empty ones are both drawn.
            rating->starRow()->choose(4);
            rating->show();
            // A top-level widget has no window handle until it is first shown, so show() has to
            // come before this.
            announce(rating->windowHandle());
        } else {
            std::fputs("unknown window\n", stderr);
            QCoreApplication::exit(2);
        }
    });
    const int status = QApplication::exec();
    rating.reset();
    return status;
}
