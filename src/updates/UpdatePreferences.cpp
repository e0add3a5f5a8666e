// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "updates/UpdatePreferences.h"

#include "platform/FileUserDefaults.h"
#include "platform/UserDefaults.h"

namespace tesserine {

namespace {
// Keeps the automatic-check setting in memory and in the user defaults in step, and gives the
// process one instance to share. The constructor seeds and reads the stored value, the setter
// writes changes through, and shared() returns the installed instance or installs a static one of
// its own.
UpdatePreferences *installedShared = nullptr;
}

UpdatePreferences::UpdatePreferences(UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    // Only a missing key is filled, so a stored false survives. This has to come before the read
    // below.
    if (!m_defaults.contains(autoCheckForUpdatesKey))
        m_defaults.setBool(autoCheckForUpdatesKey, true);
    m_autoCheckForUpdates = m_defaults.boolForKey(autoCheckForUpdatesKey);
}

UpdatePreferences &UpdatePreferences::shared()
{
    if (installedShared)
        return *installedShared;
    // Never released: the preferences live as long as the process.
    static UpdatePreferences preferences(FileUserDefaults::standard());
    installedShared = &preferences;
    return preferences;
}

void UpdatePreferences::installShared(UpdatePreferences *preferences)
{
    // After null, the next shared() goes back to the static instance, which is built once and then
    // reused.
    installedShared = preferences;
}

void UpdatePreferences::setAutoCheckForUpdates(bool enabled)
{
    if (enabled == m_autoCheckForUpdates)
        return;
    // Member and store both change before the signal, so a slot reading either sees the new value.
    m_autoCheckForUpdates = enabled;
    m_defaults.setBool(autoCheckForUpdatesKey, enabled);
    emit autoCheckForUpdatesChanged();
}

} // namespace tesserine
