// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/Workspace.h"
#include "platform/x11/DesktopEntryMatcher.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace tesserine {

// The desktop entries in $XDG_DATA_HOME/applications and $XDG_DATA_DIRS/*/applications, indexed
// by id. Entries are parsed by GIO, which leaves out those whose program is not installed; the index is rebuilt only
// when one of the folders changed, and that is checked at most once per second, so lookups stay cheap.
class DesktopEntries {
public:
    std::optional<DesktopEntry> entryForId(const QString &id);
    // The entry of a window, as matchDesktopEntry finds it.
    std::optional<DesktopEntry> entryForWindow(const WindowProperties &window);
    // Every entry that is not hidden, earlier folders first, each folder's in file-name order.
    const QList<DesktopEntry> &entries();

    // Rescans now if a folder changed; also called by the lookups.
    void refresh(bool force = false);

    // The folders searched, most important first.
    static QStringList applicationDirectories();

private:
    struct FolderStamp {
        QString path;
        QDateTime modified;
        bool operator==(const FolderStamp &) const = default;
    };
    QList<FolderStamp> currentStamps() const;
    void rebuild();

    bool m_built = false;
    qint64 m_lastCheckMs = 0;
    bool m_stampsRecent = false;
    QList<FolderStamp> m_stamps;
    QList<DesktopEntry> m_entries;
    QHash<QString, qsizetype> m_indexById;
};

// The installed application of the entry with this id, as a workspace answers
// applicationForBundleIdentifier; none for an empty id or one without an entry.
std::optional<ApplicationInfo> installedApplication(DesktopEntries &entries, const QString &id);

} // namespace tesserine
