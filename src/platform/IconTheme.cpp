// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/IconTheme.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <functional>

namespace tesserine {

namespace {

// How long a theme's folder list is trusted before it is checked again: icons installed by a
// package while the board runs are found without a restart.
constexpr qint64 themeRecheckMs = 5000;
// index.theme of any size is read only this far.
constexpr qint64 indexFileLimit = 1024 * 1024;

const char *const iconSuffixes[] = {".png", ".svg", ".xpm"};

using IniGroups = QHash<QString, QHash<QString, QString>>;

// The groups and keys of a desktop-style key file; later duplicates lose.
IniGroups readKeyFile(const QString &path)
{
    IniGroups groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return groups;
    QString group;
    for (const QByteArray &raw : file.read(indexFileLimit).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        // Only the first equals sign splits, so "A=b=c" gives the value "b=c". A line without one,
        // or with nothing before it, is skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        // Entries ahead of the first header land under the empty group name, and a header that
        // appears twice keeps adding to the same group.
        QHash<QString, QString> &keys = groups[group];
        const QString key = line.left(equals).trimmed();
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return groups;
}

// Blank items are dropped, so "a, ,b," gives a and b. A missing key arrives here as an empty
// string and gives an empty list.
QStringList listValue(const QString &value)
{
    QStringList items;
    for (const QString &item : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items.append(trimmed);
    }
    return items;
}

// The fallback covers a missing key as well as a malformed one: an absent key reads as an empty
// string, which toInt rejects just as it rejects "48px".
int intValue(const QHash<QString, QString> &keys, const QString &key, int fallback)
{
    bool ok = false;
    const int value = keys.value(key).toInt(&ok);
    return ok ? value : fallback;
}

// An unset or relative XDG_CONFIG_HOME gives way to ~/.config, so the result does not depend on
// the working directory.
QString configHome()
{
    const QString value = qEnvironmentVariable("XDG_CONFIG_HOME");
    return QDir::isAbsolutePath(value) ? value : QDir::homePath() + QStringLiteral("/.config");
}

// The user's folder comes first, then the system folders as listed, then /etc. The callers stop at
// the first folder that names a theme, so this order decides which setting wins.
QStringList configDirs()
{
    QStringList dirs{configHome()};
    QString value = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (value.isEmpty())
        value = QStringLiteral("/etc/xdg");
    for (const QString &dir : value.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs.append(dir);
    dirs.append(QStringLiteral("/etc"));
    return dirs;
}

// Folders are the outer loop, so a user's gtk-3.0 setting beats a system-wide gtk-4.0 one; within
// one folder gtk-4.0 is asked first. A missing file reads as no groups and the search goes on.
QString gtkThemeName()
{
    for (const QString &dir : configDirs()) {
        for (const char *version : {"gtk-4.0", "gtk-3.0"}) {
            const IniGroups groups =
                readKeyFile(dir + QLatin1Char('/') + QLatin1String(version) + QStringLiteral("/settings.ini"));
            const QString name = groups.value(QStringLiteral("Settings")).value(QStringLiteral("gtk-icon-theme-name"));
            if (!name.isEmpty())
                return name;
        }
    }
    return {};
}

QString kdeThemeName()
{
    for (const QString &dir : configDirs()) {
        const QString name = readKeyFile(dir + QStringLiteral("/kdeglobals"))
                                 .value(QStringLiteral("Icons"))
                                 .value(QStringLiteral("Theme"));
        if (!name.isEmpty())
            return name;
    }
    return {};
}

bool isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

} // namespace

QImage readIconFile(const QString &path, int size)
{
    QImageReader reader(path);
    if (!reader.canRead())
        return {};
    // Vector icons have no natural size: draw them at the size asked for.
    const QByteArray format = reader.format();
    // A reader that cannot tell the image size beforehand is treated like a vector icon. Other
    // images keep their own size, so the caller may get one larger or smaller than it asked for.
    if (format == "svg" || format == "svgz" || !reader.size().isValid())
        reader.setScaledSize(QSize(size, size));
    return reader.read();
}

IconTheme::IconTheme() : IconTheme(Options{})
{}

IconTheme::IconTheme(Options options) : m_options(std::move(options))
{}

QStringList IconTheme::defaultBaseDirectories()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList data{dataHome};
    data.append(dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts));

