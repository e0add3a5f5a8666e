// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "aux_windows/CommandClosableWindow.h"
#include "updates/VersionCheckService.h"

#include <QObject>
#include <QPointer>

class QQmlEngine;

namespace tesserine {

// The application's side of a check: the update window and the two alerts. At most one update
// window exists; a later one replaces it.
class VersionCheckWindows : public QObject, public VersionCheckPresenter {
    Q_OBJECT

public:
    static constexpr int windowWidth = 520;
    static constexpr int minimumContentHeight = 180;

    explicit VersionCheckWindows(QQmlEngine &engine, QObject *parent = nullptr);
    ~VersionCheckWindows() override;

    void showUpdateWindow(const VersionFeed &feed) override;
    void showUpToDateAlert(const std::optional<VersionCheckOffer> &offer) override;
    void showUnavailableAlert() override;

    // The current update window, shown or closed; none before the first or after a button closed it.
    CommandClosableWindow *updateWindow() const { return m_updateWindow; }

private:
    void dropUpdateWindow();

    QQmlEngine &m_engine;
    QPointer<CommandClosableWindow> m_updateWindow;
};

} // namespace tesserine
