// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

namespace tesserine {

// With "tesserine.launch.info=true", reports that a launch step is done, on the monotonic clock.
void logLaunchStep(const char *step);

} // namespace tesserine
