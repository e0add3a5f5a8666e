// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board_window/ArchiveList.h"

#include "board/geometry/BoardPlacement.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/storage/BoardStorage.h"
#include "board_window/ArchiveSummary.h"
#include "platform/ProcessState.h"
#include "tile/ThumbnailCache.h"

namespace tesserine {

// Adds summary and preview roles to the archive's rows and keeps the shared thumbnail cache
// supplied with the images among them. Inserted, removed, changed and reset rows lead to
// syncSources, which compares the image ids now present with m_registered and registers or
// unregisters the difference. A view reads a row through data, which gives an image address for
// the cache's provider and the size to decode at. Clicks arrive as rowPressed followed by
// restoreTile or removeTile, and takeClick decides whether they act.
ArchiveList::ArchiveList(BoardModel &model, TileListModel &archive, QObject *parent)
    : QIdentityProxyModel(parent), m_model(&model), m_archive(&archive)
{
    setSourceModel(&archive);
    connect(&archive, &TileListModel::countChanged, this, &ArchiveList::countChanged);
    connect(this, &QAbstractItemModel::rowsInserted, this, &ArchiveList::syncSources);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ArchiveList::syncSources);
    connect(this, &QAbstractItemModel::modelReset, this, &ArchiveList::syncSources);
    connect(this, &QAbstractItemModel::dataChanged, this, &ArchiveList::syncSources);
    // The rows already in the archive came with setSourceModel, before the connections above
    // existed, so they are registered here.
    syncSources();
}

ArchiveList::~ArchiveList()
{
    // Sources are registered under this object's address, so they have to be withdrawn before it
    // goes.
    for (const QUuid &id : std::as_const(m_registered))
        ThumbnailCache::shared().unregisterSource(id, this);
}

// The pointer leads into the archive's own list: use it at once, as a change of rows can
// invalidate it. Proxy rows and archive rows have the same numbers.
const Tile *ArchiveList::tileAt(int row) const
{
    if (!m_archive || row < 0 || row >= m_archive->rows().size())
        return nullptr;
    return &m_archive->rows().at(row);
}

QSize ArchiveList::imageSize(const Tile &tile) const
{
    const ImageContent *image = tile.content.asImage();
    if (!image)
        return {};
    if (const auto known = m_imageSizes.constFind(tile.id); known != m_imageSizes.cend())
        return *known;
    // The header's, read when the image was made: decoding happens on the loader thread when the
    // row is shown.
    const QSize size = image->pixelSize;
    // A size that is no use is remembered too, as an invalid QSize, which makes data offer no
    // preview. A 0 by 40 image counts as valid to QSize but is empty, so it is stored that way as
    // well.
    m_imageSizes.insert(tile.id, size.isValid() && !size.isEmpty() ? size : QSize());
    return m_imageSizes.value(tile.id);
}

QSize ArchiveList::previewSourceSize(QSize imageSize)
{
    if (!imageSize.isValid() || imageSize.isEmpty())
        return {};
    const QSize preview{int(previewWidth), int(previewHeight)};
    // One side fits and the other may stick out: 1440 by 900 becomes 72 by 45. Small images are
    // enlarged, so 10 by 10 becomes 72 by 72.
    return imageSize.scaled(preview, Qt::KeepAspectRatioByExpanding).expandedTo(QSize(1, 1));
}

QVariant ArchiveList::data(const QModelIndex &index, int role) const
{
    // SummaryTextRole is the lowest role added here, so anything below it is answered by the
    // archive model.
    if (role < SummaryTextRole)
        return QIdentityProxyModel::data(index, role);
    const Tile *tile = index.isValid() ? tileAt(index.row()) : nullptr;
    if (!tile)
        return {};
    switch (role) {
    case SummaryTextRole:
        return archiveSummaryText(*tile);
    case ShowsPreviewRole:
        return imageSize(*tile).isValid();
    case PreviewSourceRole:
        return imageSize(*tile).isValid()
                   ? QStringLiteral("image://%1/%2")
                         .arg(ThumbnailImageProvider::providerId, tile->id.toString(QUuid::WithoutBraces))
                   : QString();
    case PreviewSourceSizeRole:
        return previewSourceSize(imageSize(*tile));
    default:
        return {};
    }
}

QHash<int, QByteArray> ArchiveList::roleNames() const
{
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert(SummaryTextRole, "summaryText");
    names.insert(ShowsPreviewRole, "showsPreview");
    names.insert(PreviewSourceRole, "previewSource");
    names.insert(PreviewSourceSizeRole, "previewSourceSize");
    return names;
}

void ArchiveList::syncSources()
{
    QSet<QUuid> images;
    if (m_archive) {
        for (const Tile &tile : m_archive->rows()) {
            if (const ImageContent *image = tile.content.asImage()) {
                images.insert(tile.id);
                if (!m_registered.contains(tile.id)) {
                    ThumbnailCache &cache = ThumbnailCache::shared();
                    cache.registerSource(tile.id, m_model ? boardDirectory(*m_model) : QString(), *image, this);
                    // The card-sized picture the tile had on the board is not kept for a row that
                    // shows a small preview at most: a long archive would fill the cache's budget.
                    cache.remove(tile.id);
                }
            }
        }
    }
    // Covers tiles that left the archive and those that are no longer images. Their remembered
    // size goes too, so it is taken afresh if the tile returns.
    for (const QUuid &id : std::as_const(m_registered)) {
        if (!images.contains(id)) {
            ThumbnailCache::shared().unregisterSource(id, this);
            m_imageSizes.remove(id);
        }
    }
    m_registered = std::move(images);
}

void ArchiveList::rowPressed()
{
    m_pressIgnored = activationClickPending;
}

bool ArchiveList::takeClick()
{
    // Both the press and the click must be free of a pending activation. The flag is cleared
    // either way, so an ignored press spoils only its own click; call this once per click. True
    // also means that m_model is set, which the callers rely on.
    const bool acts = !m_pressIgnored && !activationClickPending;
    m_pressIgnored = false;
    return acts && m_model;
}

void ArchiveList::restoreTile(const QString &tileId)
{
    if (!takeClick())
        return;
    raiseArchive(*m_model);
    restoreFromArchive(*m_model, QUuid::fromString(tileId));
}

void ArchiveList::removeTile(const QString &tileId)
{
    if (!takeClick())
        return;
    removeArchivedTile(*m_model, QUuid::fromString(tileId));
}

} // namespace tesserine
