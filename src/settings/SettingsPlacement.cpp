// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "settings/SettingsPlacement.h"

#include <algorithm>
#include <cstdlib>

namespace tesserine::SettingsPlacement {

namespace {

// QRect's right() and bottom() are the last pixel inside; these are the edges after it.
int rightEdge(QRect rect)
{
    return rect.x() + rect.width();
}

int bottomEdge(QRect rect)
{
    return rect.y() + rect.height();
}

} // namespace

QPoint clampedOrigin(QRect frame, QRect visible, int margin)
{
    int x = frame.x();
    int y = frame.y();
    x = std::max(x, visible.x() + margin);
    x = std::min(x, rightEdge(visible) - frame.width() - margin);
    y = std::min(y, bottomEdge(visible) - frame.height() - margin);
    y = std::max(y, visible.y() + margin);
    return QPoint(x, y);
}

std::optional<QPoint> placedOverBoard(QSize size, QRect reference, std::optional<QRect> visible)
{
    if (reference.width() <= 1 || reference.height() <= 1)
        return std::nullopt;
    // Rounded like the reference's own centre, so an odd difference leans the same way every time.
    const QPoint origin(reference.x() + (reference.width() - size.width()) / 2,
                        reference.y() + (reference.height() - size.height()) / 2);
    if (!visible)
        return origin;
    return clampedOrigin(QRect(origin, size), *visible, screenMargin);
}

std::optional<QRect> fittedFrame(QRect frame, QMargins margins, int contentHeight, std::optional<QRect> visible)
{
    const int height = contentHeight + margins.top() + margins.bottom();
    if (std::abs(height - frame.height()) <= 1)
        return std::nullopt;
    QRect fitted(frame.x(), frame.y(), frame.width(), height);
    if (!visible)
        return fitted;
    fitted.setHeight(std::min(height, visible->height() - heightReserve));
    int x = fitted.x();
    int y = fitted.y();
    y = std::min(y, bottomEdge(*visible) - fitted.height());
    y = std::max(y, visible->y());
    x = std::max(x, visible->x());
    x = std::min(x, rightEdge(*visible) - fitted.width());
    fitted.moveTo(x, y);
    return fitted;
}

} // namespace tesserine::SettingsPlacement
