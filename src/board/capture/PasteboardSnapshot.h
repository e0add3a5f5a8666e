// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/Pasteboard.h"

#include <QHash>

namespace tesserine {

// What capture reads of a pasteboard, taken on the main thread in one go (the bytes are shared,
// not copied), so that reading it into tile content can run on another thread while the
// pasteboard moves on. Read-only: writes fail.
class PasteboardSnapshot final : public Pasteboard {
public:
    explicit PasteboardSnapshot(const Pasteboard &source);

    // The pasteboard it was taken of; compared, never used.
    const Pasteboard *origin() const { return m_origin; }

    qint64 changeCount() const override { return m_changeCount; }
    QStringList types() const override { return m_types; }
    void setTransferLimits(TransferLimits) override {}
    QList<PasteboardItem> pasteboardItems() const override { return m_items; }
    std::optional<QByteArray> dataForType(const QString &type) const override;
    std::optional<QString> stringForType(const QString &type) const override;
    std::optional<PngVerdict> arrivalPngCheck(const QString &type, const QByteArray &bytes) const override;
    bool canReadURLs() const override { return !m_urls.isEmpty(); }
    QList<QUrl> readURLs() const override { return m_urls; }
    bool canReadImages() const override { return !m_images.isEmpty(); }
    QList<QImage> readImages() const override { return m_images; }

    void clearContents() override {}
    bool setData(const QByteArray &, const QString &) override { return false; }
    bool setDataLater(std::function<std::optional<QByteArray>()>, const QString &) override { return false; }
    bool setString(const QString &, const QString &) override { return false; }
    bool writeURLs(const QList<QUrl> &) override { return false; }

private:
    const Pasteboard *m_origin;
    qint64 m_changeCount;
    QStringList m_types;
    QList<PasteboardItem> m_items;
    QHash<QString, QByteArray> m_data;
    QHash<QString, PngVerdict> m_pngChecks;
    QList<QUrl> m_urls;
    QList<QImage> m_images;
};

// The pasteboard a reader of it stands for: the origin of a snapshot, else itself.
const Pasteboard *pasteboardIdentity(const Pasteboard &pasteboard);

} // namespace tesserine
