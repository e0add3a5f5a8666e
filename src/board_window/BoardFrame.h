// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QRect>
#include <QString>
#include <optional>

namespace tesserine {

class UserDefaults;

// The saved board frame is kept as "{{x, y}, {width, height}}" in screen coordinates.
QString rectToString(const QRect &rect);
// None unless text holds four numbers in that form.
std::optional<QRect> rectFromString(const QString &text);

// The frame stored under key, if it parses and is at least the board's minimum size.
std::optional<QRect> savedBoardFrame(const UserDefaults &defaults, const QString &key);

// Where showing the board puts the window: the saved frame if there is one, else the whole visible
// area, limited to the visible area's size (never below the minimum size) and pulled inside it.
QRect showFrame(const std::optional<QRect> &saved, const QRect &visible);
// The current frame kept inside a (possibly changed) visible area.
QRect refitFrame(const QRect &current, const QRect &visible);

} // namespace tesserine
