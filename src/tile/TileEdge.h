// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QPointF>
#include <QSizeF>
#include <Qt>
#include <QtCore/qobjectdefs.h>
#include <optional>

// The resize edges of a tile card and the rules of a resize by one of them, over plain values.
// Points are in the card's own coordinates: origin at its top-left corner, y growing downward.
namespace tesserine {

namespace TileEdgeNamespace {
Q_NAMESPACE
// No edge is the absence of a value.
enum class TileEdge { left, right, top, bottom, topLeft, topRight, bottomLeft, bottomRight };
Q_ENUM_NS(TileEdge)
} // namespace TileEdgeNamespace
using TileEdgeNamespace::TileEdge;

// Width of the resize bands along the card's sides, whatever its size.
inline constexpr double tileEdgeBand = 10.0;
// A press becomes a drag or a resize once the pointer is strictly farther than this from where
// it went down.
inline constexpr double tileDragThreshold = 4.0;
// Resize cursors need a card wider and taller than this; smaller cards still resize by the bands.
inline constexpr double tileCursorMinimumSide = 20.0;

// Which sides a resize cursor points at, as the bits top 1, left 2, bottom 4, right 8.
enum class ResizeCursorPosition {
    top = 1,
    left = 2,
    topLeft = 3,
    bottom = 4,
    bottomLeft = 6,
    right = 8,
    topRight = 9,
    bottomRight = 12,
};

// How far the centre moves vertically, per point of height gained, in an aspect-kept resize:
// dragging the top keeps the bottom in place, every other edge keeps the top.
double verticalShiftFactor(TileEdge edge);
ResizeCursorPosition resizeCursorPosition(TileEdge edge);
Qt::CursorShape resizeCursorShape(ResizeCursorPosition position);

// The edge under a point of a card of the given size; corners win over sides.
std::optional<TileEdge> tileEdgeAt(QSizeF bounds, QPointF point);
// The resize cursor over a point: only on cards wider and taller than tileCursorMinimumSide.
std::optional<ResizeCursorPosition> resizeCursorPositionAt(QSizeF bounds, QPointF point);

// A tile's size during or after a resize, and the shift of its centre that keeps the edge
// opposite the dragged one in place (y downward).
struct ResizedTile {
    double width = 0;
    double height = 0;
    double shiftX = 0;
    double shiftY = 0;
    bool operator==(const ResizedTile &) const = default;
};

// Dragging edge by (dx, dy) from a card of size start. Sides are clamped to the tile limits;
// an image (with a usable start size) keeps its aspect ratio.
ResizedTile resizeGeometry(bool isImage, TileEdge edge, QSizeF start, double dx, double dy);
// The aspect-kept resize: the dragged edge proposes a width, the width limits win over the
// height limits, and the height follows the width.
ResizedTile aspectResizeGeometry(TileEdge edge, QSizeF start, double dx, double dy);

} // namespace tesserine
