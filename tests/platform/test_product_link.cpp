// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/ProductLink.h"
#include "support/UrlCatcher.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>

using namespace tesserine;
using namespace tesserine::test;

// Checks the built-in product addresses and what openProductLink() does with the current
// configuration. While a test runs, Qt's URL handlers lead to m_catcher, so an opened link is
// recorded and no browser starts. Handlers and configuration are global to the process, so init()
// and cleanup() set them up and put them back around each test.
class TestProductLink : public QObject {
    Q_OBJECT

    UrlCatcher m_catcher;

private slots:
    void init()
    {
        // The catcher lives as long as the test object, so links recorded by an earlier test would
        // otherwise count here.
        m_catcher.opened.clear();
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_catcher, "open");
        // Local files are caught too, so an address mistaken for a path would show up in the
        // record.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "open");
    }
    // Runs after a failed test as well. The handlers hold a pointer to m_catcher and must be gone
    // before it is, and a changed configuration would leak into the next test.
    void cleanup()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        ProductLinkConfiguration::setCurrent(ProductLinkConfiguration::builtIn());
    }

    void builtInEndpointsAreHttpsOnTheMakersHosts_data()
    {
        QTest::addColumn<ProductLink>("link");
        QTest::newRow("website") << ProductLink::Website;
        QTest::newRow("privacy") << ProductLink::Privacy;
        QTest::newRow("support") << ProductLink::Support;
        QTest::newRow("help") << ProductLink::Help;
        QTest::newRow("downloads") << ProductLink::Downloads;
        QTest::newRow("version feed") << ProductLink::VersionFeed;
        QTest::newRow("terms") << ProductLink::Terms;
    }
    void builtInEndpointsAreHttpsOnTheMakersHosts()
    {
        QFETCH(ProductLink, link);
        const ProductLinkConfiguration configuration = ProductLinkConfiguration::builtIn();
        // Strict mode rejects malformed text that the tolerant default would quietly repair.
        const QUrl url(configuration.address(link), QUrl::StrictMode);
        QVERIFY2(url.isValid() && url.scheme() == QLatin1String("https"), qPrintable(url.toString()));
        QVERIFY2(configuration.allowedHosts.contains(url.host()), qPrintable(url.host()));
    }

    void builtInSiteRootsAreTwoAllowedHomePages()
    {
        const ProductLinkConfiguration configuration = ProductLinkConfiguration::builtIn();
        // The counts are pinned, so adding or removing a root or a host means changing this test
        // as well.
        QCOMPARE(configuration.siteRoots.size(), 2);
        QCOMPARE(configuration.allowedHosts.size(), 4);
        for (const QString &root : configuration.siteRoots) {
            const QUrl url(root, QUrl::StrictMode);
            QVERIFY2(url.scheme() == QLatin1String("https") && configuration.allowedHosts.contains(url.host()),
                     qPrintable(root));
            // Compared with an address whose one trailing slash is already gone.
            QVERIFY(!root.endsWith(QLatin1Char('/')));
        }
        // QUrl::host() returns lower case, so an entry with a capital letter could never match it.
        for (const QString &host : configuration.allowedHosts)
            QCOMPARE(host, host.toLower());
    }

    void openingUsesTheCurrentConfiguration()
    {
        ProductLinkConfiguration configuration = ProductLinkConfiguration::builtIn();
        // Only this address is replaced. Opening Terms as well shows that the other links keep
        // their built-in values.
        configuration.support = QStringLiteral("https://127.0.0.1:8443/support");
        ProductLinkConfiguration::setCurrent(configuration);
        openProductLink(ProductLink::Support);
        openProductLink(ProductLink::Terms);
        // The comparison covers the order and the count too, so a link opened twice would fail.
        QCOMPARE(m_catcher.opened, (QList<QUrl>{QUrl(QStringLiteral("https://127.0.0.1:8443/support")),
                                                QUrl(ProductLinkConfiguration::builtIn().terms)}));
    }

    void anAddressThatDoesNotParseOpensNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << QString();
        QTest::newRow("space in the host") << QStringLiteral("https://tesserine .app/help");
        // QUrl accepts a relative address as valid, so checking validity alone would not rule this
        // one out.
        QTest::newRow("relative") << QStringLiteral("help/index.html");
        // A port can be at most 65535.
        QTest::newRow("bad port") << QStringLiteral("https://tesserine.app:99999/help");
    }
    void anAddressThatDoesNotParseOpensNothing()
    {
        QFETCH(QString, address);
        ProductLinkConfiguration configuration = ProductLinkConfiguration::builtIn();
        configuration.help = address;
        ProductLinkConfiguration::setCurrent(configuration);
        openProductLink(ProductLink::Help);
        // init() emptied the record, so any entry here comes from this call.
        QVERIFY(m_catcher.opened.isEmpty());
    }
};

QTEST_MAIN(TestProductLink)
#include "test_product_link.moc"
