// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// A native Wayland window with a chosen app_id, as another application on the desktop would
// show. Prints "ready" once the window is on screen.
// Usage: helper_wayland_window --app-id ID [--title TITLE]   (QT_QPA_PLATFORM=wayland)
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <cstdio>

namespace {

class Window : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), QColor(0x2e, 0x6b, 0x9e));
    }
    void exposeEvent(QExposeEvent *event) override
    {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !m_announced) {
            m_announced = true;
            std::puts("ready");
            std::fflush(stdout);
        }
    }

private:
    bool m_announced = false;
};

} // namespace

int main(int argc, char **argv)
{
    QString appId = QStringLiteral("org.example.Window");
    QString title = QStringLiteral("window");
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--app-id") == 0)
            appId = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--title") == 0)
            title = QString::fromLocal8Bit(argv[++i]);
    }
    QGuiApplication app(argc, argv);
    // Qt's Wayland plugin gives its toplevels the desktop file name as their app_id.
    QGuiApplication::setDesktopFileName(appId);
    Window window;
    window.setTitle(title);
    window.resize(400, 300);
    window.show();
    return app.exec();
}
