// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QLoggingCategory>

namespace tesserine {

// Settings window: its views failing to load, its placement, and the login item's writes.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

} // namespace tesserine
