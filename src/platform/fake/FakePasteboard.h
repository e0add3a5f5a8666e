// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/Pasteboard.h"

#include <QHash>

namespace tesserine {

// In-memory pasteboard. Tests put content on it as another application would (offer...), and
// read back what the code under test wrote.
class FakePasteboard final : public Pasteboard {
public:
    struct Item {
        QStringList types;
    };

    qint64 changeCount() const override { return m_changeCount; }
    QStringList types() const override { return m_types; }
    // Offered data over the limit reads as none, as a transfer stopped midway.
    void setTransferLimits(TransferLimits limits) override { m_transferLimits = limits; }
    TransferLimits transferLimits() const { return m_transferLimits; }
    QList<PasteboardItem> pasteboardItems() const override { return m_items; }
    std::optional<QByteArray> dataForType(const QString &type) const override;
    std::optional<QString> stringForType(const QString &type) const override;
    bool canReadURLs() const override { return !m_urls.isEmpty(); }
    QList<QUrl> readURLs() const override { return m_urls; }
    bool canReadImages() const override { return !m_images.isEmpty(); }
    QList<QImage> readImages() const override { return m_images; }
    void setArrivalHandler(std::function<void()> handler) override { m_arrivalHandler = std::move(handler); }

    void clearContents() override;
    bool setData(const QByteArray &data, const QString &type) override;
    // Made on the first read, as a real clipboard makes it on a program's first request.
    bool setDataLater(std::function<std::optional<QByteArray>()> make, const QString &type) override;
    bool setString(const QString &string, const QString &type) override;
    bool writeURLs(const QList<QUrl> &urls) override;

    // --- test side -----------------------------------------------------------------------
    // Another application's copy: a new change with nothing on it yet.
    void beginForeignCopy();
    // Offers a type; data may be absent (a marker, or promised data that is not there yet).
    void offer(const QString &type, std::optional<QByteArray> data = std::nullopt);
    void offerString(const QString &text);
    void offerURLs(const QList<QUrl> &urls);
    void offerImage(const QImage &image);
    // Provides late data for a type already offered, without a new change.
    void provideLater(const QString &type, const QByteArray &data) { m_data[type] = data; }

    // Tells the arrival handler that the copy's data is all there, as a pasteboard that fetches
    // in the background does.
    void announceArrival() const
    {
        if (m_arrivalHandler)
            m_arrivalHandler();
    }
    bool hasArrivalHandler() const { return bool(m_arrivalHandler); }

    // The flavours written since the last clearContents, in write order.
    const QStringList &writtenTypes() const { return m_writtenTypes; }
    int clearCount() const { return m_clearCount; }

private:
    void addType(const QString &type);

    qint64 m_changeCount = 1;
    TransferLimits m_transferLimits;
    QStringList m_types;
    QList<PasteboardItem> m_items;
    mutable QHash<QString, QByteArray> m_data;
    mutable QHash<QString, std::function<std::optional<QByteArray>()>> m_later;
    QList<QUrl> m_urls;
    QList<QImage> m_images;
    QStringList m_writtenTypes;
    int m_clearCount = 0;
    std::function<void()> m_arrivalHandler;
};

} // namespace tesserine
