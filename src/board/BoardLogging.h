// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QLoggingCategory>

namespace tesserine {

// Board document and data files: failed saves, set-aside documents, dropped tiles.
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
// Capture and copy back: copies refused or dropped, and why.
Q_DECLARE_LOGGING_CATEGORY(lcCapture)
// Board model and its operations.
Q_DECLARE_LOGGING_CATEGORY(lcModel)

} // namespace tesserine
