// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/wayland/WaylandLogging.h"

namespace tesserine {

Q_LOGGING_CATEGORY(lcWayland, "tesserine.wayland", QtWarningMsg)

} // namespace tesserine
