// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QString>
#include <QStringList>

namespace tesserine {

// Folders Tesserine must be installed under, each ending in "/": the Applications folders, the
// standard install prefixes, the user's ~/.local and the prefix the build was configured with.
QStringList applicationsFolders(const QString &home, const QString &installPrefix);

// Whether the canonical executable path lies in one of the folders above (subfolders count).
bool isInApplicationsFolder(const QString &executablePath, const QString &home, const QString &installPrefix);
// The same for the running executable, with the home folder of the user's account entry.
bool isInApplicationsFolder();

// The home folder from the user database entry of the current user, else $HOME.
QString userHomeDirectory();

// The critical alert that Tesserine must be installed first; returns when the user dismissed it.
void showNotInApplicationsAlert();

} // namespace tesserine
