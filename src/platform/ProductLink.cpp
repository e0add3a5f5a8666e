// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/ProductLink.h"

#include "ProductLinkDefaults.h"

#include <QDesktopServices>
#include <QUrl>

namespace tesserine {

namespace {

// Keeps one process-wide set of product addresses and opens them in the browser. The set is filled
// from build-time constants on first use, with lists split at semicolons, and setCurrent can
// replace it. openProductLink looks an address up in the current set and hands it to the desktop
// only if it is a valid absolute URL.
QStringList splitList(const char *list)
{
    // Skipping empty parts makes "a;;b;" two entries, so a stray semicolon adds no blank host or
    // root.
    return QString::fromUtf8(list).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

ProductLinkConfiguration &currentConfiguration()
{
    // Built on first call. setCurrent assigns into this same object, so a reference obtained
    // earlier from current() shows the new values.
    static ProductLinkConfiguration configuration = ProductLinkConfiguration::builtIn();
    return configuration;
}

} // namespace

QString ProductLinkConfiguration::address(ProductLink link) const
{
    switch (link) {
    case ProductLink::Website:
        return website;
    case ProductLink::Privacy:
        return privacy;
    case ProductLink::Support:
        return support;
    case ProductLink::Help:
        return help;
    case ProductLink::Downloads:
        return downloads;
    case ProductLink::VersionFeed:
        return versionFeed;
    case ProductLink::Terms:
        return terms;
    }
    // Reached for a value outside the enumerators; openProductLink ignores the empty address.
    return QString();
}

ProductLinkConfiguration ProductLinkConfiguration::builtIn()
{
    namespace links = build::links;
    ProductLinkConfiguration configuration;
    configuration.website = QString::fromUtf8(links::website);
    configuration.privacy = QString::fromUtf8(links::privacy);
    configuration.support = QString::fromUtf8(links::support);
    configuration.help = QString::fromUtf8(links::help);
    configuration.downloads = QString::fromUtf8(links::downloads);
    configuration.versionFeed = QString::fromUtf8(links::versionFeed);
    configuration.terms = QString::fromUtf8(links::terms);
    configuration.siteRoots = splitList(links::siteRoots);
    for (const QString &host : splitList(links::allowedHosts))
        configuration.allowedHosts.append(host.toLower());
    return configuration;
}

const ProductLinkConfiguration &ProductLinkConfiguration::current()
{
    return currentConfiguration();
}

void ProductLinkConfiguration::setCurrent(const ProductLinkConfiguration &configuration)
{
    currentConfiguration() = configuration;
}

void openProductLink(ProductLink link)
{
    const QUrl url(ProductLinkConfiguration::current().address(link), QUrl::StrictMode);
    // An address without a scheme, such as "example.org/help", parses as valid but relative, so it
    // is dropped too.
    if (!url.isValid() || url.isRelative())
        return;
    QDesktopServices::openUrl(url);
}

} // namespace tesserine
