// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/XdgDirectories.h"

#include <QDir>
#include <QFile>

namespace tesserine {

// Reads the environment on each call, so a changed variable takes effect at once: with the
// variable at "/data" and below as "App", the result is "/data/App".
QString xdgDirectory(const char *variable, const QString &homeFallback, const QString &below)
{
    QString base = QFile::decodeName(qgetenv(variable));
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QLatin1Char('/') + homeFallback;
    return QDir::cleanPath(base + QLatin1Char('/') + below);
}

} // namespace tesserine
