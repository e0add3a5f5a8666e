// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "settings/UpdatesSettingsController.h"

#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "updates/UpdatePreferences.h"
#include "updates/VersionCheckService.h"

namespace tesserine {

// Joins the Updates tab to the stored preference, the version check service and the date of the
// last successful check. The automatic check setting is read from and written to
// UpdatePreferences, whose change signal is passed on, so no copy is held here. checkNow turns the
// busy flag on and starts the service; checkFinished turns it off, rereads the date and asks for a
// fit.
UpdatesSettingsController::UpdatesSettingsController(UserDefaults &defaults, UpdatePreferences &preferences,
                                                     VersionCheckService *service, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_preferences(preferences), m_service(service)
{
    connect(&m_preferences, &UpdatePreferences::autoCheckForUpdatesChanged, this,
            &UpdatesSettingsController::autoCheckForUpdatesChanged);
    if (service)
        connect(service, &VersionCheckService::versionCheckDidFinish, this, &UpdatesSettingsController::checkFinished);
}

bool UpdatesSettingsController::autoCheckForUpdates() const
{
    return m_preferences.autoCheckForUpdates();
}

void UpdatesSettingsController::setAutoCheckForUpdates(bool enabled)
{
    m_preferences.setAutoCheckForUpdates(enabled);
}

void UpdatesSettingsController::checkNow()
{
    // A press during a running check is dropped. m_service is a QPointer, so a service deleted
    // meanwhile counts as none.
    if (!m_service || m_isChecking)
        return;
    // Set before the service is called: if it finished within the call, a flag set afterwards
    // would stay on.
    m_isChecking = true;
    emit isCheckingChanged();
    m_service->checkForUpdates(true);
}

void UpdatesSettingsController::checkFinished()
{
    // Any check's end, the automatic one's too, as the button waits for whichever ends first.
    if (m_isChecking) {
        m_isChecking = false;
        emit isCheckingChanged();
    }
    refreshLastChecked();
    // Comes after the text is refreshed, so that the fit measures the tab with its new line.
    emit fitRequested();
}

void UpdatesSettingsController::refreshLastChecked()
{
    const std::optional<QDateTime> date = m_defaults.stored(DefaultsKeys::lastSuccessfulUpdateCheckDate);
    const QString text = date && date->isValid() ? lastCheckedLine(*date) : QString();
    if (text == m_lastCheckedText)
        return;
    m_lastCheckedText = text;
    emit lastCheckedTextChanged();
}

QString UpdatesSettingsController::lastCheckedLine(const QDateTime &date, const QLocale &locale)
{
    // A check stored as 23:30 UTC reads 00:30 on the next day in a zone one hour ahead.
    const QDateTime local = date.toLocalTime();
    // Qt's own long date-and-time format joins date and time the same way, with the long time.
    const QString when = locale.toString(local, locale.dateFormat(QLocale::LongFormat) + QLatin1Char(' ') +
                                                    locale.timeFormat(QLocale::ShortFormat));
    return qtTrId("updates.lastChecked") + QStringLiteral(": ") + when;
}

} // namespace tesserine
