// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "updates/VersionCheckService.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "updates/ApplicationInfo.h"
#include "updates/UpdatePreferences.h"
#include "updates/UpdatesLogging.h"

#include <QNetworkReply>
#include <memory>

namespace tesserine {

namespace {

// Fetches the version feed, judges it and passes the outcome to a presenter. A check runs from
// checkForUpdates() through download() to handleResponse(), which parses the body, records the
// date, signals the end and then asks for a window or an alert. fetchOffer() uses the same
// download but only hands back the offer. Download results arrive through a queued call, whereas
// an unusable feed address ends a check before checkForUpdates() returns. The shared pointer below
// does not own its service and has to be set before the launch check, which does nothing without
// it.
VersionCheckService *sharedService = nullptr;

// Qt reports HTTP error statuses as reply errors; the body of such a response is still read, as
// any other, since only the feed's content decides.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    // Timeouts, failed TLS handshakes and aborted transfers end up here. They leave no complete
    // response, so download() reports none.
    default:
        return false;
    }
}

} // namespace

VersionCheckService::VersionCheckService(VersionCheckEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{}

VersionCheckService::~VersionCheckService()
{
    // Without this, shared() would return a dangling pointer. Destroying a service that is not the
    // installed one leaves the pointer alone.
    if (sharedService == this)
        sharedService = nullptr;
}

VersionCheckService *VersionCheckService::shared()
{
    return sharedService;
}

void VersionCheckService::installShared(VersionCheckService *service)
{
    sharedService = service;
}

std::optional<QUrl> VersionCheckService::feedURL()
{
    // Strict mode rejects malformed addresses instead of repairing them. QUrl lower-cases the
    // scheme while parsing, so an address written with "HTTPS" passes too. The host is tested
    // separately because a URL can be valid without one.
    const QUrl url(ProductLinkConfiguration::current().versionFeed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QNetworkRequest VersionCheckService::feedRequest(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Manual control in both directions keeps the network manager's cookie jar out of the
    // exchange.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Each redirect is looked at: only HTTPS targets are followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(m_environment.timeoutMilliseconds);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tesserine"));
    // Uncompressed, so the size limit holds for what is kept in memory, not for what is sent.
    request.setRawHeader("Accept-Encoding", "identity");
    // Left unset, the request keeps Qt's default TLS configuration.
    if (m_environment.sslConfiguration)
        request.setSslConfiguration(*m_environment.sslConfiguration);
    return request;
}

void VersionCheckService::download(const QUrl &url, std::function<void(std::optional<QByteArray>)> done)
{
    // The slots below gather the body and watch redirects, the announced length and the real size;
    // finished then settles the outcome. Body and flag are held by shared pointers because every
    // slot captures its own copy of the pointer and all must see the same state.
    QNetworkReply *reply = m_network.get(feedRequest(url));
    auto body = std::make_shared<QByteArray>();
    auto refused = std::make_shared<bool>(false);
    const auto refuse = [reply, refused](const char *why) {
        qCWarning(lcUpdates) << "version feed refused:" << why;
        *refused = true;
        // abort() can emit finished before it returns, so the flag has to be set by then.
        // Otherwise that slot would log the cancellation as a second failure.
        reply->abort();
    };

    // Under the policy set in feedRequest(), Qt waits at each redirect until redirectAllowed is
    // emitted.
    connect(reply, &QNetworkReply::redirected, reply, [reply, refuse](const QUrl &target) {
        if (target.scheme() == QLatin1String("https"))
            emit reply->redirectAllowed();
        else
            refuse("redirect to a non-HTTPS address");
    });
    // Ends an oversized transfer before its body arrives. The length may be missing or wrong, so
    // the bytes are counted as well. A body of exactly 1048576 bytes is still accepted.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > maximumFeedBytes)
            refuse("announced body too large");
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body, refused, refuse] {
        if (*refused)
            return;
        // One byte past the limit is enough to prove an excess and keeps memory bounded: with
        // 1048570 bytes held, at most 7 more are read.
        body->append(reply->read(maximumFeedBytes + 1 - body->size()));
        if (body->size() > maximumFeedBytes)
            refuse("body too large");
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, refused, done = std::move(done)] {
        // The reply is still emitting this signal, so it must not be deleted on the spot.
        reply->deleteLater();
        // Collects what was still buffered when the transfer ended. After an abort the reply is
        // closed and can't be read.
        if (!*refused && reply->isOpen()) {
            body->append(reply->read(maximumFeedBytes + 1 - body->size()));
            if (body->size() > maximumFeedBytes || reply->bytesAvailable() > 0) {
                qCWarning(lcUpdates) << "version feed refused: body too large";
                *refused = true;
            }
        }
        const QNetworkReply::NetworkError error = reply->error();
        // A refusal has already been logged with its own reason.
        if (!*refused && error != QNetworkReply::NoError && !isHttpStatusError(error))
            qCWarning(lcUpdates) << "version feed not fetched:" << error;
        // An empty response yields an empty body, not none. handleResponse() fails the check
        // either way, but logs only the former as unreadable.
        std::optional<QByteArray> result;
        if (!*refused && (error == QNetworkReply::NoError || isHttpStatusError(error)))
            result = *body;
        // Handled on a turn of its own, outside the network code's signals: the result may open
        // a modal alert.
        QMetaObject::invokeMethod(
            this, [done, result] { done(result); }, Qt::QueuedConnection);
    });
}

void VersionCheckService::checkForUpdates(bool userInitiated)
{
    const std::optional<QUrl> url = feedURL();
    // Takes the same path as a failed download, so the finish signal and the user's alert still
    // come.
    if (!url) {
        qCWarning(lcUpdates) << "version feed address is not an HTTPS URL";
        handleResponse(std::nullopt, userInitiated);
        return;
    }
    download(*url, [this, userInitiated](std::optional<QByteArray> body) { handleResponse(body, userInitiated); });
}

void VersionCheckService::handleResponse(const std::optional<QByteArray> &body, bool userInitiated)
{
    VersionCheckPresenter *presenter = m_environment.presenter;
    std::optional<VersionFeed> feed;
    if (body) {
        const std::optional<QString> text = decodedFeedText(*body);
        // Invalid UTF-8, blank text and text without a version all leave feed unset and share the
        // warning below.
        if (text && !text->trimmed().isEmpty())
            feed = parseFeed(*text);
        if (!feed)
            qCWarning(lcUpdates) << "version feed unreadable:" << body->size() << "bytes";
    }
    if (!feed) {
        // The signal goes first because the alert may be modal and would hold listeners up until
        // it is closed. A failed automatic check shows nothing.
        emit versionCheckDidFinish();
        if (userInitiated && presenter)
            presenter->showUnavailableAlert();
        return;
    }

    // Recorded whether or not the version is newer, and before the signal, so that listeners find
    // the new date. If either object is missing, nothing is stored.
    if (m_environment.defaults && m_environment.clock)
        m_environment.defaults->setDate(lastSuccessfulUpdateCheckDateKey, m_environment.clock->now().toDateTime());
    const bool newer = isNewer(feed->latestVersion, appShortVersion());
    emit versionCheckDidFinish();
    if (!presenter)
        return;
    // A newer version is shown for automatic checks too; being up to date is reported only to a
    // user who asked.
    if (newer)
        presenter->showUpdateWindow(*feed);
    else if (userInitiated)
        presenter->showUpToDateAlert(feed->offer);
}

void VersionCheckService::fetchOffer(std::function<void(std::optional<VersionCheckOffer>)> done)
{
    const std::optional<QUrl> url = feedURL();
    if (!url) {
        // Queued so that done does not run inside this call, just as on the download path.
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    download(*url, [done = std::move(done)](std::optional<QByteArray> body) {
        // A missing body, invalid UTF-8 and an unusable offer all reach done as none.
        const std::optional<QString> text = body ? decodedFeedText(*body) : std::nullopt;
        done(text ? parseOffer(*text, languageTags()) : std::nullopt);
    });
}

void startUpdateCheckIfEnabled()
{
    VersionCheckService *service = VersionCheckService::shared();
    // The service is tested first, so without one the shared preferences are not created here.
    // Passing false keeps failures and "up to date" silent.
    if (service && UpdatePreferences::shared().autoCheckForUpdates())
        service->checkForUpdates(false);
}

} // namespace tesserine
