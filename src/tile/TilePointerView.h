// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "tile/TileEdge.h"

#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tesserine {

// The transparent item over a tile's whole card that turns the card's mouse input into a press,
// a drag, a resize by one of eight edges, a click or an Alt-click (a middle click counts as an
// Alt-click: window managers take Alt+click for themselves). Wheel events and presses on a
// visible scroll bar go on to the content below. It swallows the press that only activates the
// application or only closes a colour popover, and shows resize cursors along the edges.
//
// Translations are in scene coordinates (the card moves under a drag), y downward.
class TilePointerView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit TilePointerView(QQuickItem *parent = nullptr);
    ~TilePointerView() override;

    // The resize edge under a point of the item.
    std::optional<TileEdge> edgeAt(QPointF point) const;
    // A press is taken only while the application is active and its activating click is over.
    static bool acceptsFirstMouse();

    bool isDragged() const { return m_dragged; }
    std::optional<TileEdge> resizeEdge() const { return m_resizeEdge; }

signals:
    void mouseDown();
    void dragBegan();
    // Where the press was, in the item (y from the top).
    void click(double x, double y);
    void optionClick();
    void dragChanged(double dx, double dy);
    void dragEnded(double dx, double dy);
    void resizeBegan();
    void resizeChanged(tesserine::TileEdge edge, double dx, double dy);
    void resizeEnded(tesserine::TileEdge edge, double dx, double dy);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void wheelEvent(QWheelEvent *event) override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;

private:
    // A visible scroll bar of the content under a scene point, front-most and deepest first.
    QQuickItem *scrollBarUnderPointer(QPointF scenePoint) const;
    void updateHoverCursor(QPointF point);
    void holdResizeCursor(TileEdge edge);
    void releaseResizeCursor();
    void clickAt(const QMouseEvent &event);
    void endPress();

    // The button of the press in progress; none between presses.
    Qt::MouseButton m_button = Qt::NoButton;
    QPointF m_start;
    QPointF m_lastTranslation;
    bool m_dragged = false;
    bool m_dismissClick = false;
    std::optional<TileEdge> m_resizeEdge;
    bool m_holdsCursor = false;
};

} // namespace tesserine