    QStringList bases{QDir::homePath() + QStringLiteral("/.icons")};
    // Folder kinds are the outer loop, so the icons folders of all data directories come before
    // the first pixmaps folder: /usr/share/icons is searched ahead of ~/.local/share/pixmaps.
    for (const char *folder : {"/icons", "/pixmaps"}) {
        for (const QString &dir : std::as_const(data)) {
            // Cleaning the path first lets the duplicate check work: "/usr/share/" and
            // "/usr/share" both become "/usr/share/icons" and are kept once.
            const QString path = QDir::cleanPath(dir + QLatin1String(folder));
            if (!bases.contains(path))
                bases.append(path);
        }
    }
    return bases;
}

QString IconTheme::currentThemeName()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The platform theme is known only to a GUI application. The name hicolor is just the
        // common fallback and tells nothing about the user's choice, so the settings files are
        // asked instead.
        const QString name = QIcon::themeName();
        if (!name.isEmpty() && name != QLatin1String("hicolor"))
            return name;
    }
    const bool kde = qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"), Qt::CaseInsensitive);
    // The running desktop decides which settings are read first; the other desktop's settings are
    // the second source, so a GTK theme name still counts under KDE when kdeglobals has none.
    QString name = kde ? kdeThemeName() : gtkThemeName();
    if (name.isEmpty())
        name = kde ? gtkThemeName() : kdeThemeName();
    return name.isEmpty() ? QStringLiteral("hicolor") : name;
}

QStringList IconTheme::baseDirectories() const
{
    return m_options.baseDirectories.isEmpty() ? defaultBaseDirectories() : m_options.baseDirectories;
}

IconTheme::Theme IconTheme::readTheme(const QString &name) const
{
    Theme result;
    // Stamped ahead of the early return, so a theme that does not exist is cached as empty too and
    // is not searched for again until the recheck time has passed.
    result.readAtMs = QDateTime::currentMSecsSinceEpoch();
    // A name that is not a plain folder name never leaves the icon folders.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return result;
    const QStringList bases = baseDirectories();
    IniGroups index;
    // The first index.theme found describes the theme for all base folders. Its subfolders are
    // still collected from each base further down, so icons a user adds under ~/.icons join those
    // in /usr/share/icons.
    for (const QString &base : bases) {
        const QString path = base + QLatin1Char('/') + name + QStringLiteral("/index.theme");
        if (isFile(path)) {
            index = readKeyFile(path);
            break;
        }
    }
    const QHash<QString, QString> header = index.value(QStringLiteral("Icon Theme"));
    result.parents = listValue(header.value(QStringLiteral("Inherits")));
    QStringList subdirs = listValue(header.value(QStringLiteral("Directories")));
    subdirs.append(listValue(header.value(QStringLiteral("ScaledDirectories"))));
    for (const QString &subdir : std::as_const(subdirs)) {
        if (subdir.contains(QLatin1String("..")))
            continue;
        const QHash<QString, QString> keys = index.value(subdir);
        Directory directory;
        directory.size = intValue(keys, QStringLiteral("Size"), 0);
        // A subfolder that is listed but has no group of its own also reads as size 0 and is
        // dropped here.
        if (directory.size <= 0)
            continue;
        directory.scale = std::max(1, intValue(keys, QStringLiteral("Scale"), 1));
        // Both limits default to the nominal size, so a Scalable folder with Size=48 and no limits
        // matches only 48.
        directory.minSize = intValue(keys, QStringLiteral("MinSize"), directory.size);
        directory.maxSize = intValue(keys, QStringLiteral("MaxSize"), directory.size);
        directory.threshold = intValue(keys, QStringLiteral("Threshold"), 2);
        const QString type = keys.value(QStringLiteral("Type"));
        // A missing or unknown type counts as Threshold: Size=48 with the default threshold of 2
        // serves requests from 46 to 50.
        directory.type = type == QLatin1String("Fixed")      ? Directory::Fixed
                         : type == QLatin1String("Scalable") ? Directory::Scalable
                                                             : Directory::Threshold;
        for (const QString &base : bases) {
            directory.path = base + QLatin1Char('/') + name + QLatin1Char('/') + subdir;
            if (QFileInfo(directory.path).isDir())
                result.directories.append(directory);
        }
    }
    return result;
}

const IconTheme::Theme *IconTheme::theme(const QString &name) const
{
    auto it = m_themes.find(name);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A read time in the future also forces a new read. Without that test, setting the clock back
    // an hour would keep an old folder list for that hour.
    if (it == m_themes.end() || now - it->readAtMs > themeRecheckMs || now < it->readAtMs)
        it = m_themes.insert(name, readTheme(name));
    return &it.value();
}

QStringList IconTheme::searchOrder() const
{
    QStringList order;
    // Depth first through the parents, as the lookup prescribes; each theme once.
    const std::function<void(const QString &, int)> visit = [&](const QString &name, int depth) {
        if (name.isEmpty() || order.contains(name) || depth > 16)
            return;
        // Added before the parents are visited, so two themes that inherit from each other end the
        // recursion when the first comes up again.
        order.append(name);
        for (const QString &parent : theme(name)->parents)
            visit(parent, depth + 1);
    };
    visit(m_options.themeName.isEmpty() ? currentThemeName() : m_options.themeName, 0);
    // When the current theme already inherits hicolor, this call changes nothing and hicolor keeps
    // its earlier place.
    visit(QStringLiteral("hicolor"), 0);
    for (const QString &fallback : m_options.fallbackThemes)
        visit(fallback, 0);
    return order;
}

