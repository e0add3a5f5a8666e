// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board_window/BoardWindow.h"

#include "board_window/ApplicationShell.h"
#include "board_window/BoardEdge.h"
#include "platform/ProcessState.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>

namespace tesserine {

BoardWindow::BoardWindow(ApplicationShell &shell) : m_shell(shell)
{
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    // A faint dimming of whatever lies behind the board: black at 0.05 for the window and again
    // for the view above it, composed here into the one fill the renderer clears each frame with
    // (a full-window item would be a second translucent fill of every redrawn area).
    constexpr int layerAlpha = 13; // 0.05 of 255
    setColor(QColor(0, 0, 0, layerAlpha + layerAlpha * (255 - layerAlpha) / 255));
    setMinimumSize(QSize(static_cast<int>(boardMinimumWidth), static_cast<int>(boardMinimumHeight)));
    setTitle(QString());
}

void BoardWindow::setFadingOut(bool fading)
{
    if (fading == m_isFadingOut)
        return;
    m_isFadingOut = fading;
    emit isFadingOutChanged();
}

bool BoardWindow::performKeyEquivalent(const QKeyEvent &event)
{
    const auto modifiers = event.modifiers();
    if (event.key() == Qt::Key_W && (modifiers & Qt::ControlModifier) && !(modifiers & Qt::ShiftModifier)) {
        m_shell.hideApplication();
        return true;
    }
    return false;
}

void BoardWindow::performClose()
{
    m_shell.hideApplication();
}

bool BoardWindow::event(QEvent *event)
{
    if (event->type() == QEvent::Close) {
        // The board is never closed, only hidden with the application.
        event->ignore();
        performClose();
        return true;
    }
    return QQuickWindow::event(event);
}

void BoardWindow::keyPressEvent(QKeyEvent *event)
{
    if (performKeyEquivalent(*event)) {
        event->accept();
        return;
    }
    QQuickWindow::keyPressEvent(event);
}

void BoardWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && handleLeftMouseDown(event)) {
        event->accept();
        return;
    }
    // Items that take clicks (tiles, the toolbar, the archive) keep their right-clicks.
    if (event->button() == Qt::RightButton && m_backgroundClickItem &&
        itemAt(contentItem(), event->scenePosition()) == m_backgroundClickItem) {
        event->accept();
        emit contextMenuRequested(event->scenePosition());
        return;
    }
    QQuickWindow::mousePressEvent(event);
}

bool BoardWindow::handleLeftMouseDown(QMouseEvent *event)
{
    if (activationClickPending) {
        m_shell.activate(this);
        if (QWindow *settings = m_shell.findSettingsWindow(); settings && settings->isVisible())
            m_shell.bringSettingsForward(settings, this);
        return true;
    }
    if (!m_shell.isActive() || isActive() || m_shell.hasModalWindow())
        return false;
    // Another window of the application is key: a click on the empty board still counts as a
    // background click instead of merely bringing the board forward.
    // With nobody listening the click is an ordinary one that brings the board forward.
    if (!m_backgroundClickItem || !isSignalConnected(QMetaMethod::fromSignal(&BoardWindow::backgroundClicked)))
        return false;
    const QPointF point = event->scenePosition();
    if (itemAt(contentItem(), point) != m_backgroundClickItem)
        return false;
    emit backgroundClicked(point);
    return true;
}

QQuickItem *BoardWindow::itemAt(QQuickItem *item, QPointF scenePoint) const
{
    if (!item || !item->isVisible() || !item->isEnabled())
        return nullptr;
    const QPointF local = item->mapFromScene(scenePoint);
    const bool inside = item->contains(local);
    if (!inside && item->clip())
        return nullptr;
    // Topmost child first.
    auto children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (QQuickItem *hit = itemAt(*it, scenePoint))
            return hit;
    }
    if (inside && (item->acceptedMouseButtons() & Qt::LeftButton))
        return item;
    return nullptr;
}

} // namespace tesserine
