// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QString>
#include <QStringList>

namespace tesserine {

// The product's web endpoints, shared by the menus, the About window and the version check.
enum class ProductLink { Website, Privacy, Support, Help, Downloads, VersionFeed, Terms };

// Where the endpoints are, and what addresses read from the version feed may point to. The
// built-in values are chosen when building (the TESSERINE_LINK_* cache variables); tests replace
// the current configuration to talk to a local server.
struct ProductLinkConfiguration {
    QString website;
    QString privacy;
    QString support;
    QString help;
    QString downloads;
    QString versionFeed;
    QString terms;
    // Home pages of the maker's two domains: a download address equal to one of them stands for
    // the downloads page.
    QStringList siteRoots;
    // Host names, in lower case, that an address taken from the feed may have.
    QStringList allowedHosts;

    QString address(ProductLink link) const;

    static ProductLinkConfiguration builtIn();
    // The configuration in use: the built-in one until setCurrent replaces it.
    static const ProductLinkConfiguration &current();
    static void setCurrent(const ProductLinkConfiguration &configuration);
};

// Opens the endpoint of the current configuration in the user's browser. An address that does not
// parse as an absolute URL does nothing.
void openProductLink(ProductLink link);

} // namespace tesserine
