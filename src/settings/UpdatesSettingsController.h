// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tesserine {

class UpdatePreferences;
class UserDefaults;
class VersionCheckService;

// The Updates tab: the automatic check at launch, a check the user starts now, and when a version
// feed was last read. A check keeps running when the window closes and still ends the busy state.
class UpdatesSettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings window")
    Q_PROPERTY(bool autoCheckForUpdates READ autoCheckForUpdates WRITE setAutoCheckForUpdates NOTIFY
                   autoCheckForUpdatesChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)
    Q_PROPERTY(QString lastCheckedText READ lastCheckedText NOTIFY lastCheckedTextChanged)

public:
    // service may be none: the button then starts nothing.
    UpdatesSettingsController(UserDefaults &defaults, UpdatePreferences &preferences, VersionCheckService *service,
                              QObject *parent = nullptr);

    bool autoCheckForUpdates() const;
    void setAutoCheckForUpdates(bool enabled);
    bool isChecking() const { return m_isChecking; }
    QString lastCheckedText() const { return m_lastCheckedText; }

    // The check button: busy until the check's finish signal.
    Q_INVOKABLE void checkNow();
    // Reads the date of the last successful check again; none, or a value that is not a date, shows
    // no line.
    void refreshLastChecked();
    // The tab is shown.
    void appeared() { refreshLastChecked(); }

    // The line for a check at date: the label, a colon and a space, the long date and the short time
    // in the user's locale and time zone.
    static QString lastCheckedLine(const QDateTime &date, const QLocale &locale = QLocale());

signals:
    void autoCheckForUpdatesChanged();
    void isCheckingChanged();
    void lastCheckedTextChanged();
    // A check ended and the tab may have changed height.
    void fitRequested();

private:
    void checkFinished();

    UserDefaults &m_defaults;
    UpdatePreferences &m_preferences;
    QPointer<VersionCheckService> m_service;
    bool m_isChecking = false;
    QString m_lastCheckedText;
};

} // namespace tesserine
