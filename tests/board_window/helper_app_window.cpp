// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// A desktop program's window for end-to-end tests, with the class and window icon a test names:
//   helper_app_window --instance NAME --class NAME --colour #RRGGBB
// Prints "ready <window id>" once the window is shown and keeps it until killed.
#include <QColor>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QRasterWindow>
#include <QTimer>

#include <cstdio>

namespace {

class ColourWindow : public QRasterWindow {
public:
    explicit ColourWindow(const QColor &colour) : m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), m_colour); }

private:
    QColor m_colour;
};

QString argument(int argc, char **argv, const char *name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], name) == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Read before Qt takes the options it knows (-icon among them) out of argv.
    const QString instance = argument(argc, argv, "--instance");
    const QString windowClass = argument(argc, argv, "--class");
    const QColor colour(argument(argc, argv, "--colour"));
    // WM_CLASS is the resource name and the application name.
    if (!instance.isEmpty())
        qputenv("RESOURCE_NAME", instance.toLocal8Bit());
    QGuiApplication app(argc, argv);
    if (!windowClass.isEmpty())
        QCoreApplication::setApplicationName(windowClass);

    QPixmap icon(64, 64);
    icon.fill(colour.isValid() ? colour : QColor(Qt::gray));
    ColourWindow window(colour.isValid() ? colour.darker(150) : QColor(Qt::darkGray));
    window.setIcon(QIcon(icon));
    window.setTitle(windowClass);
    window.resize(320, 200);
    window.show();
    auto *check = new QTimer(&app);
    QObject::connect(check, &QTimer::timeout, &app, [check, &window] {
        if (window.isExposed()) {
            check->stop();
            std::printf("ready %llu\n", static_cast<unsigned long long>(window.winId()));
            std::fflush(stdout);
        }
    });
    check->start(10);
    return app.exec();
}
