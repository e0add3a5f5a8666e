// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/InstallLocation.h"

#include "BuildInfo.h"
#include "app/AppLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <pwd.h>
#include <unistd.h>

namespace tesserine {

namespace {

// "/usr/local" and "/usr/local/" both become "/usr/local/"; empty or root gives nothing, since a
// prefix of "/" would admit every path.
QString asFolder(const QString &path)
{
    // canonicalFilePath() gives an empty string for a path that does not exist, and that ends here
    // too.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return {};
    QString clean = QDir::cleanPath(path);
    if (clean == QStringLiteral("/"))
        return {};
    // The closing slash makes a prefix test stop at a folder boundary: "/opt/" matches "/opt/app"
    // but not "/optional/app".
    return clean + QLatin1Char('/');
}

// Adds up to two entries, the path as written and its symlink target, and skips those already
// listed.
void appendFolder(QStringList &folders, const QString &path)
{
    const QString folder = asFolder(path);
    if (!folder.isEmpty() && !folders.contains(folder))
        folders.append(folder);
    // The executable path is canonical, so a folder reached through a symlink counts by its target.
    const QString canonical = asFolder(QFileInfo(path).canonicalFilePath());
    if (!canonical.isEmpty() && !folders.contains(canonical))
        folders.append(canonical);
}

} // namespace

QStringList applicationsFolders(const QString &home, const QString &installPrefix)
{
    QStringList folders;
    appendFolder(folders, QStringLiteral("/Applications"));
    // An empty home would otherwise turn the two entries into "/Applications" and "/.local" at the
    // root.
    if (!asFolder(home).isEmpty()) {
        appendFolder(folders, home + QStringLiteral("/Applications"));
        appendFolder(folders, home + QStringLiteral("/.local"));
    }
    appendFolder(folders, QStringLiteral("/usr"));
    // Already covered by "/usr/" as written, but a symlinked "/usr/local" adds its target, which
    // may lie elsewhere.
    appendFolder(folders, QStringLiteral("/usr/local"));
    appendFolder(folders, QStringLiteral("/opt"));
    appendFolder(folders, installPrefix);
    return folders;
}

bool isInApplicationsFolder(const QString &executablePath, const QString &home, const QString &installPrefix)
{
    if (executablePath.isEmpty() || !QDir::isAbsolutePath(executablePath))
        return false;
    // Resolves ".." before the comparison: "/opt/../tmp/app" becomes "/tmp/app" and no longer
    // starts with "/opt/".
    const QString path = QDir::cleanPath(executablePath);
    for (const QString &folder : applicationsFolders(home, installPrefix)) {
        if (path.startsWith(folder))
            return true;
    }
    return false;
}

bool isInApplicationsFolder()
{
    // A symlink in an accepted folder that points to a binary elsewhere counts by where the binary
    // is. If the path can't be resolved the result is empty and the check fails.
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString home = userHomeDirectory();
    const QString prefix = QString::fromUtf8(build::installPrefix);
    if (isInApplicationsFolder(executable, home, prefix))
        return true;
    qCWarning(lcApp) << "install location:" << executable << "lies in none of" << applicationsFolders(home, prefix);
    return false;
}

// The account entry comes first, so changing $HOME does not move the accepted folders while that
// entry names a home. The entry lives in storage owned by the C library, so its text is copied
// into a QString right away.
QString userHomeDirectory()
{
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] != '\0')
        return QString::fromLocal8Bit(entry->pw_dir);
    return QDir::homePath();
}

// Blocks in a nested event loop and needs a running QApplication. It reports no choice back; what
// happens after the alert is up to the caller.
void showNotInApplicationsAlert()
{
    QMessageBox alert;
    alert.setIcon(QMessageBox::Critical);
    alert.setText(qtTrId("alertMustBeInApplicationsFolderTitle"));
    alert.setInformativeText(qtTrId("alertMustBeInApplicationsFolderMessage"));
    alert.addButton(qtTrId("buttonQuit"), QMessageBox::AcceptRole);
    alert.setWindowTitle(QCoreApplication::applicationName());
    alert.exec();
}

} // namespace tesserine
