// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QIcon>
#include <QString>

namespace tesserine {

// A symbol of the icon font as an icon that, like a template image, is drawn in the palette's
// text colour for its mode (greyed when disabled, highlighted text when selected), so it follows
// the light or dark palette. A null icon when the symbol is unknown or the icon font is missing.
QIcon symbolIcon(const QString &symbolName);

// The symbol an icon made by symbolIcon draws (its icon name); empty for an icon without one.
QString symbolNameOf(const QIcon &icon);

} // namespace tesserine
