// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/fake/FakeWorkspace.h"

namespace tesserine {

// Answers workspace queries from tables that tests fill. An installed icon is found in two steps,
// from identifier to ApplicationInfo and from its path to the image, while running icons have a
// table of their own. Observers hear of a change through activate.
std::optional<ApplicationInfo> FakeWorkspace::applicationForBundleIdentifier(const QString &bundleIdentifier) const
{
    const auto it = m_installed.constFind(bundleIdentifier);
    if (it == m_installed.constEnd())
        return std::nullopt;
    return *it;
}

QImage FakeWorkspace::iconForApplication(const ApplicationInfo &application) const
{
    return m_installedIcons.value(application.path);
}

QImage FakeWorkspace::iconForRunningApplication(const RunningApplication &application) const
{
    // An identifier without an icon gives a null image; the name is not tried as a second key.
    if (application.bundleIdentifier)
        return m_runningIcons.value(*application.bundleIdentifier);
    return m_runningIcons.value(application.localizedName.value_or(QString()));
}

RunningApplication FakeWorkspace::app(const QString &bundleIdentifier, const QString &name)
{
    RunningApplication a;
    if (!bundleIdentifier.isNull())
        a.bundleIdentifier = bundleIdentifier;
    if (!name.isNull())
        a.localizedName = name;
    return a;
}

void FakeWorkspace::activate(const std::optional<RunningApplication> &app)
{
    // Set before notifying, so a handler that asks for the frontmost application gets the new one.
    m_front = app;
    m_observers.notify(app);
}

void FakeWorkspace::install(const QString &bundleIdentifier, const ApplicationInfo &info, const QImage &icon)
{
    ApplicationInfo stored = info;
    // The path is the icon's key, so entries without one would share a single icon; "a.b" gets
    // "/usr/share/applications/a.b.desktop".
    if (stored.path.isEmpty())
        stored.path = QStringLiteral("/usr/share/applications/%1.desktop").arg(bundleIdentifier);
    m_installed.insert(bundleIdentifier, stored);
    if (!icon.isNull())
        m_installedIcons.insert(stored.path, icon);
}

} // namespace tesserine
