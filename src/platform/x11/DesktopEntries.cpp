// GIO's headers use "signals" as an identifier, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <algorithm>
#include <gio/gdesktopappinfo.h>
#pragma pop_macro("signals")

#include "platform/x11/DesktopEntries.h"
#include "platform/x11/X11Logging.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QSet>
#include <QStandardPaths>

namespace tesserine {

namespace {

constexpr qint64 recheckIntervalMs = 1000;

QString takeGString(gchar *value)
{
    if (!value)
        return {};
    QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

QString gString(const gchar *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

// Every folder below root (root included), for change detection and the id walk.
QStringList foldersBelow(const QString &root)
{
    QStringList folders{root};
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
    m_lastCheckMs = nowMs;
    QList<FolderStamp> stamps = currentStamps();
    const bool unchanged = stamps == m_stamps && !m_stampsRecent;
    // A folder changed again within its time stamps' granularity keeps the same stamp, so a
    // stamp this close to now proves nothing and the next check scans again.
    const QDateTime recent = QDateTime::fromMSecsSinceEpoch(nowMs - 2000);
    m_stampsRecent = std::any_of(stamps.cbegin(), stamps.cend(), [&](const FolderStamp &stamp) {
        return stamp.modified.isValid() && stamp.modified >= recent;
    });
    if (!force && m_built && unchanged)
        return;
    m_stamps = std::move(stamps);
    rebuild();
}

void DesktopEntries::rebuild()
{
    m_built = true;
    m_byId.clear();
    m_idByLowerId.clear();
    m_idByWMClass.clear();
    m_idByLowerWMClass.clear();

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
        files.sort();
        for (const QString &file : files) {
            QString id = rootDir.relativeFilePath(file);
            id.chop(int(qstrlen(".desktop")));
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            seen.insert(id);

            GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(QFile::encodeName(file).constData());
            if (!info)
                continue;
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
            g_object_unref(info);

            m_idByLowerId.insert(id.toLower(), id);
            if (!entry.startupWMClass.isEmpty()) {
                if (!m_idByWMClass.contains(entry.startupWMClass))
                    m_idByWMClass.insert(entry.startupWMClass, id);
                const QString lower = entry.startupWMClass.toLower();
                if (!m_idByLowerWMClass.contains(lower))
                    m_idByLowerWMClass.insert(lower, id);
            }
            m_byId.insert(id, std::move(entry));
        }
    }
}

std::optional<DesktopEntry> DesktopEntries::entryForId(const QString &id)
{
    refresh();
    QString key = id;
    if (key.endsWith(QStringLiteral(".desktop")))
        key.chop(int(qstrlen(".desktop")));
    const auto it = m_byId.constFind(key);
    if (it == m_byId.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<DesktopEntry> DesktopEntries::entryForWindowClass(const QString &instance, const QString &windowClass)
{
    refresh();
    const QString *names[] = {&windowClass, &instance};
    for (const QString *name : names) {
        if (name->isEmpty())
            continue;
        QString id = m_idByWMClass.value(*name);
        if (id.isEmpty())
            id = m_idByLowerWMClass.value(name->toLower());
        if (!id.isEmpty())
            return m_byId.value(id);
    }
    for (const QString *name : names) {
        if (name->isEmpty())
            continue;
        const auto it = m_idByLowerId.constFind(name->toLower());
        if (it != m_idByLowerId.constEnd())
            return m_byId.value(*it);
    }
    return std::nullopt;
}

QImage loadNamedIcon(const QString &icon, int size)
{
    if (icon.isEmpty())
        return {};
    const auto readFile = [size](const QString &path) -> QImage {
        QImageReader reader(path);
        if (!reader.canRead())
            return {};
        // Vector icons have no natural size: render them at the size asked for.
        const QSize natural = reader.size();
        if (reader.format() == "svg" || reader.format() == "svgz" || !natural.isValid())
            reader.setScaledSize(QSize(size, size));
        return reader.read();
    };
    if (QDir::isAbsolutePath(icon))
        return readFile(icon);
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QIcon themed = QIcon::fromTheme(icon);
        if (!themed.isNull()) {
            const QImage image = themed.pixmap(QSize(size, size)).toImage();
            if (!image.isNull())
                return image;
        }
    }
    // Old-style icons installed only as pixmaps.
    QStringList roots = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    static const char *const suffixes[] = {".png", ".svg", ".xpm", ""};
    for (const QString &root : roots) {
        for (const char *suffix : suffixes) {
            const QString path = root + QStringLiteral("/pixmaps/") + icon + QLatin1String(suffix);
            if (QFileInfo(path).isFile()) {
                QImage image = readFile(path);
                if (!image.isNull())
                    return image;
            }
        }
    }
    qCDebug(lcX11) << "no icon found for" << icon;
    return {};
}

} // namespace tesserine
