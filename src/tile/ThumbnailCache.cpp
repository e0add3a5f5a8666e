// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/ThumbnailCache.h"

#include "board/model/BoardModel.h"
#include "board/storage/BoardStorage.h"
#include "tile/TileLogging.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutexLocker>

namespace tesserine {

namespace {

// Serves tile pictures from memory, then from the store on disk, then by decoding the encoded
// bytes. A request enters at requestImage, which reads the bytes of the tile's registered source
// and hands them to image; a picture from disk or a decode goes into memory if it fits the budget.
// The mutex is held for lookups and inserts but not while pictures are loaded or decoded, so two
// threads may decode one picture at once, and the later insert replaces the earlier.
qint64 imageCost(const QImage &image)
{
    return std::max<qint64>(1, image.sizeInBytes());
}

// For a 4000 x 3000 picture and a 400 x 400 bound, 400 x 300 is wanted: a held 800 x 600 covers
// it, 200 x 150 does not. Without boundedTo, a picture smaller than its bound would never count as
// covered.
bool covers(const QImage &held, QSize bound, QSize full)
{
    if (!bound.isValid() || bound.isEmpty())
        return held.size() == full || !full.isValid();
    const QSize wanted = full.isValid() ? full.scaled(bound, Qt::KeepAspectRatio).boundedTo(full) : bound;
    return held.width() >= wanted.width() && held.height() >= wanted.height();
}

} // namespace

ThumbnailCache::ThumbnailCache(qint64 budgetBytes)
{
    m_cache.setMaxCost(budgetBytes);
}

ThumbnailCache &ThumbnailCache::shared()
{
    static ThumbnailCache cache;
    return cache;
}

void ThumbnailCache::setStore(ThumbnailStore store)
{
    QMutexLocker lock(&m_mutex);
    m_store = std::move(store);
}

QImage ThumbnailCache::image(const QUuid &id, const QByteArray &data, QSize bound)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    ThumbnailStore stored;
    {
        QMutexLocker lock(&m_mutex);
        // Copied while locked: the cache owns the object, and another thread's insert may delete
        // it once the lock is gone.
        if (const QImage *held = m_cache.object(id); held && covers(*held, bound, full))
            return *held;
        stored = m_store;
    }
    const bool sized = full.isValid() && bound.isValid() && !bound.isEmpty();
    // Very flat pictures would scale to nothing: 5000 x 2 within 100 x 100 gives 100 x 0, raised
    // here to 100 x 1.
    const QSize wanted = sized ? full.scaled(bound, Qt::KeepAspectRatio).boundedTo(full).expandedTo(QSize(1, 1)) : full;
    // Only card-size pictures are kept on disk; a full-size request always decodes.
    const QByteArray fingerprint = sized && stored.isEnabled() ? ThumbnailStore::fingerprint(data) : QByteArray();
    if (!fingerprint.isEmpty()) {
        QImage kept = stored.load(id, fingerprint);
        if (!kept.isNull() && covers(kept, bound, full)) {
            // Kept for a larger card than this one: shown at the size a decode would give.
            if (kept.width() > wanted.width() && kept.height() > wanted.height())
                kept = kept.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QMutexLocker lock(&m_mutex);
            ++m_storedReads;
            // The cache owns the new QImage and deletes it at once if it costs more than the
            // budget; kept is a separate handle and stays valid.
            m_cache.insert(id, new QImage(kept), imageCost(kept));
            return kept;
        }
    }
    if (sized && wanted != full)
        reader.setScaledSize(wanted);
    QImage decoded = reader.read();
    if (decoded.isNull())
        qCWarning(lcTile) << "cannot decode the image of tile" << id << "of" << data.size()
                          << "bytes:" << reader.errorString();
    else if (!fingerprint.isEmpty())
        stored.save(id, fingerprint, decoded);
    QMutexLocker lock(&m_mutex);
    ++m_decodes;
    if (decoded.isNull())
        return {};
    const qint64 cost = imageCost(decoded);
    // Larger than the whole budget: hand it out without keeping it.
    if (cost <= m_cache.maxCost())
        m_cache.insert(id, new QImage(decoded), cost);
    return decoded;
}

bool ThumbnailCache::contains(const QUuid &id) const
{
    QMutexLocker lock(&m_mutex);
    return m_cache.contains(id);
}

// Memory hits are matched by id and size, not by bytes, so a tile whose bytes change needs this
// before image looks at the new ones.
void ThumbnailCache::remove(const QUuid &id)
{
    QMutexLocker lock(&m_mutex);
    m_cache.remove(id);
}

void ThumbnailCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_cache.clear();
}

void ThumbnailCache::registerSource(const QUuid &id, const QString &boardDirectory, const ImageContent &image,
                                    const void *owner)
{
    QMutexLocker lock(&m_mutex);
    // Owners form a set: registering twice counts once, and a single unregisterSource undoes it.
    Source &source = m_sources[id];
    source.boardDirectory = boardDirectory;
    source.image = image;
    source.owners.insert(owner);
}

void ThumbnailCache::unregisterSource(const QUuid &id, const void *owner)
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_sources.find(id);
    if (found == m_sources.end())
        return;
    found->owners.remove(owner);
    if (found->owners.isEmpty())
        m_sources.erase(found);
}

bool ThumbnailCache::hasSource(const QUuid &id) const
{
    QMutexLocker lock(&m_mutex);
    return m_sources.contains(id);
}

std::optional<QByteArray> ThumbnailCache::readSource(const QUuid &id) const
{
    QString directory;
    ImageContent image;
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_sources.constFind(id);
        if (found == m_sources.cend())
            return std::nullopt;
        // Copied, since the entry may be erased once the lock is released.
        directory = found->boardDirectory;
        image = found->image;
    }
    // Outside the lock: another view's lookup does not wait for this file.
    return imageBytes(directory, id, image);
}

ThumbnailImageProvider::ThumbnailImageProvider(BoardModel &model) : QQuickImageProvider(QQuickImageProvider::Image)
{
    ThumbnailCache::shared().setStore(ThumbnailStore(model.environment().thumbnailDirectory));
}

QImage ThumbnailImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // URLs that differ only after the first '?' reach the same tile and the same cache entry.
    const QUuid tileId = QUuid::fromString(id.section(QLatin1Char('?'), 0, 0));
    ThumbnailCache &cache = ThumbnailCache::shared();
    const std::optional<QByteArray> data = cache.readSource(tileId);
    QImage image = !data || data->isEmpty() ? QImage() : cache.image(tileId, *data, requestedSize);
    if (size)
        *size = image.size();
    return image;
}

} // namespace tesserine
