// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace tesserine {

// Finds icons by name the way the freedesktop icon-theme lookup does: the current theme and the
// themes it inherits from, hicolor, then the themes most desktops install, and last the loose
// files of the icon folders (/usr/share/pixmaps among them). A theme's index is read on first use
// and again when its index file or its folders may have changed (checked at most every few
// seconds), so a lookup costs a few file checks per folder that exists.
class IconTheme {
public:
    struct Options {
        QString themeName;           // empty: currentThemeName()
        QStringList baseDirectories; // empty: defaultBaseDirectories()
        QStringList fallbackThemes = {QStringLiteral("Adwaita"), QStringLiteral("breeze"), QStringLiteral("gnome")};
    };

    IconTheme();
    explicit IconTheme(Options options);

    // The file of the icon nearest to size (pixels at scale 1), or empty. An absolute path is its
    // own answer when the file exists; a name with an image suffix ("app.png", as some desktop
    // entries write it) is looked up without the suffix too.
    QString findIcon(const QString &name, int size) const;
    // The icon drawn at size when it is a vector icon, else at its own size; null when none is
    // found or it cannot be read.
    QImage loadIcon(const QString &name, int size) const;

    // The themes searched, in order.
    QStringList searchOrder() const;

    // $HOME/.icons, $XDG_DATA_HOME/icons, each $XDG_DATA_DIRS/icons, then their pixmaps folders.
    static QStringList defaultBaseDirectories();
    // The desktop's icon theme: Qt's when the platform theme names one other than hicolor, else
    // GTK's settings.ini, else KDE's kdeglobals, else "hicolor".
    static QString currentThemeName();

private:
    struct Directory {
        QString path; // absolute
        int size = 0;
        int scale = 1;
        int minSize = 0;
        int maxSize = 0;
        int threshold = 2;
        enum Type { Fixed, Scalable, Threshold } type = Threshold;
    };
    struct Theme {
        QStringList parents;
        QList<Directory> directories; // those that exist, in index order, each base folder's
        qint64 readAtMs = 0;
    };

    const Theme *theme(const QString &name) const;
    Theme readTheme(const QString &name) const;
    QString lookupInTheme(const Theme &theme, const QString &icon, int size) const;
    QString lookupLoose(const QString &icon) const;
    QStringList baseDirectories() const;

    Options m_options;
    mutable QHash<QString, Theme> m_themes;
};

// The image of an icon file: vector icons drawn at size, others read at their own size.
QImage readIconFile(const QString &path, int size);

} // namespace tesserine
