// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/Clock.h"
#include "platform/fake/FakeUserDefaults.h"
#include "updates/FeedServer.h"
#include "updates/VersionCheckService.h"

#include <QSignalSpy>
#include <QTest>

using namespace tesserine;
using namespace tesserine::test;

namespace {

// Runs the update check against a local HTTPS server and checks what is shown, in which order, and
// what is stored. The feed address goes into the process-wide link configuration, the service
// fetches it from a FeedServer route, and the presenter and the service's finish signal write to
// the same list, so one comparison covers result and order. init() renews server, routes and
// stored values for each row, and cleanup() restores the built-in links. A test has to set the
// address before it starts a check. The clock stands still so that the stored date can be compared
// exactly.
class FixedClock final : public Clock {
public:
    Date now() const override { return Date{790000000.0}; }
};

// Records what a check shows, in order, together with the end of the check.
class RecordingPresenter final : public VersionCheckPresenter {
public:
    // Not owned and used without a check, so initTestCase() has to set it before the first check
    // runs.
    QStringList *events = nullptr;
    void showUpdateWindow(const VersionFeed &feed) override
    {
        events->append(QStringLiteral("update window ") + feed.latestVersion);
    }
    void showUpToDateAlert(const std::optional<VersionCheckOffer> &offer) override
    {
        // The sentence follows only if there is an offer, so "up to date" and "up to date: Rate
        // us" tell the two cases apart.
        events->append(QStringLiteral("up to date") + (offer ? QStringLiteral(": ") + offer->sentence : QString()));
    }
    void showUnavailableAlert() override { events->append(QStringLiteral("unavailable")); }
};

// Carries no offer, which fetchOffer() relies on, while olderFeed does. The versions lie far
// apart, so 99.0 counts as newer and 0.0.1 as older than the running program.
const QByteArray newerFeed = "<lastversion>99.0</lastversion>\n<titletext><en>Big one</en></titletext>\n";
const QByteArray olderFeed = "<lastversion>0.0.1</lastversion>\n<store><enabled>yes</enabled><title>Rate us</title>"
                             "<button>Rate</button><url>https://127.0.0.1/rate</url></store>\n";

QByteArray paddedTo(const QByteArray &feed, qsizetype size)
{
    // Adds only trailing spaces, so the feed still reads the same and its length alone can decide
    // the outcome. size must not be below the feed's own length.
    return feed + QByteArray(size - feed.size(), ' ');
}

} // namespace

class TestVersionCheckService : public QObject {
    Q_OBJECT

    TestCertificates m_certificates;
    std::unique_ptr<FeedServer> m_server;
    FixedClock m_clock;
    // The service receives plain pointers to clock, defaults and presenter, so these members have
    // to outlive it; the tests keep the service in a local variable.
    FakeUserDefaults m_defaults;
    RecordingPresenter m_presenter;
    QStringList m_events;

    // The arguments serve the failure cases: without the trusting configuration the server's test
    // certificate is not accepted, and a short timeout keeps tests with a silent server quick.
    std::unique_ptr<VersionCheckService> makeService(bool trustsTestAuthority = true, int timeoutMilliseconds = 10000)
    {
        VersionCheckEnvironment environment;
        environment.defaults = &m_defaults;
        environment.clock = &m_clock;
        environment.presenter = &m_presenter;
        environment.timeoutMilliseconds = timeoutMilliseconds;
        if (trustsTestAuthority)
            environment.sslConfiguration = m_certificates.trustingClientConfiguration();
        auto service = std::make_unique<VersionCheckService>(environment);
        // Goes into the same list as the presenter's calls, which fixes whether the end comes
        // before or after what is shown.
        connect(service.get(), &VersionCheckService::versionCheckDidFinish, this,
                [this] { m_events.append(QStringLiteral("finished")); });
        return service;
    }

