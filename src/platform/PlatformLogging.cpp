// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/PlatformLogging.h"

namespace tesserine {

Q_LOGGING_CATEGORY(lcUserDefaults, "tesserine.defaults", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRichText, "tesserine.richtext", QtWarningMsg)

} // namespace tesserine
