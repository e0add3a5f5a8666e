// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "updates/UpdatesLogging.h"

namespace tesserine {

Q_LOGGING_CATEGORY(lcUpdates, "tesserine.updates", QtWarningMsg)

} // namespace tesserine
