#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace tesserine {

// One installed application as its desktop entry describes it.
struct DesktopEntry {
    QString id;            // file name without ".desktop", subfolders joined by '-'
    QString path;          // the entry file
    QString name;          // untranslated Name
    QString localizedName; // Name in the user's language
    QString icon;          // Icon: a theme name or an absolute path
    QString startupWMClass;
};

// The desktop entries in $XDG_DATA_HOME/applications and $XDG_DATA_DIRS/*/applications, indexed
// by id and by window class. Entries are parsed by GIO; the index is rebuilt only when one of the
// folders changed, and that is checked at most once per second, so lookups stay cheap.
class DesktopEntries {
public:
    std::optional<DesktopEntry> entryForId(const QString &id);
    // The entry whose StartupWMClass is the window's class (or instance), else the entry whose id
    // is the class or instance, compared without regard to case.
    std::optional<DesktopEntry> entryForWindowClass(const QString &instance, const QString &windowClass);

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
    QHash<QString, DesktopEntry> m_byId;
    QHash<QString, QString> m_idByLowerId;
    QHash<QString, QString> m_idByWMClass;
    QHash<QString, QString> m_idByLowerWMClass;
};

// An icon by a desktop entry's Icon value: an absolute file, the icon theme, or the pixmaps
// folders. A null image when none is found.
QImage loadNamedIcon(const QString &icon, int size = 128);

} // namespace tesserine
