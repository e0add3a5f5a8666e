// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board_window/BoardEdge.h"

#include <QQuickItem>
#include <QRect>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tesserine {

class MainScheduler;

// The item filling the board window. Its 12-point edge strips and corners are the only way to
// resize the borderless window; a plain click that reaches it is a click on the empty board.
// Items above it (the board view) take the clicks they want first.
class BoardRootView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The board window controller makes the root view.")
    Q_PROPERTY(bool resizing READ isResizing NOTIFY resizingChanged)

public:
    explicit BoardRootView(QQuickItem *parent = nullptr);

    // The main queue on which a plain click is reported (so the press finishes first).
    void setScheduler(MainScheduler *scheduler) { m_scheduler = scheduler; }

    std::optional<BoardEdge> resizeEdge() const { return m_resizeEdge; }
    bool isResizing() const { return m_resizeEdge.has_value(); }

signals:
    void resizingChanged();
    // A click on the empty board, in top-left-origin coordinates of the view.
    void backgroundClicked(QPointF point);
    // The window's new size, at every step of a resize and once more at its end.
    void frameChanged(double width, double height);
    // A resize through the edges is over: the frame is final.
    void resizeEnded();

protected:
    // The edge strips lie above the board's content: a press there starts a resize even when the
    // toolbar or the background catcher is under the pointer. A tile there keeps the press.
    bool childMouseEventFilter(QQuickItem *item, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;

private:
    void setResizeEdge(std::optional<BoardEdge> edge);
    void updateHoverCursor(QPointF point);

    MainScheduler *m_scheduler = nullptr;
    std::optional<BoardEdge> m_resizeEdge;
    QPointF m_resizeStartMouse;
    QRect m_resizeStartFrame;
};

} // namespace tesserine
