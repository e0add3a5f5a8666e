// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "settings/SettingsLogging.h"

namespace tesserine {

Q_LOGGING_CATEGORY(lcSettings, "tesserine.settings", QtWarningMsg)

} // namespace tesserine
