// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/TilePointerView.h"

#include "platform/ProcessState.h"
#include "tile/SwatchPickerRecord.h"
#include "tile/TileLogging.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace tesserine {

namespace {

// Scroll bars fade out when idle; one that is all but transparent is not there for the user.
bool isShownScrollBar(const QQuickItem *item)
{
    if (!item->inherits("QQuickScrollBar"))
        return false;
    double alpha = item->opacity();
    if (const auto *handle = item->property("contentItem").value<QQuickItem *>())
        alpha *= handle->opacity();
    return alpha > 0.01;
}

} // namespace

TilePointerView::TilePointerView(QQuickItem *parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton | Qt::MiddleButton);
    setAcceptHoverEvents(true);
    setCursor(Qt::ArrowCursor);
}

TilePointerView::~TilePointerView()
{
    releaseResizeCursor();
}

std::optional<TileEdge> TilePointerView::edgeAt(QPointF point) const
{
    return tileEdgeAt(size(), point);
}

bool TilePointerView::acceptsFirstMouse()
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive && !activationClickPending;
}

void TilePointerView::mousePressEvent(QMouseEvent *event)
{
    // One press at a time: a second button held meanwhile is not a gesture of its own.
    if (m_button != Qt::NoButton) {
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton) {
        event->ignore();
        return;
    }
    m_dismissClick = false;
    if (!acceptsFirstMouse() || !openSwatchPickers().isEmpty() || swatchPickerJustClosed()) {
        // The press only activates the application or closes a colour popover.
        qCDebug(lcTile) << "tile press swallowed:"
                        << (acceptsFirstMouse() ? "a colour popover closes" : "the click activates the application");
        m_button = event->button();
        m_dismissClick = true;
        event->accept();
        return;
    }
    const std::optional<TileEdge> edge = edgeAt(event->position());
    if (!edge && scrollBarUnderPointer(event->scenePosition())) {
        // Declined, so the scroll bar below takes the press and the drag that follows.
        event->ignore();
        return;
    }
    m_button = event->button();
    m_start = event->scenePosition();
    m_lastTranslation = QPointF();
    m_dragged = false;
    m_resizeEdge = edge;
    event->accept();
    emit mouseDown();
    if (edge)
        holdResizeCursor(*edge);
}

void TilePointerView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (m_button == Qt::NoButton || m_dismissClick)
        return;
    const QPointF translation = event->scenePosition() - m_start;
    m_lastTranslation = translation;
    const bool beyond = std::hypot(translation.x(), translation.y()) > tileDragThreshold;
    if (!m_resizeEdge) {
        if (beyond && !m_dragged) {
            m_dragged = true;
            emit dragBegan();
        }
        if (m_dragged)
            emit dragChanged(translation.x(), translation.y());
        return;
    }
    const TileEdge edge = *m_resizeEdge;
    if (beyond && !m_dragged) {
        m_dragged = true;
        emit resizeBegan();
    }
    if (m_dragged)
        emit resizeChanged(edge, translation.x(), translation.y());
}

void TilePointerView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_button == Qt::NoButton || event->button() != m_button)
        return;
    m_button = Qt::NoButton;
    if (m_dismissClick) {
        m_dismissClick = false;
        return;
    }
    const QPointF translation = event->scenePosition() - m_start;
    if (!m_resizeEdge) {
        if (m_dragged)
            emit dragEnded(translation.x(), translation.y());
        else
            clickAt(*event);
        return;
    }
    const TileEdge edge = *m_resizeEdge;
    // A press on an edge released where it went down is a click, not a resize by nothing.
    if (m_dragged)
        emit resizeEnded(edge, translation.x(), translation.y());
    else
        clickAt(*event);
    endPress();
}

void TilePointerView::mouseUngrabEvent()
{
    // The grab went elsewhere mid-gesture (a window popped up): the gesture ends where it got to,
    // so the board is not left believing a drag is still running.
    if (m_button == Qt::NoButton)
        return;
    m_button = Qt::NoButton;
    const bool dismissed = std::exchange(m_dismissClick, false);
    if (!dismissed && m_dragged) {
        if (m_resizeEdge)
            emit resizeEnded(*m_resizeEdge, m_lastTranslation.x(), m_lastTranslation.y());
        else
            emit dragEnded(m_lastTranslation.x(), m_lastTranslation.y());
    }
    endPress();
}

void TilePointerView::endPress()
{
    m_resizeEdge.reset();
    releaseResizeCursor();
    setCursor(Qt::ArrowCursor);
}

void TilePointerView::clickAt(const QMouseEvent &event)
{
    if (event.button() == Qt::MiddleButton || event.modifiers().testFlag(Qt::AltModifier))
        emit optionClick();
    else
        emit click(event.position().x(), event.position().y());
}

void TilePointerView::wheelEvent(QWheelEvent *event)
{
    // While a tile is resized, and after it has been dragged until the next press, the wheel
    // does nothing; otherwise it scrolls whatever lies below.
    if (m_resizeEdge || m_dragged) {
        event->accept();
        return;
    }
    event->ignore();
}

void TilePointerView::hoverEnterEvent(QHoverEvent *event)
{
    updateHoverCursor(event->position());
    event->ignore();
}

void TilePointerView::hoverMoveEvent(QHoverEvent *event)
{
    updateHoverCursor(event->position());
    event->ignore();
}

void TilePointerView::updateHoverCursor(QPointF point)
{
    if (m_button != Qt::NoButton)
        return;
    const std::optional<ResizeCursorPosition> position = resizeCursorPositionAt(size(), point);
    setCursor(position ? resizeCursorShape(*position) : Qt::ArrowCursor);
}

void TilePointerView::holdResizeCursor(TileEdge edge)
{
    const QCursor cursor(resizeCursorShape(resizeCursorPosition(edge)));
    // The resize cursor stays while the pointer runs ahead of a card held at its size limit.
    if (m_holdsCursor)
        QGuiApplication::changeOverrideCursor(cursor);
    else
        QGuiApplication::setOverrideCursor(cursor);
    m_holdsCursor = true;
}

void TilePointerView::releaseResizeCursor()
{
    if (!std::exchange(m_holdsCursor, false))
        return;
    if (QGuiApplication::instance())
        QGuiApplication::restoreOverrideCursor();
}

QQuickItem *TilePointerView::scrollBarUnderPointer(QPointF scenePoint) const
{
    const std::function<QQuickItem *(QQuickItem *)> search = [&](QQuickItem *item) -> QQuickItem * {
        if (item == this || !item->isVisible())
            return nullptr;
        if (!item->contains(item->mapFromScene(scenePoint)))
            return nullptr;
        QList<QQuickItem *> children = item->childItems();
        std::stable_sort(children.begin(), children.end(),
                         [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            if (QQuickItem *found = search(*it))
                return found;
        }
        return isShownScrollBar(item) ? item : nullptr;
    };
    for (QQuickItem *ancestor = parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (QQuickItem *found = search(ancestor))
            return found;
    }
    return nullptr;
}

} // namespace tesserine
