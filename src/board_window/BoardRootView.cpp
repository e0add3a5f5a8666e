// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board_window/BoardRootView.h"

#include "platform/MainScheduler.h"
#include "platform/ProcessState.h"
#include "tile/TilePointerView.h"

#include <QCursor>
#include <QPointer>
#include <QQuickWindow>
#include <cmath>

namespace tesserine {

namespace {

// A press and release closer together than this is a click, not a drag.
constexpr double clickSlop = 3.0;

} // namespace

BoardRootView::BoardRootView(QQuickItem *parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setFiltersChildMouseEvents(true);
}

bool BoardRootView::childMouseEventFilter(QQuickItem *item, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || m_resizeEdge || activationClickPending)
        return QQuickItem::childMouseEventFilter(item, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // A tile lying on the board's edge keeps its own presses: its bands resize the tile.
    if (qobject_cast<TilePointerView *>(item))
        return false;
    const QPointF point = mapFromScene(mouse->scenePosition());
    if (!edgeAt(size(), point))
        return false;
    QMouseEvent local(mouse->type(), point, mouse->scenePosition(), mouse->globalPosition(), mouse->button(),
                      mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
    mousePressEvent(&local);
    grabMouse();
    return true;
}

void BoardRootView::setResizeEdge(std::optional<BoardEdge> edge)
{
    if (edge == m_resizeEdge)
        return;
    m_resizeEdge = edge;
    emit resizingChanged();
}

void BoardRootView::mousePressEvent(QMouseEvent *event)
{
    if (activationClickPending) {
        event->ignore();
        return;
    }
    const QPointF point = event->position();
    const auto edge = edgeAt(size(), point);
    if (edge) {
        if (QQuickWindow *win = window()) {
            m_resizeStartMouse = event->globalPosition();
            m_resizeStartFrame = win->geometry();
            setResizeEdge(edge);
            setCursor(QCursor(cursorShapeFor(*edge)));
        }
        event->accept();
        return;
    }
    event->accept();
    if (!m_scheduler)
        return;
    // Reported on the next turn, after the press has been delivered everywhere.
    QPointer<BoardRootView> self(this);
    m_scheduler->nextTurn([self, point] {
        if (self)
            emit self->backgroundClicked(point);
    });
}

void BoardRootView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_resizeEdge)
        return;
    QQuickWindow *win = window();
    if (!win)
        return;
    const QPointF delta = event->globalPosition() - m_resizeStartMouse;
    const QRect frame = resizedFrame(*m_resizeEdge, QRectF(m_resizeStartFrame), delta.x(), delta.y()).toRect();
    win->setGeometry(frame);
    emit frameChanged(frame.width(), frame.height());
}

void BoardRootView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_resizeEdge)
        return;
    const QPointF delta = event->globalPosition() - m_resizeStartMouse;
    const double distance = std::hypot(delta.x(), delta.y());
    setResizeEdge(std::nullopt);
    QQuickWindow *win = window();
    if (distance > clickSlop) {
        const QSize size = win ? win->geometry().size() : QSize(0, 0);
        emit frameChanged(size.width(), size.height());
        emit resizeEnded();
    } else {
        // A click on an edge strip, not a drag: undo any jitter and treat it as a background click
        // at the pointer's place on the restored board.
        QPointF point = event->position();
        if (win) {
            win->setGeometry(m_resizeStartFrame);
            point = event->globalPosition() - QPointF(m_resizeStartFrame.topLeft());
        }
        emit backgroundClicked(point);
    }
    unsetCursor();
    updateHoverCursor(event->position());
}

void BoardRootView::mouseUngrabEvent()
{
    // A grab lost mid-resize (another window popped up) ends the resize where it got to, and a
    // frame that did change is still reported so it gets saved.
    if (!m_resizeEdge)
        return;
    setResizeEdge(std::nullopt);
    unsetCursor();
    QQuickWindow *win = window();
    if (!win || win->geometry() == m_resizeStartFrame)
        return;
    emit frameChanged(win->geometry().width(), win->geometry().height());
    emit resizeEnded();
}

void BoardRootView::hoverMoveEvent(QHoverEvent *event)
{
    if (!m_resizeEdge)
        updateHoverCursor(event->position());
    QQuickItem::hoverMoveEvent(event);
}

void BoardRootView::hoverLeaveEvent(QHoverEvent *event)
{
    if (!m_resizeEdge)
        unsetCursor();
    QQuickItem::hoverLeaveEvent(event);
}

void BoardRootView::updateHoverCursor(QPointF point)
{
    if (const auto shape = cursorShapeAt(size(), point))
        setCursor(QCursor(*shape));
    else
        unsetCursor();
}

} // namespace tesserine
