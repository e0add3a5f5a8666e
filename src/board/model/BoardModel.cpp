// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/BoardModel.h"

#include "platform/Pasteboard.h"

#include <algorithm>

namespace tesserine {

namespace {

// Holds the board's state behind setters that compare first, store the new value, and only then
// emit, so a slot that reads the model back sees the new state. Tile lists go through a comparison
// that avoids reading payload bytes both sides share, since setters often receive a slightly
// edited copy of the current list. The filter decides what the visible-tile queries return, and
// changing either the filter or the tiles announces the visible set again. On destruction the
// model detaches the callbacks it has registered with the workspace and the pasteboard.
const QByteArray *payloadBytes(const TileContent &content)
{
    if (const RichContent *rich = content.asRich())
        return &rich->data;
    if (const ImageContent *image = content.asImage())
        return &image->data;
    return nullptr;
}

// Requires rich or image content, because whatever is not rich is dereferenced as an image.
// sameTileValue meets this by calling it only after payloadBytes returned non-null for both tiles.
TileContent withoutPayload(const TileContent &content)
{
    if (const RichContent *rich = content.asRich())
        return RichContent{QByteArray(), rich->plain, rich->format};
    return content.asImage()->onDisk();
}

} // namespace

// A list copied and changed in one place still holds every other tile's image and document
// bytes, often megabytes each; comparing those byte by byte made every change cost milliseconds.
bool sameTileValue(const Tile &a, const Tile &b)
{
    const QByteArray *bytesA = payloadBytes(a.content);
    const QByteArray *bytesB = payloadBytes(b.content);
    // The shortcut needs the same data pointer and the same size, which together mean the same
    // bytes. Moving a tile with a 5 MB image leaves both copies pointing at one buffer, so only
    // the other fields are compared. An equal payload in a separate buffer takes the full
    // comparison and still counts as equal.
    if (a.id != b.id || !bytesA || !bytesB || a.content.kind() != b.content.kind() ||
        bytesA->size() != bytesB->size() || bytesA->constData() != bytesB->constData())
        return a == b;
    Tile x = a;
    Tile y = b;
    x.content = withoutPayload(a.content);
    y.content = withoutPayload(b.content);
    return x == y;
}

namespace {

bool sameTiles(const QList<Tile> &a, const QList<Tile> &b)
{
    if (a.size() != b.size())
        return false;
    // Implicitly shared lists that were never detached have one buffer, so an unmodified copy is
    // recognised without visiting any tile.
    if (a.constData() == b.constData())
        return true;
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), sameTileValue);
}

} // namespace

