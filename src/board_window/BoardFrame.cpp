// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board_window/BoardFrame.h"

#include "board_window/BoardEdge.h"
#include "platform/UserDefaults.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace tesserine {

namespace {

// Size first limited from below by the minimum, then from above by the visible area, so a small
// screen wins over the minimum; then the origin is pulled inside the visible area.
QRect fitInto(QRect frame, const QRect &visible)
{
    const int minWidth = static_cast<int>(boardMinimumWidth);
    const int minHeight = static_cast<int>(boardMinimumHeight);
    // On a visible area 400 wide, a frame of 300 is first raised to 420 and then cut to 400.
    const int width = std::min(visible.width(), std::max(minWidth, frame.width()));
    const int height = std::min(visible.height(), std::max(minHeight, frame.height()));
    // Added up by hand because QRect::right() and bottom() give the last pixel inside, one less
    // than this.
    const int visibleMaxX = visible.x() + visible.width();
    const int visibleMaxY = visible.y() + visible.height();
    // The size already fits the visible area, so pulling back from the far side can't push the
    // origin past the near one. In an area from 0 to 1000, a frame 500 wide at x 800 moves to x
    // 500.
    const int x = std::min(visibleMaxX - width, std::max(frame.x(), visible.x()));
    const int y = std::min(visibleMaxY - height, std::max(frame.y(), visible.y()));
    return QRect(x, y, width, height);
}

QString number(int value)
{
    return QString::number(value);
}

} // namespace

QString rectToString(const QRect &rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

std::optional<QRect> rectFromString(const QString &text)
{
    // Compiled once and kept for later calls. The pattern spans the whole text and accepts spaces,
    // signs, decimals and exponents, so it reads more than rectToString writes.
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*\{\s*\{\s*([-+]?[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\s*,\s*([-+]?[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\s*\}\s*,)"
        R"(\s*\{\s*([-+]?[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\s*,\s*([-+]?[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\s*\}\s*\}\s*$)"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        const double v = match.captured(i + 1).toDouble();
        // Anything beyond a screen's reach is damage, not a frame.
        if (!std::isfinite(v) || std::abs(v) > 1.0e6)
            return std::nullopt;
        // Fractions go to the nearest integer, 10.6 to 11. The range test above keeps the value
        // well within an int.
        values[i] = static_cast<int>(std::lround(v));
    }
    return QRect(values[0], values[1], values[2], values[3]);
}

std::optional<QRect> savedBoardFrame(const UserDefaults &defaults, const QString &key)
{
    const auto text = defaults.stringValue(key);
    if (!text)
        return std::nullopt;
    const auto rect = rectFromString(*text);
    // The parser accepts zero and negative sizes; this comparison is what turns them down.
    if (!rect || rect->width() < boardMinimumWidth || rect->height() < boardMinimumHeight)
        return std::nullopt;
    return rect;
}

QRect showFrame(const std::optional<QRect> &saved, const QRect &visible)
{
    // Without a saved frame the visible area is fitted into itself and comes back unchanged, even
    // when it is smaller than the minimum size.
    return fitInto(saved.value_or(visible), visible);
}

QRect refitFrame(const QRect &current, const QRect &visible)
{
    return fitInto(current, visible);
}

} // namespace tesserine