    void pointFeedAt(const QUrl &url)
    {
        ProductLinkConfiguration links = ProductLinkConfiguration::builtIn();
        links.versionFeed = url.toString();
        // The test server runs on the loopback address, so that host is added to the built-in
        // ones.
        links.allowedHosts.append(QStringLiteral("127.0.0.1"));
        ProductLinkConfiguration::setCurrent(links);
    }

    // Waits for the check's end and a little longer, so a second end or a late alert would show.
    bool waitForChecks(int count)
    {
        // The 15 seconds exceed the default request timeout of 10, so a check that runs into it
        // still ends within the wait.
        const bool ended = QTest::qWaitFor([&] { return m_events.count(QStringLiteral("finished")) >= count; }, 15000);
        QTest::qWait(50);
        return ended;
    }

private slots:
    void initTestCase()
    {
        // Made once and used by the server of each row. A failure here stops the run before any
        // test.
        m_certificates = TestCertificates::make();
        QVERIFY2(m_certificates.error.isEmpty(), qPrintable(m_certificates.error));
        m_presenter.events = &m_events;
    }

    void init()
    {
        m_server = std::make_unique<FeedServer>(m_certificates);
        QVERIFY(m_server->listen());
        m_server->routes.insert("/newer", {"200 OK", newerFeed});
        m_server->routes.insert("/older", {"200 OK", olderFeed});
        m_server->routes.insert("/error", {"404 Not Found", "<html><title>Not Found</title></html>"});
        m_server->routes.insert("/newer-with-error-status", {"503 Service Unavailable", newerFeed});
        // The timeout tests use this route, so they pair it with a limit of 300 ms instead of
        // waiting the usual 10 seconds.
        m_server->routes.insert("/silent", {"200 OK", {}, {}, true, true});
        m_server->routes.insert("/huge", {"200 OK", paddedTo(newerFeed, 5 * 1024 * 1024)});
        // The same body as /huge without an announced length, so the size limit must also hold
        // while the data comes in.
        m_server->routes.insert("/huge-unannounced", {"200 OK", paddedTo(newerFeed, 5 * 1024 * 1024), {}, false});
        // Exactly at the limit, so a check that already refused an equal size would fail.
        m_server->routes.insert("/just-fits", {"200 OK", paddedTo(newerFeed, VersionCheckService::maximumFeedBytes)});
        m_server->routes.insert("/empty", {"200 OK", ""});
        m_server->routes.insert("/white-space", {"200 OK", " \r\n\t "});
        // In UTF-8 the byte e9 opens a sequence of three bytes, but the body ends there. The
        // version before it is readable, yet the feed as a whole has to be refused.
        m_server->routes.insert("/latin1", {"200 OK", "<lastversion>99.0</lastversion> caf\xe9"});
        // The port is known only after listen(). The redirect to http needs it, because a change
        // of scheme takes an absolute address.
        const QByteArray port = QByteArray::number(m_server->url(QString()).port());
        m_server->routes.insert("/to-http", {"302 Found", {}, {"Location: http://127.0.0.1:" + port + "/newer"}});
        // A relative location keeps scheme, host and port, so this redirect stays on https.
        m_server->routes.insert("/to-https", {"301 Moved Permanently", {}, {"Location: /newer"}});
        m_events.clear();
        m_defaults = FakeUserDefaults();
    }

    void cleanup()
    {
        m_server.reset();
        // The link configuration is shared by the whole process; without this the next test would
        // start with the address of a server that is gone.
        ProductLinkConfiguration::setCurrent(ProductLinkConfiguration::builtIn());
    }

