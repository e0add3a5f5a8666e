// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/Workspace.h"

#include <QDesktopServices>
#include <QSet>

namespace tesserine {

int ActivationObservers::add(Workspace::ActivationHandler handler)
{
    const int token = m_nextToken++;
    m_handlers.insert(token, std::move(handler));
    return token;
}

void ActivationObservers::notify(const std::optional<RunningApplication> &app) const
{
    const auto handlers = m_handlers; // a handler may add or remove observers
    for (const auto &handler : handlers)
        handler(app);
}

QList<RunningApplication> distinctApplications(const QList<RunningApplication> &apps)
{
    QList<RunningApplication> distinct;
    QSet<QString> seen;
    for (const RunningApplication &app : apps) {
        // A name can never be mistaken for an identifier: identifiers hold no line break.
        const QString key =
            app.bundleIdentifier ? *app.bundleIdentifier : QStringLiteral("\n") + app.localizedName.value_or(QString());
        if (seen.contains(key))
            continue;
        seen.insert(key);
        distinct.append(app);
    }
    return distinct;
}

void openWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")))
        return;
    QDesktopServices::openUrl(url);
}

} // namespace tesserine
