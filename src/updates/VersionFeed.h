// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/ProductLink.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>
#include <optional>

namespace tesserine {

// An offer carried by the version feed: a sentence, the title of its button and the address the
// button opens (already checked).
struct VersionCheckOffer {
    QString sentence;
    QString button;
    QUrl url;

    bool operator==(const VersionCheckOffer &) const = default;
};

// The values read from a version feed.
struct VersionFeed {
    // Never empty.
    QString latestVersion;
    // None when the feed names no address or one that was refused.
    std::optional<QUrl> downloadURL;
    QString title;
    QString info;
    std::optional<VersionCheckOffer> offer;
};

// The text of a feed's bytes, or none when they are not valid UTF-8.
std::optional<QString> decodedFeedText(const QByteArray &bytes);

// The feed is a text of tagged values, read without an XML parser: the value of a tag is what lies
// between its first opening tag and the first closing tag of the same name after it. Names match
// without regard to case and may have white space around them inside the brackets.

// The untrimmed content of the first <name>...</name>, or none. The same result as the lazy
// expression <\s*name\s*>([\s\S]*?)<\s*/\s*name\s*> matched case-insensitively, found in linear
// time (the expression backtracks quadratically over many opening tags that are never closed).
std::optional<QString> extractTag(const QString &name, const QString &text);

// The tag names to try for a language code ("it", "pt-BR", "de_DE"), most specific first; English
// for a language the feed does not carry.
QStringList languageTags(const QString &languageCode);
// The tag names for the language the interface is shown in.
QStringList languageTags();

// The value for the first of languages that text carries as a sub-tag (else English), trimmed; a
// text without any sub-tag stands for itself. None when the chosen value is empty and the text is
// not a plain value.
std::optional<QString> localizedValue(const QString &text, const QStringList &languages);

// The numbers of a dotted version: "2.10" is [2, 10], "1.2b3" [1, 2], "1..5" [1, 5].
QList<qint64> versionComponents(const QString &version);
// Whether latest is a higher version than current; missing places count as 0, so 2.0 equals 2.
bool isNewer(const QString &latest, const QString &current);

// The address as a URL if it may be opened from the feed: HTTPS, no user or password, on one of
// the allowed hosts.
std::optional<QUrl> checkedFeedURL(const QString &address,
                                   const ProductLinkConfiguration &links = ProductLinkConfiguration::current());
// The trimmed address, or the downloads page when it names the home page of one of the maker's
// domains (with or without one trailing slash).
QString normalizedDownloadAddress(const QString &address,
                                  const ProductLinkConfiguration &links = ProductLinkConfiguration::current());

// The offer block of a feed ("store", else "promo"), if it is switched on and complete.
std::optional<VersionCheckOffer>
parseOffer(const QString &text, const QStringList &languages,
           const ProductLinkConfiguration &links = ProductLinkConfiguration::current());
// None unless the feed names a non-empty version.
std::optional<VersionFeed> parseFeed(const QString &text, const QStringList &languages,
                                     const ProductLinkConfiguration &links = ProductLinkConfiguration::current());
std::optional<VersionFeed> parseFeed(const QString &text);

} // namespace tesserine
