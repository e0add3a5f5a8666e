// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <Qt>
#include <optional>

namespace tesserine {

// The eight resize handles of the borderless board window.
enum class BoardEdge { left, right, bottom, top, bottomLeft, bottomRight, topLeft, topRight };

// Width of the resize strips along the window's edges, and the corners' side.
inline constexpr double boardEdgeStrip = 12.0;
// The board window never gets smaller than this.
inline constexpr double boardMinimumWidth = 420.0;
inline constexpr double boardMinimumHeight = 320.0;

// The handle under a point of a view of the given size, in the view's own coordinates (origin at
// the top-left, y downward). Top corners win over the bottom strip and the bottom strip over the
// side strips, which only matters on views narrower or lower than two strips.
std::optional<BoardEdge> edgeAt(QSizeF bounds, QPointF point);

// The window frame after dragging edge by (dx, dy) from startFrame, in screen coordinates (y
// downward). The edge opposite the dragged one stays in place, and the frame never shrinks below
// the minimum size.
QRectF resizedFrame(BoardEdge edge, const QRectF &startFrame, double dx, double dy);

Qt::CursorShape cursorShapeFor(BoardEdge edge);
// The cursor over a point of the view: a resize cursor on the handles, none (the arrow) elsewhere
// and on views too small to carry distinct handles.
std::optional<Qt::CursorShape> cursorShapeAt(QSizeF bounds, QPointF point);

} // namespace tesserine
