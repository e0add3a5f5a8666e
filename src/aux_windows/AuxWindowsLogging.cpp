// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "aux_windows/AuxWindowsLogging.h"

namespace tesserine {

Q_LOGGING_CATEGORY(lcAuxWindows, "tesserine.auxwindows", QtWarningMsg)

} // namespace tesserine
