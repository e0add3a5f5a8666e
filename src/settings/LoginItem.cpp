// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "settings/LoginItem.h"

#include "BuildInfo.h"
#include "platform/AtomicFile.h"
#include "platform/XdgDirectories.h"
#include "settings/SettingsLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tesserine {

namespace {

// Turns launch at login on by writing a desktop entry and off by deleting it, keeping no state
// beyond the folder and the executable path. setEnabled builds the text with desktopEntry, which
// passes the path through execArgument, and then asks isEnabled, so its result rests on what can
// be read back from disk. isEnabled in turn hands the file's text to entryIsEnabled, the one place
// that decides what counts as on.
constexpr mode_t entryMode = 0644;

QString entryFileName()
{
    return QString::fromLatin1(build::appId) + QStringLiteral(".desktop");
}

// Characters an Exec argument may only hold inside double quotes.
bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

} // namespace

// cleanPath drops a trailing slash, since entryPath adds its own separator.
LoginItem::LoginItem(QString directory, QString executable)
    : m_directory(QDir::cleanPath(directory)), m_executable(std::move(executable))
{}

QString LoginItem::defaultDirectory()
{
    return xdgDirectory("XDG_CONFIG_HOME", QStringLiteral(".config"), QStringLiteral("autostart"));
}

QString LoginItem::runningExecutable()
{
    // canonicalFilePath resolves symbolic links and is empty when the file no longer exists, a
    // case setEnabled refuses.
    return QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
}

QString LoginItem::entryPath() const
{
    return m_directory + QLatin1Char('/') + entryFileName();
}

// Works in three passes whose order matters: quoting, doubling of percent signs, then string
// escapes over the whole result. The path /opt/my $app is first quoted as "/opt/my \$app" and ends
// as "/opt/my \\$app", because the last pass doubles the backslash that quoting added.
QString LoginItem::execArgument(const QString &path)
{
    QString argument;
    if (std::any_of(path.begin(), path.end(), isReserved)) {
        argument += QLatin1Char('"');
        for (const QChar c : path) {
            // These four keep a special meaning even between double quotes, so each gets a
            // backslash; the other reserved characters need only the quotes.
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                argument += QLatin1Char('\\');
            argument += c;
        }
        argument += QLatin1Char('"');
    } else {
        argument = path;
    }
    // A literal percent sign would start a field code.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The string-value escapes come on top of the quoting.
    QString escaped;
    // A raw newline would end the Exec line early and turn the rest of the path into a line of its
    // own.
    for (const QChar c : argument) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QByteArray LoginItem::desktopEntry(const QString &executable)
{
    QByteArray entry;
    entry += "[Desktop Entry]\n";
    entry += "Type=Application\n";
    entry += "Name=" + QByteArray(build::appName) + "\n";
    entry += "Comment=Every copy becomes a tile on a board\n";
    entry += "Exec=" + execArgument(executable).toUtf8() + "\n";
    entry += "Icon=" + QByteArray(build::appId) + "\n";
    entry += "Terminal=false\n";
    entry += "StartupNotify=false\n";
    return entry;
}

// Scans line by line and stops at the first Hidden=true in the main group, so a later Hidden=false
// doesn't undo it. Spaces around the key and value are ignored, but case counts: Hidden=True
// leaves the entry enabled.
bool LoginItem::entryIsEnabled(const QByteArray &entry)
{
    bool inMainGroup = false;
    for (const QByteArray &rawLine : entry.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            // Set again at each group header, so a Hidden key in another group, such as an
            // action's, has no effect.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || line.left(equals).trimmed() != "Hidden")
            continue;
        if (line.mid(equals + 1).trimmed() == "true")
            return false;
    }
    // Text without a main group, even empty text, ends up here and counts as enabled.
    return true;
}

bool LoginItem::isEnabled() const
{
    const std::optional<QByteArray> entry = readRegularFile(entryPath());
    return entry && entryIsEnabled(*entry);
}

bool LoginItem::setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (enabled) {
        // Checked before touching the disk, so an entry already there stays as it was.
        if (m_executable.isEmpty() || !QDir::isAbsolutePath(m_executable)) {
            qCWarning(lcSettings, "login item: the running binary's path is unknown");
            return false;
        }
        if (!makePrivateDirectory(m_directory) || !writeFileAtomically(path, desktopEntry(m_executable), entryMode)) {
            qCWarning(lcSettings, "login item: cannot write %s: %s", qPrintable(path), std::strerror(errno));
            return false;
        }
        return isEnabled();
    }
    const QByteArray native = QFile::encodeName(path);
    // An entry that is already gone is what was asked for, so ENOENT is no failure.
    if (::unlink(native.constData()) != 0 && errno != ENOENT) {
        qCWarning(lcSettings, "login item: cannot remove %s: %s", qPrintable(path), std::strerror(errno));
        return false;
    }
    return !isEnabled();
}

} // namespace tesserine
