// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "updates/window/VersionCheckUpdateView.h"

#include "platform/ProductLink.h"
#include "platform/Symbols.h"
#include "updates/ApplicationInfo.h"

#include <QDesktopServices>

namespace tesserine {

VersionCheckUpdateView::VersionCheckUpdateView(const VersionFeed &feed, QObject *parent) : QObject(parent), m_feed(feed)
{}

QString VersionCheckUpdateView::versionLine() const
{
    return qtTrId("updates.window.versionLine").arg(m_feed.latestVersion, appShortVersion());
}

QString VersionCheckUpdateView::symbolGlyph() const
{
    return tesserine::symbolGlyph(QStringLiteral("arrow.down.circle"));
}

QString VersionCheckUpdateView::symbolFamily() const
{
    return symbolFontFamily();
}

QUrl VersionCheckUpdateView::downloadAddress() const
{
    if (m_feed.downloadURL)
        return *m_feed.downloadURL;
    return QUrl(ProductLinkConfiguration::current().downloads, QUrl::StrictMode);
}

void VersionCheckUpdateView::store()
{
    if (m_feed.offer)
        QDesktopServices::openUrl(m_feed.offer->url);
}

void VersionCheckUpdateView::cancel()
{
    emit closeRequested();
}

void VersionCheckUpdateView::ok()
{
    if (m_feed.downloadURL)
        QDesktopServices::openUrl(*m_feed.downloadURL);
    else
        openProductLink(ProductLink::Downloads);
    emit closeRequested();
}

} // namespace tesserine
