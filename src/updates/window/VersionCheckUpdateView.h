// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "updates/VersionFeed.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tesserine {

// What the update window shows and does, fixed when the window is made: the feed's title and
// notes, which version is out and which one runs, the feed's offer, and the three buttons.
class VersionCheckUpdateView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the update window")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QString info READ info CONSTANT)
    Q_PROPERTY(bool hasOffer READ hasOffer CONSTANT)
    Q_PROPERTY(QString offerSentence READ offerSentence CONSTANT)
    Q_PROPERTY(QString offerButton READ offerButton CONSTANT)
    Q_PROPERTY(QString symbolGlyph READ symbolGlyph CONSTANT)
    Q_PROPERTY(QString symbolFamily READ symbolFamily CONSTANT)

public:
    explicit VersionCheckUpdateView(const VersionFeed &feed, QObject *parent = nullptr);

    QString title() const { return m_feed.title; }
    QString versionLine() const;
    QString info() const { return m_feed.info; }
    bool hasOffer() const { return m_feed.offer.has_value(); }
    QString offerSentence() const { return m_feed.offer ? m_feed.offer->sentence : QString(); }
    QString offerButton() const { return m_feed.offer ? m_feed.offer->button : QString(); }
    QString symbolGlyph() const;
    QString symbolFamily() const;

    // Where OK leads: the feed's download address, or the downloads page when it has none.
    QUrl downloadAddress() const;

    // Opens the offer's address; the window stays.
    Q_INVOKABLE void store();
    // Closes the window.
    Q_INVOKABLE void cancel();
    // Opens the download address, then closes the window.
    Q_INVOKABLE void ok();

signals:
    // The window is to close and be let go.
    void closeRequested();

private:
    VersionFeed m_feed;
};

} // namespace tesserine
