// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/BoardLogging.h"

namespace tesserine {

Q_LOGGING_CATEGORY(lcStorage, "tesserine.storage", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCapture, "tesserine.capture", QtWarningMsg)
Q_LOGGING_CATEGORY(lcModel, "tesserine.model", QtWarningMsg)

} // namespace tesserine
