// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// GIO's headers use "signals" as an identifier, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <algorithm>
#include <gio/gdesktopappinfo.h>
#pragma pop_macro("signals")

#include "platform/x11/DesktopEntries.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace tesserine {

namespace {

// Finds the .desktop files below the XDG data directories, parses them with GIO and keeps those
// not marked hidden in a list, with a hash from id to list position beside it. The lookups call
// refresh first, which compares the folders' modification times with those of the last scan and
// calls rebuild when they differ. rebuild clears and refills m_entries and m_indexById together,
// so a position is valid only until the next rebuild. No lock guards this state, so calls on one
// object must not overlap.
constexpr qint64 recheckIntervalMs = 1000;

// Takes ownership of value: the text is copied and the original released with g_free, so pass only
// strings GIO hands over to its caller. Null, as for a key the entry lacks, gives a null QString.
QString takeGString(gchar *value)
{
    if (!value)
        return {};
    QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

// For strings that stay owned by the app info, such as its startup WM class. They must not go
// through takeGString, which would free them a second time.
QString gString(const gchar *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

// Every folder below root (root included), for change detection and the id walk.
QStringList foldersBelow(const QString &root)
{
    QStringList folders{root};
    // Without FollowSymlinks a linked folder is listed but not entered, so a cycle of links cannot
    // keep the walk going forever.
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders.append(it.next());
    return folders;
}

} // namespace

QStringList DesktopEntries::applicationDirectories()
{
    QStringList roots;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    roots.append(dataHome);
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        roots.append(dir);

    QStringList result;
    for (const QString &root : roots) {
        // cleanPath lets differently written folders compare equal: "/usr/share" and "/usr/share/"
        // both give "/usr/share/applications". The first mention keeps its place, which is its
        // precedence.
        const QString path = QDir::cleanPath(root + QStringLiteral("/applications"));
        if (!result.contains(path))
            result.append(path);
    }
    return result;
}

QList<DesktopEntries::FolderStamp> DesktopEntries::currentStamps() const
{
    QList<FolderStamp> stamps;
    for (const QString &root : applicationDirectories()) {
        if (!QFileInfo(root).isDir()) {
            // A missing root still gets a stamp, with an invalid time, so creating the folder
            // later changes the list and leads to a rebuild.
            stamps.append({root, {}});
            continue;
        }
        for (const QString &folder : foldersBelow(root))
            stamps.append({folder, QFileInfo(folder).lastModified()});
    }
    return stamps;
}

void DesktopEntries::refresh(bool force)
{
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    if (!force && m_built && nowMs - m_lastCheckMs < recheckIntervalMs)
        return;
    // Set before the comparison, so a check that finds nothing new also starts a new interval.
    m_lastCheckMs = nowMs;
    QList<FolderStamp> stamps = currentStamps();
    // Reads the m_stampsRecent of the previous check, so it must come before the assignment below.
    // A folder changed at 10.0 s and scanned at 10.5 s counts as recent, so checks at 11.6 s and
    // 12.7 s rebuild despite equal stamps; the second one clears the flag, and a check at 13.8 s
    // can return early.
    const bool unchanged = stamps == m_stamps && !m_stampsRecent;
    // A folder changed again within its time stamps' granularity keeps the same stamp, so a
    // stamp this close to now proves nothing and the next check scans again.
    const QDateTime recent = QDateTime::fromMSecsSinceEpoch(nowMs - 2000);
    m_stampsRecent = std::any_of(stamps.cbegin(), stamps.cend(), [&](const FolderStamp &stamp) {
        return stamp.modified.isValid() && stamp.modified >= recent;
    });
    if (!force && m_built && unchanged)
        return;
    // These stamps were taken before rebuild reads the folders, so a change made during the scan
    // still shows as a difference at the next check.
    m_stamps = std::move(stamps);
    rebuild();
}

void DesktopEntries::rebuild()
{
    m_built = true;
    m_entries.clear();
    m_indexById.clear();

    // The first folder that holds an id wins, even when its entry is hidden: a user's Hidden=true
    // entry masks the system's.
    QSet<QString> seen;
    for (const QString &root : applicationDirectories()) {
        if (!QFileInfo(root).isDir())
            continue;
        const QDir rootDir(root);
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable,
                        QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files.append(it.next());
        // QDirIterator promises no order. Sorting fixes the order of the list and also which file
        // wins when two give the same id: "a-b.desktop" sorts before "a/b.desktop", and both
        // become "a-b".
        files.sort();
        for (const QString &file : files) {
            QString id = rootDir.relativeFilePath(file);
            id.chop(int(qstrlen(".desktop")));
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            // Marked before parsing, so a file that GIO rejects also masks the same id in later
            // folders.
            seen.insert(id);

            GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(QFile::encodeName(file).constData());
            if (!info)
                continue;
            // The app info is a counted reference owned here, so each way out of the loop body
            // after this point has to release it.
            if (g_desktop_app_info_get_is_hidden(info)) {
                g_object_unref(info);
                continue;
            }
            DesktopEntry entry;
            entry.id = id;
            entry.path = file;
            entry.name = takeGString(g_desktop_app_info_get_string(info, "Name"));
            entry.localizedName = takeGString(g_desktop_app_info_get_locale_string(info, "Name"));
            if (entry.localizedName.isEmpty())
                entry.localizedName = entry.name;
            entry.icon = takeGString(g_desktop_app_info_get_string(info, "Icon"));
            entry.startupWMClass = gString(g_desktop_app_info_get_startup_wm_class(info));
            entry.execProgram = execProgram(takeGString(g_desktop_app_info_get_string(info, "Exec")));
            entry.noDisplay = g_desktop_app_info_get_nodisplay(info);
            entry.terminal = g_desktop_app_info_get_boolean(info, "Terminal");
            g_object_unref(info);

            // The size before the append is the position the entry is about to take, so this line
            // has to stay ahead of the append.
            m_indexById.insert(id, m_entries.size());
            m_entries.append(std::move(entry));
        }
    }
}

std::optional<DesktopEntry> DesktopEntries::entryForId(const QString &id)
{
    refresh();
    const auto it = m_indexById.constFind(desktopIdFromFileName(id));
    if (it == m_indexById.constEnd())
        return std::nullopt;
    return m_entries.at(*it);
}

std::optional<DesktopEntry> DesktopEntries::entryForWindow(const WindowProperties &window)
{
    refresh();
    const std::optional<DesktopEntryMatch> match = matchDesktopEntry(m_entries, window);
    if (!match)
        return std::nullopt;
    return m_entries.at(match->index);
}

const QList<DesktopEntry> &DesktopEntries::entries()
{
    refresh();
    // The reference is to the live list, whose content a later refresh can replace. Copy it to
    // keep a snapshot.
    return m_entries;
}

std::optional<ApplicationInfo> installedApplication(DesktopEntries &entries, const QString &id)
{
    if (id.isEmpty())
        return std::nullopt;
    const std::optional<DesktopEntry> entry = entries.entryForId(id);
    if (!entry)
        return std::nullopt;
    ApplicationInfo info;
    info.path = entry->path;
    // An empty name is not assigned, so the field keeps the default that ApplicationInfo gives it.
    if (!entry->localizedName.isEmpty())
        info.displayName = entry->localizedName;
    if (!entry->name.isEmpty())
        info.name = entry->name;
    info.iconName = entry->icon;
    return info;
}

} // namespace tesserine
