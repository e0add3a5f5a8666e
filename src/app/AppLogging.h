// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QLoggingCategory>

namespace tesserine {

// Application lifecycle: single instance, install location, tray.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
// Start-up steps on the monotonic clock (info level).
Q_DECLARE_LOGGING_CATEGORY(lcLaunch)

} // namespace tesserine
