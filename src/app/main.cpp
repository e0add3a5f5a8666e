#include "BuildInfo.h"
#include "app/LaunchSteps.h"
#include "app/SceneGraphBackend.h"
#include "app/TesserineApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QQuickWindow>
#include <QStringList>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tesserine_BoardWindowPlugin)

namespace {

// Parsed before any GUI object exists so that --version and --help work without a display.
void handleCommandLine(int argc, char *argv[])
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Clipboard-history board"));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    // Qt's platform options (-platform, -display, ...) are handled by QApplication later.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!parser.parse(arguments))
        return;
    const bool wantsHelp = parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"));
    if (!parser.isSet(versionOption) && !wantsHelp)
        return;
    // A core application (no display needed) gives the help text the executable's name; both
    // calls exit the process.
    QCoreApplication core(argc, argv);
    if (parser.isSet(versionOption))
        parser.showVersion();
    parser.showHelp(0);
}

} // namespace

int main(int argc, char *argv[])
{
    tesserine::logLaunchStep("main");
    QCoreApplication::setApplicationName(QString::fromLatin1(tesserine::build::appName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(tesserine::build::version));
    handleCommandLine(argc, argv);

    // The board window is translucent; its surface needs an alpha channel from the start.
    QQuickWindow::setDefaultAlphaBuffer(true);
    // Without a GPU, Qt Quick draws on the CPU itself instead of through a software GL driver.
    tesserine::selectSceneGraphBackend();
    QApplication app(argc, argv);
    QApplication::setDesktopFileName(QString::fromLatin1(tesserine::build::appId));
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(tesserine::build::appId),
                                                 QIcon(QStringLiteral(":/icons/app.tesserine.Tesserine.svg"))));

    tesserine::TesserineApp tesserineApp(app);
    return tesserineApp.exec();
}
