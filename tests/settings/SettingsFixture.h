// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/BoardPreferences.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"
#include "settings/GeneralSettingsController.h"
#include "settings/LoginItem.h"
#include "settings/SettingsRootController.h"
#include "settings/SettingsWindow.h"
#include "settings/SettingsWindowController.h"
#include "settings/UpdatesSettingsController.h"
#include "support/QuickItems.h"
#include "updates/UpdatePreferences.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace tesserine::test {

// One settings window over in-memory defaults, a virtual main queue and an autostart folder of its
// own, with the shared board preferences the views bind to.
struct SettingsFixture {
    // An empty autostartFolder means the fixture's own temporary folder. Passing one lets a test
    // prepare or inspect the autostart files itself. The shared preferences are installed before
    // the first window is built, because its views bind to them.
    explicit SettingsFixture(const QVariantHash &storedDefaults = {}, const QString &autostartFolder = QString())
        : defaults(seeded(storedDefaults)), loginItem(autostartFolder.isEmpty() ? autostart.path() : autostartFolder,
                                                      QStringLiteral("/opt/tesserine/bin/tesserine"))
    {
        BoardPreferences::installShared(&preferences);
        useVersionCheck(nullptr);
    }
    // The window has to go first: its views are bound to the shared preferences, which are
    // withdrawn next, before the preferences member itself is destroyed.
    ~SettingsFixture()
    {
        settings.reset();
        BoardPreferences::installShared(nullptr);
    }

    // A new settings window whose check button runs service's checks.
    void useVersionCheck(VersionCheckService *service)
    {
        // Drops the old window before building the new one, so two never exist on the same engine.
        // Items and windows fetched earlier must be fetched again. The service may be null and
        // isn't owned here, so it has to outlive the window.
        settings.reset();
        SettingsEnvironment environment;
        environment.defaults = &defaults;
        environment.scheduler = &scheduler;
        environment.updatePreferences = &updatePreferences;
        environment.versionCheck = service;
        environment.loginItem = &loginItem;
        settings = std::make_unique<SettingsWindowController>(engine, environment);
    }

    // presentSettings and every settling and fitting it schedules.
    void present(int tab)
    {
        settings->presentSettings(tab);
        QVERIFY(window() && QTest::qWaitForWindowExposed(window()));
        // Moves virtual time just past the settle delay, so the scheduled work runs without real
        // waiting.
        scheduler.advance(SettingsWindowController::settleDelay + 0.1);
    }
    SettingsWindow *window() const { return settings->window(); }
    QQuickItem *item(const QString &name) const
    {
        const QList<QQuickItem *> found = itemsNamed(settings->rootView(), name);
        // A missing or repeated name stops the whole run, so a test can't go on with the wrong
        // item.
        if (found.size() != 1)
            qFatal("%lld items named %s in the settings window", qlonglong(found.size()), qPrintable(name));
        return found.first();
    }
    // The switch of a SettingsSwitchRow.
    QQuickItem *switchOf(const QString &row) const { return itemsNamed(item(row), QStringLiteral("switch")).value(0); }
    // Clicks the centre of the item: one 40 by 20 in size is hit at (20, 10), mapped to the scene.
    // The null check also covers switchOf, which gives null for a row without a switch.
    void click(QQuickItem *target) const
    {
        QVERIFY(target && target->isVisible());
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // Members are built in this order, whatever the constructor's list says: autostart has to
    // precede loginItem, which may use its path, and defaults has to precede both preference
    // objects.
    QTemporaryDir autostart;
    FakeScheduler scheduler;
    FakeUserDefaults defaults;
    BoardPreferences preferences{defaults};
    UpdatePreferences updatePreferences{defaults};
    LoginItem loginItem;
    QQmlEngine engine;
    std::unique_ptr<SettingsWindowController> settings;

private:
    // Static because it runs while the members are still being built; it fills a separate object
    // and returns it by value.
    static FakeUserDefaults seeded(const QVariantHash &values)
    {
        FakeUserDefaults seededDefaults;
        for (auto it = values.begin(); it != values.end(); ++it)
            seededDefaults.seed(it.key(), it.value());
        return seededDefaults;
    }
};

} // namespace tesserine::test
