// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tesserine {

class LoginItem;

// What the General tab does beyond binding to BoardPreferences: the pickers' choices with their
// labels, and launch at login, which is whatever the login item on disk says.
class GeneralSettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings window")
    // Each choice is {value, label, isDefault}; the default's label carries the default mark.
    Q_PROPERTY(QVariantList tileLimitChoices READ tileLimitChoices CONSTANT)
    Q_PROPERTY(QVariantList tileSizeChoices READ tileSizeChoices CONSTANT)
    Q_PROPERTY(bool opensAtLogin READ opensAtLogin NOTIFY opensAtLoginChanged)

public:
    static constexpr qint64 defaultTileLimit = 18;

    explicit GeneralSettingsController(LoginItem &loginItem, QObject *parent = nullptr);

    QVariantList tileLimitChoices() const;
    QVariantList tileSizeChoices() const;
    bool opensAtLogin() const { return m_opensAtLogin; }

    // Turns the login item on or off. When the disk refuses, beeps and says so with loginItemFailed;
    // either way opensAtLogin then shows what is on disk.
    Q_INVOKABLE void setOpensAtLogin(bool enabled);
    // The tab is shown: launch at login is read again.
    void appeared();

signals:
    void opensAtLoginChanged();
    void loginItemFailed();

private:
    void refreshOpensAtLogin();

    LoginItem &m_loginItem;
    bool m_opensAtLogin = false;
};

} // namespace tesserine
