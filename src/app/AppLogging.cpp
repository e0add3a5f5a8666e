// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/AppLogging.h"

namespace tesserine {

Q_LOGGING_CATEGORY(lcApp, "tesserine.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLaunch, "tesserine.launch", QtWarningMsg)

} // namespace tesserine
