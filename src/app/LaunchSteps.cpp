// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/LaunchSteps.h"

#include "app/AppLogging.h"

#include <QElapsedTimer>

namespace tesserine {

// A launcher measures start-up time from these lines, so they are on the monotonic clock.
void logLaunchStep(const char *step)
{
    if (!lcLaunch().isInfoEnabled())
        return;
    QElapsedTimer clock;
    clock.start();
    qCInfo(lcLaunch, "%s at %lld ms", step, clock.msecsSinceReference());
}

} // namespace tesserine
