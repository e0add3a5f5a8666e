// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/Tile.h"
#include "board/storage/ThumbnailStore.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QQuickImageProvider>
#include <QSet>
#include <QSize>
#include <QUuid>

#include <optional>

namespace tesserine {

class BoardModel;

// Decoded tile images keyed by tile id, bounded by a memory budget. Images are decoded straight
// to the size the card shows (times the device pixel ratio), so a full board of screenshots
// stays small; a miss, or a request for a larger size than held, decodes again. Behind the
// memory sits the store on disk: a picture decoded once is read from there at the next launch,
// as long as it was made from the same bytes and is at least as large as asked.
class ThumbnailCache {
public:
    static constexpr qint64 defaultBudgetBytes = 64ll * 1024 * 1024;

    explicit ThumbnailCache(qint64 budgetBytes = defaultBudgetBytes);

    // The process-wide cache, shared by the tile views and the archive list.
    static ThumbnailCache &shared();

    // Where decoded pictures are kept between launches; the default stores none.
    void setStore(ThumbnailStore store);

    // The image of tile id scaled to fit within bound (keeping its aspect ratio, never enlarged);
    // a null image when data does not decode. An empty bound means full size.
    QImage image(const QUuid &id, const QByteArray &data, QSize bound);
    bool contains(const QUuid &id) const;
    // Where the encoded image behind a tile id is (its data file in boardDirectory, or the bytes
    // the image holds), registered by the tile's view on the main thread so that reading and
    // decoding run on Qt Quick's image loader thread without touching the model. Each owner (a
    // tile view, the archive list) registers on its own: a tile that moves between the board and
    // the archive keeps its source while either still shows it. The latest registration counts.
    void registerSource(const QUuid &id, const QString &boardDirectory, const ImageContent &image,
                        const void *owner = nullptr);
    void unregisterSource(const QUuid &id, const void *owner = nullptr);
    bool hasSource(const QUuid &id) const;
    // The registered source's bytes, read now; none when there is no source or it cannot be read.
    std::optional<QByteArray> readSource(const QUuid &id) const;
    void remove(const QUuid &id);
    void clear();
    qint64 budgetBytes() const { return m_cache.maxCost(); }
    qint64 usedBytes() const { return m_cache.totalCost(); }
    // How many images were decoded from their data, and how many read from the store.
    int decodeCount() const { return m_decodes; }
    int storedCount() const { return m_storedReads; }

private:
    mutable QMutex m_mutex;
    QCache<QUuid, QImage> m_cache;
    struct Source {
        QString boardDirectory;
        ImageContent image;
        QSet<const void *> owners;
    };
    QHash<QUuid, Source> m_sources;
    ThumbnailStore m_store;
    int m_decodes = 0;
    int m_storedReads = 0;
};

// "image://tesserine-thumbnail/<tile id>" for the views, served from the shared cache and its
// registered sources. Safe on the image loader thread: it never reads the model.
class ThumbnailImageProvider : public QQuickImageProvider {
public:
    static inline const QString providerId = QStringLiteral("tesserine-thumbnail");

    explicit ThumbnailImageProvider(BoardModel &model);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace tesserine
