// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/UserDefaultsKeys.h"
#include "updates/VersionFeed.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QSslConfiguration>
#include <functional>
#include <optional>

namespace tesserine {

class Clock;
class UserDefaults;

// Set to the current date whenever a feed was downloaded and read, whatever it said (the key is
// spelt in platform/UserDefaultsKeys.h).
inline const QString &lastSuccessfulUpdateCheckDateKey = DefaultsKeys::lastSuccessfulUpdateCheckDate.name;
// The name the check's end goes by (the service's versionCheckDidFinish signal).
inline const QString versionCheckDidFinishNotification = QStringLiteral("TesserineVersionCheckDidFinish");

// What a check shows. The application shows windows and alerts; tests record the calls.
class VersionCheckPresenter {
public:
    virtual ~VersionCheckPresenter() = default;
    virtual void showUpdateWindow(const VersionFeed &feed) = 0;
    virtual void showUpToDateAlert(const std::optional<VersionCheckOffer> &offer) = 0;
    virtual void showUnavailableAlert() = 0;
};

struct VersionCheckEnvironment {
    UserDefaults *defaults = nullptr;
    Clock *clock = nullptr;
    VersionCheckPresenter *presenter = nullptr;
    // Replaces Qt's default TLS configuration, for example to trust a test's own certificate
    // authority. Certificates are always verified.
    std::optional<QSslConfiguration> sslConfiguration;
    // Without a byte for this long, a request fails.
    int timeoutMilliseconds = 10000;
};

// Finds out whether a newer version has been published: downloads the version feed over HTTPS and
// either shows the update window or, when the user asked, says that this version is up to date or
// that the check failed. Nothing from the feed is ever run or downloaded; its addresses are only
// opened in the browser. Runs on the GUI thread.
class VersionCheckService : public QObject {
    Q_OBJECT

public:
    using Feed = VersionFeed;
    // A longer response counts as unreadable.
    static constexpr qint64 maximumFeedBytes = 1024 * 1024;

    explicit VersionCheckService(VersionCheckEnvironment environment, QObject *parent = nullptr);
    ~VersionCheckService() override;

    // The instance the application's commands use; none until installShared.
    static VersionCheckService *shared();
    static void installShared(VersionCheckService *service);

    // One check. Every check ends with exactly one versionCheckDidFinish, emitted before any
    // window or alert of that check. Checks may overlap.
    void checkForUpdates(bool userInitiated);
    // The feed's offer, or none, handed to done on a later turn of the event loop. Nothing is
    // stored and nothing is shown.
    void fetchOffer(std::function<void(std::optional<VersionCheckOffer>)> done);

    // The feed address of the current product links, when it is an absolute HTTPS URL.
    static std::optional<QUrl> feedURL();
    // The GET request for the feed: never from or into a cache, no cookies, "User-Agent: Tesserine".
    QNetworkRequest feedRequest(const QUrl &url) const;

signals:
    void versionCheckDidFinish();

private:
    // Calls done with the body, or none when the transfer failed or was refused.
    void download(const QUrl &url, std::function<void(std::optional<QByteArray>)> done);
    void handleResponse(const std::optional<QByteArray> &body, bool userInitiated);

    VersionCheckEnvironment m_environment;
    QNetworkAccessManager m_network;
};

// The launch's automatic check, not the user's: runs when the shared service is installed and the
// user keeps the automatic check on.
void startUpdateCheckIfEnabled();

} // namespace tesserine
