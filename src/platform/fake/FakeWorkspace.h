// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/Workspace.h"

#include <QHash>

namespace tesserine {

// In-memory workspace: tests decide which application is in front, which are installed and
// what their icons look like, and fire activations.
class FakeWorkspace final : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() const override { return m_front; }
    int addActivationObserver(ActivationHandler handler) override { return m_observers.add(std::move(handler)); }
    void removeActivationObserver(int token) override { m_observers.remove(token); }
    QList<RunningApplication> runningApplications() const override { return m_running; }
    std::optional<ApplicationInfo> applicationForBundleIdentifier(const QString &bundleIdentifier) const override;
    QImage iconForApplication(const ApplicationInfo &application) const override;
    QImage iconForRunningApplication(const RunningApplication &application) const override;
    void openURL(const QUrl &url) override { m_openedURLs.append(url); }
    QString ownBundleIdentifier() const override { return m_ownId; }

    // --- test side -----------------------------------------------------------------------
    static RunningApplication app(const QString &bundleIdentifier, const QString &name);
    RunningApplication ownApp() const { return app(m_ownId, QStringLiteral("Tesserine")); }

    // Sets the frontmost application without notifying observers.
    void setFrontmost(const std::optional<RunningApplication> &app) { m_front = app; }
    // Sets the frontmost application and notifies every observer, as an activation does.
    void activate(const std::optional<RunningApplication> &app);
    void setRunning(const QList<RunningApplication> &apps) { m_running = apps; }
    void install(const QString &bundleIdentifier, const ApplicationInfo &info, const QImage &icon = {});
    // Icon of a running application, by bundle identifier (or by name for apps without one).
    void setRunningIcon(const QString &key, const QImage &icon) { m_runningIcons[key] = icon; }

    int observerCount() const { return m_observers.count(); }
    const QList<QUrl> &openedURLs() const { return m_openedURLs; }

private:
    QString m_ownId = QStringLiteral("app.tesserine.Tesserine");
    std::optional<RunningApplication> m_front;
    QList<RunningApplication> m_running;
    ActivationObservers m_observers;
    QHash<QString, ApplicationInfo> m_installed;
    QHash<QString, QImage> m_installedIcons; // by desktop-entry path
    QHash<QString, QImage> m_runningIcons;
    QList<QUrl> m_openedURLs;
};

} // namespace tesserine
