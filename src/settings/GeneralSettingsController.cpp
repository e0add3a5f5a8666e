// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "settings/GeneralSettingsController.h"

#include "board/model/BoardPreferences.h"
#include "board/model/Tile.h"
#include "settings/LoginItem.h"

#include <QApplication>
#include <QLocale>
#include <QVariantMap>

namespace tesserine {

namespace {

// Builds the value, label and default maps for two pickers and keeps a cached copy of whether the
// login item is enabled. The constructor fills that cache; afterwards it changes only in
// refreshOpensAtLogin, which both setOpensAtLogin and appeared go through, so opensAtLoginChanged
// is emitted just when the value differs. The picker lists are built anew on each call.
QVariantMap choice(const QVariant &value, const QString &label, bool isDefault)
{
    const QString shown = isDefault ? qtTrId("settings.default.choice").arg(label) : label;
    return {
        {QStringLiteral("value"), value}, {QStringLiteral("label"), shown}, {QStringLiteral("isDefault"), isDefault}};
}

} // namespace

GeneralSettingsController::GeneralSettingsController(LoginItem &loginItem, QObject *parent)
    : QObject(parent), m_loginItem(loginItem), m_opensAtLogin(loginItem.isEnabled())
{}

QVariantList GeneralSettingsController::tileLimitChoices() const
{
    const QLocale locale;
    QVariantList choices;
    // The qualifier is needed: inside this member the bare name would find the member itself, not
    // the namespace's list of limits.
    for (const qint64 limit : tesserine::tileLimitChoices())
        choices.append(choice(limit, locale.toString(limit), limit == defaultTileLimit));
    return choices;
}

QVariantList GeneralSettingsController::tileSizeChoices() const
{
    QVariantList choices;
    for (const TileSize size : allTileSizes) {
        const QString name = tileSizeRawValue(size);
        // The id is put together at run time, so each size's raw value needs a translation under
        // this prefix; without one qtTrId returns the id itself as the label.
        const QByteArray key = "settings.tileSize." + name.toLatin1();
        choices.append(choice(name, qtTrId(key.constData()), size == TileSize::medium));
    }
    return choices;
}

void GeneralSettingsController::setOpensAtLogin(bool enabled)
{
    if (!m_loginItem.setEnabled(enabled)) {
        QApplication::beep();
        emit loginItemFailed();
    }
    // If a refused change leaves the state as it was, this emits nothing and loginItemFailed is
    // the only signal.
    refreshOpensAtLogin();
}

void GeneralSettingsController::appeared()
{
    refreshOpensAtLogin();
}

void GeneralSettingsController::refreshOpensAtLogin()
{
    const bool enabled = m_loginItem.isEnabled();
    if (enabled == m_opensAtLogin)
        return;
    m_opensAtLogin = enabled;
    emit opensAtLoginChanged();
}

} // namespace tesserine
