// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/TileEdge.h"

#include "board/geometry/BoardGeometry.h"

#include <QRectF>
#include <algorithm>
#include <array>

namespace tesserine {

namespace {

// A corner edge answers true here and in the matching top or bottom test, so one drag of topLeft
// moves two sides. Left and right exclude each other, which lets resizeGeometry use else-if on
// each axis.
bool movesLeftSide(TileEdge edge)
{
    return edge == TileEdge::left || edge == TileEdge::topLeft || edge == TileEdge::bottomLeft;
}

bool movesRightSide(TileEdge edge)
{
    return edge == TileEdge::right || edge == TileEdge::topRight || edge == TileEdge::bottomRight;
}

bool movesTopSide(TileEdge edge)
{
    return edge == TileEdge::top || edge == TileEdge::topLeft || edge == TileEdge::topRight;
}

bool movesBottomSide(TileEdge edge)
{
    return edge == TileEdge::bottom || edge == TileEdge::bottomLeft || edge == TileEdge::bottomRight;
}

// The upper limit is applied last, so it would win if the two limits ever crossed.
double clampWidth(double width)
{
    return std::min(std::max(width, minTileWidth), maxTileWidth);
}

double clampHeight(double height)
{
    return std::min(std::max(height, minTileHeight), maxTileHeight);
}

// Half-open, so a point on the line between two rectangles belongs to one of them only.
bool inside(double x, double y, double width, double height, QPointF point)
{
    return point.x() >= x && point.x() < x + width && point.y() >= y && point.y() < y + height;
}

} // namespace

// The two top corners count as the top. A plain left or right edge gives 0.5: an image that gains
// 40 in height through its right edge has its centre moved 20 down, and its top stays put.
double verticalShiftFactor(TileEdge edge)
{
    return movesTopSide(edge) ? -0.5 : 0.5;
}

ResizeCursorPosition resizeCursorPosition(TileEdge edge)
{
    // Each enumerator returns from inside the switch, so the return after it serves values outside
    // the enumeration. A new edge needs its own case here.
    switch (edge) {
    case TileEdge::left:
        return ResizeCursorPosition::left;
    case TileEdge::right:
        return ResizeCursorPosition::right;
    case TileEdge::top:
        return ResizeCursorPosition::top;
    case TileEdge::bottom:
        return ResizeCursorPosition::bottom;
    case TileEdge::topLeft:
        return ResizeCursorPosition::topLeft;
    case TileEdge::topRight:
        return ResizeCursorPosition::topRight;
    case TileEdge::bottomLeft:
        return ResizeCursorPosition::bottomLeft;
    case TileEdge::bottomRight:
        return ResizeCursorPosition::bottomRight;
    }
    return ResizeCursorPosition::right;
}

Qt::CursorShape resizeCursorShape(ResizeCursorPosition position)
{
    // Opposite sides share one double-headed shape. SizeFDiag runs from top left to bottom right,
    // SizeBDiag from top right to bottom left.
    switch (position) {
    case ResizeCursorPosition::left:
    case ResizeCursorPosition::right:
        return Qt::SizeHorCursor;
    case ResizeCursorPosition::top:
    case ResizeCursorPosition::bottom:
        return Qt::SizeVerCursor;
    case ResizeCursorPosition::topLeft:
    case ResizeCursorPosition::bottomRight:
        return Qt::SizeFDiagCursor;
    case ResizeCursorPosition::topRight:
    case ResizeCursorPosition::bottomLeft:
        return Qt::SizeBDiagCursor;
    }
    return Qt::ArrowCursor;
}

// The bands include their inner border, and the point is not checked against the bounds, so a
// point beyond a side counts as near it. On a 100 by 60 card, (10, 30) is left, (90, 30) is right
// and (50, 30) is no edge.
std::optional<TileEdge> tileEdgeAt(QSizeF bounds, QPointF point)
{
    const double w = bounds.width();
    const double h = bounds.height();
    const double x = point.x();
    const double y = point.y();
    const bool nearLeft = x <= tileEdgeBand;
    const bool nearRight = x >= w - tileEdgeBand;
    const bool nearTop = y <= tileEdgeBand;
    const bool nearBottom = y >= h - tileEdgeBand;

    // On a card narrower than two bands both side tests can hold, and left wins: at width 15, x =
    // 8 is within 10 of the left and past 5 for the right.
    if (nearTop && (nearLeft || nearRight))
        return nearLeft ? TileEdge::topLeft : TileEdge::topRight;
    if (nearBottom) {
        // On a card lower than two bands a point can be in both the top and the bottom band:
        // away from the sides it counts as the top.
        if (nearLeft || nearRight || nearTop) {
            if (nearLeft)
                return TileEdge::bottomLeft;
            if (nearRight)
                return TileEdge::bottomRight;
            return TileEdge::top;
        }
        return TileEdge::bottom;
    }
    if (nearTop)
        return TileEdge::top;
    if (nearLeft)
        return TileEdge::left;
    if (nearRight)
        return TileEdge::right;
    return std::nullopt;
}

// The areas are half-open, unlike the bands of tileEdgeAt: on a 100 by 60 card the point (10, 30)
// is still the left edge there but has no resize cursor here.
std::optional<ResizeCursorPosition> resizeCursorPositionAt(QSizeF bounds, QPointF point)
{
    const double w = bounds.width();
    const double h = bounds.height();
    // Written as a negation so that a size that is not a number also ends here. Past this test the
    // side areas, shortened by a band at both ends, keep a positive length.
    if (!(w > tileCursorMinimumSide && h > tileCursorMinimumSide))
        return std::nullopt;
    const double band = tileEdgeBand;
    struct Area {
        ResizeCursorPosition position;
        double x, y, width, height;
    };
    // The areas form a frame without overlaps, so their order does not decide the result. At width
    // 100 the top area spans x from 10 to 90 and the corners take the rest.
    const std::array<Area, 8> areas{{
        {ResizeCursorPosition::top, band, 0, w - 2 * band, band},
        {ResizeCursorPosition::bottom, band, h - band, w - 2 * band, band},
        {ResizeCursorPosition::left, 0, band, band, h - 2 * band},
        {ResizeCursorPosition::right, w - band, band, band, h - 2 * band},
        {ResizeCursorPosition::topLeft, 0, 0, band, band},
        {ResizeCursorPosition::topRight, w - band, 0, band, band},
        {ResizeCursorPosition::bottomLeft, 0, h - band, band, band},
        {ResizeCursorPosition::bottomRight, w - band, h - band, band, band},
    }};
    for (const Area &area : areas) {
        if (inside(area.x, area.y, area.width, area.height, point))
            return area.position;
    }
    return std::nullopt;
}

// An image whose start width or height is 1 or less is resized freely like other tiles, which
// keeps a zero height out of the ratio's division.
ResizedTile resizeGeometry(bool isImage, TileEdge edge, QSizeF start, double dx, double dy)
{
    const double w0 = start.width();
    const double h0 = start.height();
    if (isImage && w0 > 1 && h0 > 1)
        return aspectResizeGeometry(edge, start, dx, dy);

    // An axis the edge does not move keeps its start size and a zero shift.
    ResizedTile result{w0, h0, 0, 0};
    if (movesLeftSide(edge)) {
        // Dragging the left side outward gives a negative dx, hence the subtraction. From 200 with
        // dx = -30 the width is 230, limits permitting, and the centre moves by -15. The shift
        // comes from the clamped width, so the card stops moving once it reaches a limit.
        result.width = clampWidth(w0 - dx);
        result.shiftX = (result.width - w0) * -0.5;
    } else if (movesRightSide(edge)) {
        result.width = clampWidth(w0 + dx);
        result.shiftX = (result.width - w0) * 0.5;
    }
    if (movesTopSide(edge)) {
        result.height = clampHeight(h0 - dy);
        result.shiftY = (result.height - h0) * -0.5;
    } else if (movesBottomSide(edge)) {
        result.height = clampHeight(h0 + dy);
        result.shiftY = (result.height - h0) * 0.5;
    }
    return result;
}

// The start height must not be zero, since the ratio divides by it; resizeGeometry checks this
// before it calls.
ResizedTile aspectResizeGeometry(TileEdge edge, QSizeF start, double dx, double dy)
{
    const double w0 = start.width();
    const double h0 = start.height();
    const double ratio = w0 / h0;

    // The sides are tested first, so a corner follows dx alone and dy has no effect on it. For top
    // and bottom the new height is turned into a width: 200 by 100 dragged up by 10 gives 110 * 2
    // = 220.
    double candidate = w0;
    if (movesLeftSide(edge))
        candidate = w0 - dx;
    else if (movesRightSide(edge))
        candidate = w0 + dx;
    else if (edge == TileEdge::top)
        candidate = (h0 - dy) * ratio;
    else
        candidate = (h0 + dy) * ratio;

    candidate = clampWidth(candidate);
    // The height limits are applied as widths, because the width is the one value carried through.
    // With a ratio of 2, a minimum height of 50 would demand a width of 100.
    if (candidate / ratio < minTileHeight)
        candidate = minTileHeight * ratio;
    else if (candidate / ratio > maxTileHeight)
        candidate = maxTileHeight * ratio;
    // The width limits win over the height limits.
    candidate = clampWidth(candidate);

    // The height is derived from the final width, so the ratio holds even where the last clamp
    // pushes the height past its own limits.
    ResizedTile result{candidate, candidate / ratio, 0, 0};
    // For a plain top or bottom edge shiftX stays zero, so the width grows equally to both sides
    // of the centre.
    if (movesLeftSide(edge))
        result.shiftX = (result.width - w0) * -0.5;
    else if (movesRightSide(edge))
        result.shiftX = (result.width - w0) * 0.5;
    result.shiftY = (result.height - h0) * verticalShiftFactor(edge);
    return result;
}

} // namespace tesserine
