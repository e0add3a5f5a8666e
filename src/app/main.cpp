// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "BuildInfo.h"
#include "app/LaunchSteps.h"
#include "app/SceneGraphBackend.h"
#include "app/SingleInstance.h"
#include "app/TesserineApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QQuickWindow>
#include <QStringList>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <cstdlib>
#include <optional>

Q_IMPORT_QML_PLUGIN(Tesserine_BoardWindowPlugin)
Q_IMPORT_QML_PLUGIN(Tesserine_UpdateWindowPlugin)
Q_IMPORT_QML_PLUGIN(Tesserine_AuxWindowsPlugin)

namespace {

// Parsed before any GUI object exists so that --version and --help work without a display.
// Returns what the running instance, or this one once launched, is to do.
tesserine::InstanceCommand handleCommandLine(int argc, char *argv[])
{
    using tesserine::InstanceCommand;
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Clipboard-history board: every copy becomes a tile on a board.\n"
                       "Without an option, starts Tesserine or shows the board of the running one."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QList<std::pair<InstanceCommand, QCommandLineOption>> commands{
        {InstanceCommand::show, QCommandLineOption(QStringLiteral("show"), QStringLiteral("Show the board."))},
        {InstanceCommand::hide, QCommandLineOption(QStringLiteral("hide"), QStringLiteral("Hide the board."))},
        {InstanceCommand::toggle,
         QCommandLineOption(QStringLiteral("toggle"),
                            QStringLiteral("Show the board when it is hidden or not focused, else hide it."))},
    };
    for (const auto &command : commands)
        parser.addOption(command.second);
    // The session bus's service file starts Tesserine with this; it is no user's option.
    QCommandLineOption busActivation(QStringLiteral("dbus-activated"));
    busActivation.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(busActivation);
    // Qt's platform options (-platform, -display, ...) are handled by QApplication later.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    // Parsing goes on past an option it does not know, so the commands are read either way.
    const bool parsed = parser.parse(arguments);

    const bool wantsHelp = parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"));
    if (parsed && (parser.isSet(versionOption) || wantsHelp)) {
        // A core application (no display needed) gives the help text the executable's name; both
        // calls exit the process.
        QCoreApplication core(argc, argv);
        if (parser.isSet(versionOption))
            parser.showVersion();
        parser.showHelp(0);
    }

    InstanceCommand chosen = InstanceCommand::activate;
    int chosenCount = 0;
    for (const auto &command : commands) {
        if (parser.isSet(command.second)) {
            chosen = command.first;
            ++chosenCount;
        }
    }
    if (chosenCount > 1) {
        std::fputs("tesserine: use only one of --show, --hide and --toggle\n", stderr);
        std::exit(2);
    }
    if (chosenCount == 0 && parser.isSet(busActivation))
        return InstanceCommand::none;
    return chosen;
}

} // namespace

int main(int argc, char *argv[])
{
    tesserine::logLaunchStep("main");
    QCoreApplication::setApplicationName(QString::fromLatin1(tesserine::build::appName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(tesserine::build::version));
    const tesserine::InstanceCommand command = handleCommandLine(argc, argv);

    // The board window is translucent; its surface needs an alpha channel from the start.
    QQuickWindow::setDefaultAlphaBuffer(true);
    // Without a GPU, Qt Quick draws on the CPU itself instead of through a software GL driver.
    tesserine::selectSceneGraphBackend();
    std::optional<tesserine::WindowSystemChoice> windowSystem(std::in_place);
    QApplication app(argc, argv);
    windowSystem.reset();
    QApplication::setDesktopFileName(QString::fromLatin1(tesserine::build::appId));
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(tesserine::build::appId),
                                                 QIcon(QStringLiteral(":/icons/app.tesserine.Tesserine.svg"))));

    tesserine::TesserineApp tesserineApp(app);
    return tesserineApp.exec(command);
}
