// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace tesserine {

// A running application as the workspace reports it. On Linux the bundle identifier is the
// desktop-entry id (for example "org.gnome.TextEditor"), or an id derived from WM_CLASS.
struct RunningApplication {
    std::optional<QString> bundleIdentifier;
    std::optional<QString> localizedName;
    // Opaque key the workspace uses to find the icon lazily (window id, desktop-entry path...).
    QString iconHint;

    // Two running applications are the same application when their identifiers are equal; two
    // absent identifiers count as equal.
    bool sameApplication(const RunningApplication &other) const { return bundleIdentifier == other.bundleIdentifier; }
};

// An installed application found by its identifier (a desktop entry on Linux).
struct ApplicationInfo {
    QString path;                       // the desktop-entry file
    std::optional<QString> displayName; // the localised Name
    std::optional<QString> name;        // the untranslated Name
    QString iconName;                   // the Icon= value
};

// Which application is in front, which run, their names and icons.
class Workspace {
public:
    using ActivationHandler = std::function<void(const std::optional<RunningApplication> &)>;

    virtual ~Workspace() = default;

    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // One call per activation, on the main thread; an activation of no application passes none.
    // Returns a token for removeActivationObserver.
    virtual int addActivationObserver(ActivationHandler handler) = 0;
    virtual void removeActivationObserver(int token) = 0;
    // A stable order for one call.
    virtual QList<RunningApplication> runningApplications() const = 0;
    virtual std::optional<ApplicationInfo> applicationForBundleIdentifier(const QString &bundleIdentifier) const = 0;
    // The icon the desktop shows for an installed application (a null image when none).
    virtual QImage iconForApplication(const ApplicationInfo &application) const = 0;
    // The icon of a running application (a null image when none).
    virtual QImage iconForRunningApplication(const RunningApplication &application) const = 0;
    virtual void openURL(const QUrl &url) = 0;

    // This application's own identifier.
    virtual QString ownBundleIdentifier() const = 0;
    bool isOwnApplication(const std::optional<RunningApplication> &app) const
    {
        return app && app->bundleIdentifier == std::optional<QString>(ownBundleIdentifier());
    }
};

// A workspace's activation observers by token, for its addActivationObserver and
// removeActivationObserver.
class ActivationObservers {
public:
    int add(Workspace::ActivationHandler handler);
    void remove(int token) { m_handlers.remove(token); }
    bool isEmpty() const { return m_handlers.isEmpty(); }
    int count() const { return int(m_handlers.size()); }
    // Calls each observer, in the order they came; a handler may add or remove observers.
    void notify(const std::optional<RunningApplication> &app) const;

private:
    QMap<int, Workspace::ActivationHandler> m_handlers;
    int m_nextToken = 1;
};

// The first of each application in apps: by its identifier, else by its name (applications with
// neither count as one).
QList<RunningApplication> distinctApplications(const QList<RunningApplication> &apps);

// Opens a web address (http or https) in the browser; anything else (a file, a program's custom
// scheme) is not what callers hand in, and is not opened.
void openWebAddress(const QUrl &url);

} // namespace tesserine
