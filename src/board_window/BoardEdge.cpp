// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board_window/BoardEdge.h"

#include <algorithm>

namespace tesserine {

// The strips include their inner border and have no outer limit, so a point outside the view, such
// as x = -5, still counts as near the left edge. Callers that care must test the bounds first, as
// cursorShapeAt does.
std::optional<BoardEdge> edgeAt(QSizeF bounds, QPointF point)
{
    const double w = bounds.width();
    const double h = bounds.height();
    const bool nearLeft = point.x() <= boardEdgeStrip;
    const bool nearRight = point.x() >= w - boardEdgeStrip;
    const bool nearTop = point.y() <= boardEdgeStrip;
    const bool nearBottom = point.y() >= h - boardEdgeStrip;

    if (nearTop && (nearLeft || nearRight))
        return nearLeft ? BoardEdge::topLeft : BoardEdge::topRight;
    if (nearBottom) {
        if (nearLeft)
            return BoardEdge::bottomLeft;
        if (nearRight)
            return BoardEdge::bottomRight;
        return BoardEdge::bottom;
    }
    if (nearTop)
        return BoardEdge::top;
    if (nearLeft)
        return BoardEdge::left;
    if (nearRight)
        return BoardEdge::right;
    return std::nullopt;
}

QRectF resizedFrame(BoardEdge edge, const QRectF &startFrame, double dx, double dy)
{
    double x = startFrame.x();
    double y = startFrame.y();
    double width = startFrame.width();
    double height = startFrame.height();

    switch (edge) {
    case BoardEdge::left:
    case BoardEdge::bottomLeft:
    case BoardEdge::topLeft:
        // The width is limited first and x then follows from the fixed right edge. With x 100,
        // width 500 and dx 200, the width becomes 420 instead of 300 and x becomes 180, so the
        // right edge stays at 600. Adding dx to x directly would push the window along once the
        // minimum is reached.
        width = std::max(boardMinimumWidth, startFrame.width() - dx);
        x = startFrame.x() + startFrame.width() - width;
        break;
    case BoardEdge::right:
    case BoardEdge::bottomRight:
    case BoardEdge::topRight:
        width = std::max(boardMinimumWidth, startFrame.width() + dx);
        break;
    case BoardEdge::bottom:
    case BoardEdge::top:
        break;
    }

    // The vertical part is decided apart from the horizontal one, so a corner takes a branch in
    // both switches.
    switch (edge) {
    case BoardEdge::bottom:
    case BoardEdge::bottomLeft:
    case BoardEdge::bottomRight:
        height = std::max(boardMinimumHeight, startFrame.height() + dy);
        break;
    case BoardEdge::top:
    case BoardEdge::topLeft:
    case BoardEdge::topRight:
        // Dragging up has a negative dy and makes the frame taller: y 50, height 400 and dy -30
        // give height 430 and y 20, with the bottom still at 450.
        height = std::max(boardMinimumHeight, startFrame.height() - dy);
        y = startFrame.y() + startFrame.height() - height;
        break;
    case BoardEdge::left:
    case BoardEdge::right:
        break;
    }
    return QRectF(x, y, width, height);
}

Qt::CursorShape cursorShapeFor(BoardEdge edge)
{
    switch (edge) {
    case BoardEdge::left:
    case BoardEdge::right:
        return Qt::SizeHorCursor;
    case BoardEdge::bottom:
    case BoardEdge::top:
        return Qt::SizeVerCursor;
    // Opposite corners share a diagonal: this one runs from top left to bottom right, the next
    // from top right to bottom left.
    case BoardEdge::topLeft:
    case BoardEdge::bottomRight:
        return Qt::SizeFDiagCursor;
    case BoardEdge::topRight:
    case BoardEdge::bottomLeft:
        return Qt::SizeBDiagCursor;
    }
    return Qt::ArrowCursor;
}

std::optional<Qt::CursorShape> cursorShapeAt(QSizeF bounds, QPointF point)
{
    // At 24 or less in either direction the two opposite strips meet or overlap, leaving no plain
    // area between them.
    if (bounds.width() <= 2 * boardEdgeStrip || bounds.height() <= 2 * boardEdgeStrip)
        return std::nullopt;
    if (point.x() < 0 || point.y() < 0 || point.x() > bounds.width() || point.y() > bounds.height())
        return std::nullopt;
    if (const auto edge = edgeAt(bounds, point))
        return cursorShapeFor(*edge);
    return std::nullopt;
}

} // namespace tesserine
