// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/x11/X11Logging.h"

namespace tesserine {

Q_LOGGING_CATEGORY(lcX11, "tesserine.x11", QtWarningMsg)

} // namespace tesserine
