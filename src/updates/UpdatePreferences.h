// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/UserDefaultsKeys.h"

#include <QObject>
#include <QString>

namespace tesserine {

class UserDefaults;

// Spelt in platform/UserDefaultsKeys.h.
inline const QString &autoCheckForUpdatesKey = DefaultsKeys::autoCheckForUpdates.name;

// The one update setting: whether the version is checked once at launch. On with empty user
// defaults, and then stored as on, so that a later default never changes what a user has. One
// shared instance serves the whole process (shared()); further instances exist only in tests.
class UpdatePreferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool autoCheckForUpdates READ autoCheckForUpdates WRITE setAutoCheckForUpdates NOTIFY
                   autoCheckForUpdatesChanged)

public:
    explicit UpdatePreferences(UserDefaults &defaults, QObject *parent = nullptr);

    // The process-wide instance. The application installs it once at launch; without that, the
    // first access creates one over FileUserDefaults::standard().
    static UpdatePreferences &shared();
    // Makes preferences the shared instance (not owned; it must outlive its use). Tests pass
    // nullptr to drop theirs.
    static void installShared(UpdatePreferences *preferences);

    bool autoCheckForUpdates() const { return m_autoCheckForUpdates; }
    // Stores the new value at once.
    void setAutoCheckForUpdates(bool enabled);

signals:
    void autoCheckForUpdatesChanged();

private:
    UserDefaults &m_defaults;
    bool m_autoCheckForUpdates = true;
};

} // namespace tesserine
