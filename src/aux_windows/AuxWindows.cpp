// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "aux_windows/AuxWindows.h"

#include "aux_windows/AuxWindowsLogging.h"
#include "aux_windows/CommandClosableWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>

namespace tesserine {

// Loads a QML view, gives it the controller, and wraps it in a window of fixed size centred on a
// screen. Ownership forms a chain, window to view to controller, so the caller deletes only the
// window. The result is still hidden until presentAuxiliaryWindow shows it.
CommandClosableWindow *makeAuxiliaryWindow(QQmlEngine &engine, const QUrl &url, QObject *controller, QSize size,
                                           const QString &title)
{
    QQmlComponent component(&engine, url);
    // Qt 6.4 crashes when a component that failed to load is made with initial properties.
    auto *content = component.isReady() ? qobject_cast<QQuickItem *>(component.createWithInitialProperties(
                                              {{QStringLiteral("controller"), QVariant::fromValue(controller)}}))
                                        : nullptr;
    // Reached when the component did not load and also when its root object is not a QQuickItem.
    if (!content) {
        qCWarning(lcAuxWindows) << "window view" << url << component.errorString();
        delete controller;
        return nullptr;
    }
    auto *window = new CommandClosableWindow;
    window->setTitle(title);
    // Both parents are needed: the QObject parent deletes the view with the window, the item
    // parent makes it appear in the scene.
    content->setParent(window);
    content->setParentItem(window->contentItem());
    content->setSize(size);
    // Goes with its view, after the view's bindings.
    controller->setParent(content);
    window->setMinimumSize(size);
    window->setMaximumSize(size);
    window->resize(size);
    // No screen is found when the pointer lies outside all of them.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        // With 1920x1040 available at the origin the centre is (959, 519), so a 500x600 window
        // goes to (709, 219).
        window->setPosition(available.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    return window;
}

void presentAuxiliaryWindow(CommandClosableWindow &window)
{
    window.show();
    window.raise();
    window.requestActivate();
}

} // namespace tesserine
