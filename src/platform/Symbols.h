// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QFont>
#include <QString>

namespace tesserine {

// Symbol names stay the identifiers in code ("trash", "pin.fill"); each resolves to a glyph of the
// Material Icons font that Debian ships (fonts-material-design-icons-iconfont).
QString symbolGlyph(const QString &symbolName);
bool hasSymbol(const QString &symbolName);
// The icon font's family, loaded on first use; empty when the font is not installed.
QString symbolFontFamily();
// The icon font at the given pixel size (weight is part of the glyph, not the font).
QFont symbolFont(int pixelSize);

} // namespace tesserine
