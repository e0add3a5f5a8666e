// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QLoggingCategory>

namespace tesserine {

// Auxiliary windows: the About and licence windows and their texts.
Q_DECLARE_LOGGING_CATEGORY(lcAuxWindows)

} // namespace tesserine
