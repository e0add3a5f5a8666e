// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "updates/ApplicationInfo.h"

#include "BuildInfo.h"

namespace tesserine {

// Turns the build's UTF-8 constants into the display name and version, falling back to a fixed
// text when a constant is empty.
QString appDisplayName()
{
    const QString name = QString::fromUtf8(build::appName);
    return name.isEmpty() ? QStringLiteral("Tesserine") : name;
}

QString appShortVersion()
{
    const QString version = QString::fromUtf8(build::version);
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

} // namespace tesserine