BoardModel::BoardModel(BoardEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{}

BoardModel::~BoardModel()
{
    if (activationObserver && m_environment.workspace)
        m_environment.workspace->removeActivationObserver(*activationObserver);
    // The handler is cleared only when this model's watcher installed it, so one set by other code
    // stays in place.
    if (watchesArrivals && m_environment.pasteboard)
        m_environment.pasteboard->setArrivalHandler({});
}

void BoardModel::setTiles(QList<Tile> tiles)
{
    if (sameTiles(tiles, m_tiles))
        return;
    m_tiles = std::move(tiles);
    emit tilesChanged();
    emit visibleTilesChanged();
}

void BoardModel::setArchive(QList<Tile> archive)
{
    if (sameTiles(archive, m_archive))
        return;
    m_archive = std::move(archive);
    emit archiveChanged();
}

void BoardModel::setArchiveCenter(std::optional<double> x, std::optional<double> y)
{
    // Both coordinates share one signal, so they are compared and stored together and observers
    // never see a half-updated centre.
    if (x == m_archiveCenterX && y == m_archiveCenterY)
        return;
    m_archiveCenterX = x;
    m_archiveCenterY = y;
    emit archiveCenterChanged();
}

void BoardModel::setArchiveZRank(qint64 rank)
{
    if (rank == m_archiveZRank)
        return;
    m_archiveZRank = rank;
    emit archiveZRankChanged();
}

void BoardModel::setFilterAppKey(std::optional<QString> key)
{
    if (key == m_filterAppKey)
        return;
    m_filterAppKey = std::move(key);
    emit filterAppKeyChanged();
    emit visibleTilesChanged();
}

void BoardModel::setFilterAppKeyOrEmpty(const QString &key)
{
    // Mapping the empty string to no filter keeps it from being stored as a key that only tiles
    // with an empty key would match.
    setFilterAppKey(key.isEmpty() ? std::nullopt : std::optional<QString>(key));
}

QVariant BoardModel::archiveCenterXVariant() const
{
    return m_archiveCenterX ? QVariant(*m_archiveCenterX) : QVariant();
}

QVariant BoardModel::archiveCenterYVariant() const
{
    return m_archiveCenterY ? QVariant(*m_archiveCenterY) : QVariant();
}

QVariantMap BoardModel::appColorSlotsVariant() const
{
    QVariantMap map;
    for (auto it = m_appColorSlots.cbegin(); it != m_appColorSlots.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

int BoardModel::visibleTileCount() const
{
    if (!m_filterAppKey)
        return tileCount();
    // Counts without building a list; the test must stay the same as in visibleTiles, or the count
    // and the list would disagree.
    int count = 0;
    for (const Tile &tile : m_tiles)
        count += appKey(tile) == *m_filterAppKey ? 1 : 0;
    return count;
}

void BoardModel::setEditingTileID(std::optional<QUuid> id)
{
    if (id == m_editingTileID)
        return;
    m_editingTileID = id;
    emit editingTileIDChanged();
}

QString BoardModel::editingTileIDString() const
{
    // QUuid prints lowercase hex digits, hence the explicit upper-casing; comparisons with this
    // string need the same form.
    return m_editingTileID ? m_editingTileID->toString(QUuid::WithoutBraces).toUpper() : QString();
}

void BoardModel::setShowsApps(bool shows)
{
    if (shows == m_showsApps)
        return;
    m_showsApps = shows;
    emit showsAppsChanged();
}

void BoardModel::setAppColorSlots(QHash<QString, qint64> slotsByKey)
{
    if (slotsByKey == m_appColorSlots)
        return;
    m_appColorSlots = std::move(slotsByKey);
    emit appColorSlotsChanged();
}

void BoardModel::setExcludedAppKeys(QStringList keys)
{
    if (keys == m_excludedAppKeys)
        return;
    m_excludedAppKeys = std::move(keys);
    emit excludedAppKeysChanged();
}

TileEditor *BoardModel::editor() const
{
    // Null also when the stored object is not a TileEditor. The model does not own the editor, and
    // the QPointer clears itself when the object is destroyed.
    return m_editor ? qobject_cast<TileEditor *>(m_editor.data()) : nullptr;
}

void BoardModel::setEditor(QObject *editorObject)
{
    m_editor = editorObject;
}

QList<Tile> BoardModel::visibleTiles() const
{
    if (!m_filterAppKey)
        return m_tiles;
    QList<Tile> visible;
    for (const Tile &tile : m_tiles) {
        if (appKey(tile) == *m_filterAppKey)
            visible.append(tile);
    }
    return visible;
}

QStringList BoardModel::boardAppKeys() const
{
    // Keys are gathered in tile order, then sorted by the colour order, with unlisted keys last.
    // Tiles keyed C, A, B, A and the order A, D, C give A, C, B: D has no tile, and B is not in
    // the order.
    QStringList present;
    for (const Tile &tile : m_tiles) {
        const QString key = appKey(tile);
        if (!present.contains(key))
            present.append(key);
    }
    QStringList ordered;
    for (const QString &key : m_colorOrder) {
        if (present.contains(key) && !ordered.contains(key))
            ordered.append(key);
    }
    for (const QString &key : present) {
        if (!ordered.contains(key))
            ordered.append(key);
    }
    return ordered;
}

int BoardModel::tileIndex(const QUuid &id) const
{
    // The index holds only until the list is next replaced, so look it up again after setTiles.
    for (int i = 0; i < m_tiles.size(); ++i) {
        if (m_tiles[i].id == id)
            return i;
    }
    return -1;
}

int BoardModel::archiveIndex(const QUuid &id) const
{
    for (int i = 0; i < m_archive.size(); ++i) {
        if (m_archive[i].id == id)
            return i;
    }
    return -1;
}

TileColors tileColors(const Tile &tile, const BoardModel &model)
{
    return tileColors(tile, model.appColorSlots(), model.colorOrder());
}

qint64 appColorSlot(const QString &key, const BoardModel &model)
{
    return appColorSlot(key, model.appColorSlots(), model.colorOrder());
}

} // namespace tesserine
