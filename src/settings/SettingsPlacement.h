// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace tesserine {

// Where the settings window goes and how tall it is. Frames are window-manager frames (title bar
// and borders included) in Qt's screen coordinates, y growing downward; "visible" is a screen's
// available geometry.
namespace SettingsPlacement {

// Distance kept from the edges of the visible area when the window is placed.
inline constexpr int screenMargin = 8;
// Room left above and below a window whose content is taller than the screen.
inline constexpr int heightReserve = 24;
// The smallest content height the window can be given.
inline constexpr int minimumContentHeight = 80;

// origin moved into visible, margin away from its edges. The right and top edges win over the left
// and bottom ones, so a frame larger than visible lies against the top-right margin.
QPoint clampedOrigin(QRect frame, QRect visible, int margin);

// The origin that puts a frame of size on the centre of reference, clamped into visible with the
// screen margin when there is a visible area. None when reference is 1 point or less either way: the
// window is then only centred on its screen.
std::optional<QPoint> placedOverBoard(QSize size, QRect reference, std::optional<QRect> visible);

// The frame that fits content of contentHeight inside the window manager's margins, keeping the top
// edge and the width. None when that changes the height by 1 point or less. Within visible, the
// height is at most the visible height less heightReserve and the frame is moved inside it.
std::optional<QRect> fittedFrame(QRect frame, QMargins margins, int contentHeight, std::optional<QRect> visible);

} // namespace SettingsPlacement

} // namespace tesserine