    void check_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("userInitiated");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("dateStored");
        const QString finished = QStringLiteral("finished");
        const QString window = QStringLiteral("update window 99.0");
        const QString unavailable = QStringLiteral("unavailable");
        // The end of a check is announced before anything is shown, so all the lists begin with
        // "finished".
        QTest::newRow("newer, automatic") << "/newer" << false << QStringList{finished, window} << true;
        QTest::newRow("newer, asked") << "/newer" << true << QStringList{finished, window} << true;
        QTest::newRow("older, asked: up to date with the offer")
            << "/older" << true << QStringList{finished, QStringLiteral("up to date: Rate us")} << true;
        // An automatic check keeps quiet unless there is a newer version; the same goes for the
        // failure two rows below.
        QTest::newRow("older, automatic: nothing shown") << "/older" << false << QStringList{finished} << true;
        QTest::newRow("error page, asked") << "/error" << true << QStringList{finished, unavailable} << false;
        QTest::newRow("error page, automatic") << "/error" << false << QStringList{finished} << false;
        // The body decides, not the status. /error fails because its page holds no version, while
        // this 503 carries a complete feed.
        QTest::newRow("feed behind an error status still counts")
            << "/newer-with-error-status" << false << QStringList{finished, window} << true;
        QTest::newRow("5 MB announced") << "/huge" << true << QStringList{finished, unavailable} << false;
        QTest::newRow("5 MB unannounced") << "/huge-unannounced" << true << QStringList{finished, unavailable} << false;
        QTest::newRow("exactly 1 MiB") << "/just-fits" << false << QStringList{finished, window} << true;
        QTest::newRow("empty body") << "/empty" << true << QStringList{finished, unavailable} << false;
        QTest::newRow("white space only") << "/white-space" << true << QStringList{finished, unavailable} << false;
        QTest::newRow("not UTF-8") << "/latin1" << true << QStringList{finished, unavailable} << false;
        QTest::newRow("redirect to http refused") << "/to-http" << true << QStringList{finished, unavailable} << false;
        QTest::newRow("redirect to https followed") << "/to-https" << false << QStringList{finished, window} << true;
    }
    void check()
    {
        QFETCH(QString, path);
        QFETCH(bool, userInitiated);
        QFETCH(QStringList, events);
        QFETCH(bool, dateStored);
        pointFeedAt(m_server->url(path));
        const auto service = makeService();
        service->checkForUpdates(userInitiated);
        QVERIFY(waitForChecks(1));
        QCOMPARE(m_events, events);
        // The date marks a usable answer, not a mere attempt: after a failure the key stays
        // absent.
        QCOMPARE(m_defaults.dateValue(lastSuccessfulUpdateCheckDateKey).has_value(), dateStored);
        if (dateStored)
            QCOMPARE(*m_defaults.dateValue(lastSuccessfulUpdateCheckDateKey), m_clock.now().toDateTime());
    }

    void requestIsAPlainGetNamingTheProduct()
    {
        pointFeedAt(m_server->url(QStringLiteral("/older")));
        const auto service = makeService();
        service->checkForUpdates(false);
        QVERIFY(waitForChecks(1));
        // One check makes one request, with no retry or second fetch.
        QCOMPARE(m_server->requests.size(), 1);
        const QList<QByteArray> lines = m_server->requests.first().split('\n');
        QCOMPARE(lines.first().trimmed(), QByteArray("GET /older HTTP/1.1"));
        // The text was split at the line feed only, so header lines still end in a carriage
        // return.
        QVERIFY2(lines.contains("User-Agent: Tesserine\r"), m_server->requests.first().constData());
        QVERIFY(!m_server->requests.first().contains("Cookie"));

        // Timeout and cache settings cannot be seen in what the server receives, so the request is
        // built once more and inspected. The 10000 is the default of makeService().
        const QNetworkRequest request = service->feedRequest(m_server->url(QStringLiteral("/older")));
        QCOMPARE(request.transferTimeout(), 10000);
        QCOMPARE(request.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(),
                 int(QNetworkRequest::AlwaysNetwork));
        QCOMPARE(request.attribute(QNetworkRequest::CacheSaveControlAttribute).toBool(), false);
    }

    void serverThatNeverAnswersTimesOut()
    {
        pointFeedAt(m_server->url(QStringLiteral("/silent")));
        // The user asked for this check, so the timeout has to be reported and not just end the
        // check.
        const auto service = makeService(true, 300);
        service->checkForUpdates(true);
        QVERIFY(waitForChecks(1));
        QCOMPARE(m_events, (QStringList{QStringLiteral("finished"), QStringLiteral("unavailable")}));
        QVERIFY(!m_defaults.contains(lastSuccessfulUpdateCheckDateKey));
    }

    void untrustedCertificateFails()
    {
        pointFeedAt(m_server->url(QStringLiteral("/newer")));
        const auto service = makeService(false);
        service->checkForUpdates(true);
        QVERIFY(waitForChecks(1));
        QCOMPARE(m_events, (QStringList{QStringLiteral("finished"), QStringLiteral("unavailable")}));
        // The TLS handshake fails before any HTTP is sent, so the server must not have seen a
        // request.
        QVERIFY(m_server->requests.isEmpty());
    }

    void feedAddressMustBeHttps_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:1/newer");
        QTest::newRow("does not parse") << QStringLiteral("https://exa mple/feed");
        QTest::newRow("empty") << QString();
    }
    void feedAddressMustBeHttps()
    {
        QFETCH(QString, address);
        ProductLinkConfiguration links = ProductLinkConfiguration::builtIn();
        // Set directly and not through pointFeedAt(), which takes a QUrl and could not pass on a
        // text that does not parse.
        links.versionFeed = address;
        ProductLinkConfiguration::setCurrent(links);
        const auto service = makeService();
        service->checkForUpdates(true);
        service->checkForUpdates(false);
        // No event loop runs between the calls and this line, so both checks have to end at once.
        // The asked one adds "unavailable", the automatic one only its end.
        QCOMPARE(m_events,
                 (QStringList{QStringLiteral("finished"), QStringLiteral("unavailable"), QStringLiteral("finished")}));
    }

    void overlappingChecksEachEndOnce()
    {
        pointFeedAt(m_server->url(QStringLiteral("/newer")));
        const auto service = makeService();
        service->checkForUpdates(false);
        service->checkForUpdates(true);
        QVERIFY(waitForChecks(2));
        // The second check neither cancels nor joins the first. Each reports its own end with its
        // window right after it, so the pairs do not mix.
        QCOMPARE(m_events, (QStringList{QStringLiteral("finished"), QStringLiteral("update window 99.0"),
                                        QStringLiteral("finished"), QStringLiteral("update window 99.0")}));
    }

    void fetchOffer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("sentence"); // empty: none
        QTest::newRow("offer") << "/older" << QStringLiteral("Rate us");
        QTest::newRow("feed without offer") << "/newer" << QString();
        QTest::newRow("error page") << "/error" << QString();
        QTest::newRow("too large") << "/huge" << QString();
        QTest::newRow("never answers") << "/silent" << QString();
        QTest::newRow("no feed address") << QString() << QString();
    }
    void fetchOffer()
    {
        QFETCH(QString, path);
        QFETCH(QString, sentence);
        // An empty path stands for a configuration without a feed address, as an empty QUrl turns
        // into an empty string.
        pointFeedAt(path.isEmpty() ? QUrl() : m_server->url(path));
        const auto service = makeService(true, 300);
        int calls = 0;
        std::optional<VersionCheckOffer> offer;
        service->fetchOffer([&](std::optional<VersionCheckOffer> result) {
            ++calls;
            offer = result;
        });
        // The answer must arrive later through the event loop, even without an address to ask; a
        // callback made inside fetchOffer() would already have counted 1.
        QCOMPARE(calls, 0);
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 15000);
        // A missing offer is compared as an empty sentence, matching the empty column.
        QCOMPARE(offer ? offer->sentence : QString(), sentence);
        // Leaves time for a second callback, which the repeated count would reveal.
        QTest::qWait(50);
        QCOMPARE(calls, 1);
        // Neither stored nor announced.
        QVERIFY(m_defaults.writes().isEmpty());
        // Fetching an offer is not a check: it sends no finish signal and shows nothing, even on
        // failure.
        QVERIFY(m_events.isEmpty());
    }
};

// The presenter only records, so no window opens and a core application with its event loop is
// enough.
QTEST_GUILESS_MAIN(TestVersionCheckService)
#include "test_version_check_service.moc"
