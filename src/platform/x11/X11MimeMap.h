// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace tesserine {

// How pasteboard type identifiers map onto X11 selection targets (MIME types and the classic
// atoms), and what the pasteboard fetches of another client's content. Pure functions, shared by
// reading and writing.
namespace x11mime {

// The type identifiers offered by an owner with these targets, in target order, each once.
// `text/html` stands in for RTF when no RTF target is offered.
QStringList typesForTargets(const QStringList &targets);
// The targets one written flavour is offered under, best first.
QStringList targetsForType(const QString &type);
// True for the targets that are protocol machinery, never content.
bool isPseudoTarget(const QString &target);
// An `image/*` target Qt decodes that has no type identifier of its own (read as image objects).
bool isImageObjectTarget(const QString &target);
// URLs of a `text/uri-list` (CRLF or LF, `#` comments, a trailing NUL or none) or
// `x-special/gnome-copied-files` body (its first line the operation, "copy" or "cut").
QList<QUrl> parseUriList(const QByteArray &data);
QByteArray uriList(const QList<QUrl> &urls);

// Where fetched data is filed besides the type identifiers: image objects decoded from another
// image format, and HTML still to be converted to RTF.
inline const QString imageObjectKey = QStringLiteral("x-tesserine-image-object");
inline const QString htmlKey = QStringLiteral("x-tesserine-html");

// One target to fetch for the current owner.
struct Fetch {
    QString key; // a type identifier, or one of the keys above
    QString target;
    bool operator==(const Fetch &) const = default;
};

// What to fetch for an owner with these targets, in the order capture prefers them. A copy
// marked as a secret is never fetched at all.
QList<Fetch> fetchPlan(const QStringList &targets);
// The order in which capture tries the types; lower first.
int captureRank(const QString &key);

} // namespace x11mime

} // namespace tesserine
