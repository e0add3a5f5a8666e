// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QString>

namespace tesserine {

// The folder below (e.g. "Tesserine") in an XDG base directory: the variable's value when it is an
// absolute path (a relative or empty value is to be ignored), else homeFallback below the home
// folder (".local/share", ".config", ".cache"). Cleaned, not created.
QString xdgDirectory(const char *variable, const QString &homeFallback, const QString &below);

} // namespace tesserine
