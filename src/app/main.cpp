#include "BuildInfo.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(tesserine::build::appName));
    QApplication::setApplicationVersion(QString::fromLatin1(tesserine::build::version));
    QApplication::setDesktopFileName(QString::fromLatin1(tesserine::build::appId));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    QQuickWindow window;
    window.setTitle(QApplication::applicationName());
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