// Works in two passes: the first folder that fits the size and holds the icon wins; failing that,
// the folder with the smallest distance that holds it. The result is empty only when none of the
// theme's folders has the icon.
QString IconTheme::lookupInTheme(const Theme &theme, const QString &icon, int size) const
{
    const auto matchesSize = [size](const Directory &d) {
        // Requests are in pixels at scale 1, so folders for scaled displays are left to the second
        // pass, where their sizes are multiplied by the scale.
        if (d.scale != 1)
            return false;
        switch (d.type) {
        case Directory::Fixed:
            return d.size == size;
        case Directory::Scalable:
            return d.minSize <= size && size <= d.maxSize;
        case Directory::Threshold:
            return d.size - d.threshold <= size && size <= d.size + d.threshold;
        }
        return false;
    };
    const auto distance = [size](const Directory &d) {
        const int low = d.type == Directory::Scalable    ? d.minSize
                        : d.type == Directory::Threshold ? d.size - d.threshold
                                                         : d.size;
        const int high = d.type == Directory::Scalable    ? d.maxSize
                         : d.type == Directory::Threshold ? d.size + d.threshold
                                                          : d.size;
        // Zero means inside the range. For a request of 48, a Threshold folder of size 32 reaches
        // up to 34 and is 14 away, while a Fixed folder of 64 is 16 away.
        if (size < low * d.scale)
            return low * d.scale - size;
        if (size > high * d.scale)
            return size - high * d.scale;
        return 0;
    };
    for (const Directory &directory : theme.directories) {
        if (!matchesSize(directory))
            continue;
        for (const char *suffix : iconSuffixes) {
            const QString path = directory.path + QLatin1Char('/') + icon + QLatin1String(suffix);
            if (isFile(path))
                return path;
        }
    }
    QString closest;
    int closestDistance = INT_MAX;
    for (const Directory &directory : theme.directories) {
        const int d = distance(directory);
        // Skipping equal distances keeps the earlier folder of the index on a tie and saves the
        // file checks. The best distance changes only once a file is found, so a near folder
        // without the icon does not hide a farther one.
        if (d >= closestDistance)
            continue;
        for (const char *suffix : iconSuffixes) {
            const QString path = directory.path + QLatin1Char('/') + icon + QLatin1String(suffix);
            if (isFile(path)) {
                closest = path;
                closestDistance = d;
                break;
            }
        }
    }
    return closest;
}

QString IconTheme::lookupLoose(const QString &icon) const
{
    for (const QString &base : baseDirectories()) {
        for (const char *suffix : iconSuffixes) {
            const QString path = base + QLatin1Char('/') + icon + QLatin1String(suffix);
            if (isFile(path))
                return path;
        }
    }
    return {};
}

QString IconTheme::findIcon(const QString &name, int size) const
{
    const QString icon = name.trimmed();
    if (icon.isEmpty())
        return {};
    if (QDir::isAbsolutePath(icon))
        return isFile(icon) ? icon : QString();
    // A relative path is refused, since joining it to a theme folder would look outside the flat
    // list of icons there.
    if (icon.contains(QLatin1Char('/')))
        return {};
    QStringList names{icon};
    for (const char *suffix : iconSuffixes) {
        // "app.png" adds "app" as a second candidate. The length test keeps a bare ".png" from
        // adding an empty name.
        if (icon.endsWith(QLatin1String(suffix), Qt::CaseInsensitive) && icon.size() > int(qstrlen(suffix)))
            names.append(icon.left(icon.size() - int(qstrlen(suffix))));
    }
    const QStringList order = searchOrder();
    // Names are the outer loop: the name as written goes through all the themes before the
    // shortened one is tried. An earlier theme also wins over a later one with a better size.
    for (const QString &candidate : std::as_const(names)) {
        for (const QString &themeName : order) {
            const QString path = lookupInTheme(*theme(themeName), candidate, size);
            if (!path.isEmpty())
                return path;
        }
    }
    // Loose files, the suffixed name first as written.
    for (const QString &base : baseDirectories()) {
        const QString path = base + QLatin1Char('/') + icon;
        // More than one name means a known suffix was found, so a file without an image suffix is
        // not returned here.
        if (names.size() > 1 && isFile(path))
            return path;
    }
    for (const QString &candidate : std::as_const(names)) {
        const QString path = lookupLoose(candidate);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QImage IconTheme::loadIcon(const QString &name, int size) const
{
    const QString path = findIcon(name, size);
    return path.isEmpty() ? QImage() : readIconFile(path, size);
}

} // namespace tesserine
