// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/TileListModel.h"

#include "board/model/BoardModel.h"
#include "platform/MainScheduler.h"

#include <QHash>
#include <QSet>

namespace tesserine {

namespace {

// Presents one of the board's three tile lists as a Qt list model that changes in small steps. The
// model keeps its own copy of the rows; a change signal from the board runs sync, which fetches
// the list again and turns the copy into it by removals, moves, insertions and value changes, in
// that order. After keepDepartingRows, rows that left are merged back in and marked by
// withDepartingRows until finishDepartures removes them. Each structural change sits between Qt's
// begin and end calls, so views can keep their delegates and animate.
QString idString(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString plainText(const TileContent &content)
{
    if (const PlainContent *plain = content.asPlain())
        return plain->text;
    if (const RichContent *rich = content.asRich())
        return rich->plain;
    return QString();
}

// No value becomes an invalid QVariant, which QML reads as undefined, so a delegate can tell a
// missing size from 0.
QVariant optionalVariant(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

const QList<int> &colorRoles()
{
    static const QList<int> roles{TileListModel::FillColorRole, TileListModel::BorderColorRole,
                                  TileListModel::InkColorRole};
    return roles;
}

// Ids must be unique for row matching; only a hand-edited document can break that.
bool hasUniqueIds(const QList<Tile> &tiles, QHash<QUuid, int> &indexById)
{
    indexById.reserve(tiles.size());
    // Maps each id to its row on the way. It stops at the first repeated id, so the map is
    // complete only when the result is true.
    for (int i = 0; i < tiles.size(); ++i) {
        if (indexById.contains(tiles[i].id))
            return false;
        indexById.insert(tiles[i].id, i);
    }
    return true;
}

} // namespace

// Takes the list at once, so that rows exist before the first signal, and then follows only the
// signal of its own source. The colour slots are followed for every source, because they can
// recolour a tile whose own fields stay the same.
TileListModel::TileListModel(BoardModel &board, Source source, QObject *parent)
    : QAbstractListModel(parent), m_board(&board), m_source(source), m_rows(currentSourceList())
{
    switch (source) {
    case Source::tiles:
        connect(&board, &BoardModel::tilesChanged, this, &TileListModel::sync);
        break;
    case Source::archive:
        connect(&board, &BoardModel::archiveChanged, this, &TileListModel::sync);
        break;
    case Source::visibleTiles:
        connect(&board, &BoardModel::visibleTilesChanged, this, &TileListModel::sync);
        break;
    }
    connect(&board, &BoardModel::appColorSlotsChanged, this, &TileListModel::refreshColors);
}

QList<Tile> TileListModel::currentSourceList() const
{
    if (!m_board)
        return {};
    switch (m_source) {
    case Source::tiles:
        return m_board->tiles();
    case Source::archive:
        return m_board->archive();
    case Source::visibleTiles:
        return m_board->visibleTiles();
    }
    return {};
}

// A flat list has no children, so any valid parent must report 0 rows.
int TileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    // Answers come from the model's copy, which matches the rows announced to the views even when
    // the board's list has already moved on.
    const Tile &tile = m_rows[index.row()];
    switch (role) {
    case IdRole:
        return idString(tile.id);
    case CenterXRole:
        return tile.centerX;
    case CenterYRole:
        return tile.centerY;
    case ZRankRole:
        return tile.zRank;
    case KindRole:
        return QVariant::fromValue(tile.content.kind());
    case Qt::DisplayRole:
    case PlainTextRole:
        return plainText(tile.content);
    case PreviewTextRole:
        return textPreview(plainText(tile.content), previewLength);
    case FilePathsRole:
        return tile.content.isFiles() ? tile.content.asFiles()->paths : QStringList();
    case FillColorRole:
    case BorderColorRole:
    case InkColorRole: {
        if (!m_board)
            return {};
        // Colours are not stored in the row but worked out on each request, so announcing the
        // colour roles is enough to refresh them.
        const TileColors colors = tileColors(tile, *m_board);
        return role == FillColorRole ? colors.fill : role == BorderColorRole ? colors.border : colors.ink;
    }
    case PinnedRole:
        return tile.pinned;
    case WidthRole:
        return optionalVariant(tile.width);
    case HeightRole:
        return optionalVariant(tile.height);
    case AppKeyRole:
        return appKey(tile);
    case SourceAppNameRole:
        return tile.sourceAppName.value_or(QString());
    case CreatedAtRole:
        return tile.createdAt.toDateTime();
    case ColorSlotRole:
        return tile.colorSlot ? QVariant(*tile.colorSlot) : QVariant();
    case HasCustomColorRole:
        return tile.customColor.has_value();
    case DepartingRole:
        return m_departing.contains(tile.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> TileListModel::roleNames() const
{
    // The sizes are named tileWidth and tileHeight to stay clear of the width and height every QML
    // item has. Qt::DisplayRole has no name here and is reached by number only.
    return {
        {IdRole, "tileId"},
        {CenterXRole, "centerX"},
        {CenterYRole, "centerY"},
        {ZRankRole, "zRank"},
        {KindRole, "kind"},
        {PlainTextRole, "plainText"},
        {PreviewTextRole, "previewText"},
        {FilePathsRole, "filePaths"},
        {FillColorRole, "fillColor"},
        {BorderColorRole, "borderColor"},
        {InkColorRole, "inkColor"},
        {PinnedRole, "pinned"},
        {WidthRole, "tileWidth"},
        {HeightRole, "tileHeight"},
        {AppKeyRole, "appKey"},
        {SourceAppNameRole, "sourceAppName"},
        {CreatedAtRole, "createdAt"},
        {ColorSlotRole, "colorSlot"},
        {HasCustomColorRole, "hasCustomColor"},
        {DepartingRole, "departing"},
    };
}

// Switches on the delayed removal: from the next sync on, rows that leave stay marked as departing
// for this many seconds. Without this call sync removes them at once.
void TileListModel::keepDepartingRows(MainScheduler &scheduler, double seconds)
{
    m_scheduler = &scheduler;
    m_departureSeconds = seconds;
}

bool TileListModel::isDeparting(int row) const
{
    return row >= 0 && row < m_rows.size() && m_departing.contains(m_rows[row].id);
}

int TileListModel::indexOfId(const QString &id) const
{
    // Parsing accepts the id in either letter case. Malformed text parses to the null id, which
    // matches no row unless a tile has that id.
    const QUuid uuid = QUuid::fromString(id);
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == uuid)
            return i;
    }
    return -1;
}

// Lists the roles whose values differ between two versions of a tile. An empty result does not
// mean unchanged: dataChanged takes an empty list as every role.
QList<int> TileListModel::changedRoles(const Tile &before, const Tile &after)
{
    QList<int> roles;
    auto check = [&roles](bool changed, std::initializer_list<int> affected) {
        if (changed)
            roles.append(affected);
    };
    check(before.centerX != after.centerX, {CenterXRole});
    check(before.centerY != after.centerY, {CenterYRole});
    check(before.zRank != after.zRank, {ZRankRole});
    check(before.content.kind() != after.content.kind(), {KindRole});
    check(plainText(before.content) != plainText(after.content), {PlainTextRole, PreviewTextRole, Qt::DisplayRole});
    // The first test leaves only pairs where both or neither are files, so the paths are read only
    // when both sides have them.
    check(before.content.isFiles() != after.content.isFiles() ||
              (before.content.isFiles() && before.content.asFiles()->paths != after.content.asFiles()->paths),
          {FilePathsRole});
    // A tile without a colour of its own takes the slot of its app key, so a new key can change
    // all three colours. A new application name alone does not change the key while there is a
    // bundle identifier.
    const bool appChanged = appKey(before) != appKey(after);
    check(before.colorSlot != after.colorSlot || before.customColor != after.customColor || appChanged,
          {FillColorRole, BorderColorRole, InkColorRole});
    check(before.pinned != after.pinned, {PinnedRole});
    check(before.width != after.width, {WidthRole});
    check(before.height != after.height, {HeightRole});
    check(appChanged, {AppKeyRole});
    check(before.sourceAppName != after.sourceAppName, {SourceAppNameRole});
    check(before.createdAt != after.createdAt, {CreatedAtRole});
    check(before.colorSlot != after.colorSlot, {ColorSlotRole});
    check(before.customColor.has_value() != after.customColor.has_value(), {HasCustomColorRole});
    // Content that no role shows (image bytes, rich data) still changes what the view draws.
    if (roles.isEmpty())
        return {};
    return roles;
}

void TileListModel::sync()
{
    QList<Tile> next = currentSourceList();
    const int oldCount = int(m_rows.size());

    QHash<QUuid, int> nextIndex;
    QHash<QUuid, int> oldIndex;
    // The steps below match rows by id and would go wrong with duplicates, so the whole list is
    // replaced. Clearing the marks is enough to end running departures: their timers then find no
    // row of their batch.
    if (!hasUniqueIds(next, nextIndex) || !hasUniqueIds(m_rows, oldIndex)) {
        beginResetModel();
        m_rows = std::move(next);
        m_departing.clear();
        endResetModel();
        if (oldCount != m_rows.size())
            emit countChanged();
        return;
    }

    // Rows whose departing mark changed get a change of that role below.
    QSet<QUuid> flagChanged;
    if (m_scheduler) {
        // The merged list contains every current row, so step 1 finds nothing to remove in this
        // mode; finishDepartures does that later.
        next = withDepartingRows(next, nextIndex, flagChanged);
        nextIndex.clear();
        // Rebuilds the index for the merged list. The result can be ignored: the added rows have
        // unique ids that are missing from the fetched list.
        hasUniqueIds(next, nextIndex);
    }

    // 1. Removals, from the end so that earlier rows keep their numbers; runs in one signal.
    removeRowsWhere([&nextIndex](const Tile &tile) { return !nextIndex.contains(tile.id); });

    // 2. Moves: bring the surviving rows into the new order, one row at a time.
    QList<QUuid> survivorOrder;
    // After step 1 the rows are exactly the survivors, only perhaps in the old order.
    survivorOrder.reserve(m_rows.size());
    for (const Tile &tile : next) {
        if (oldIndex.contains(tile.id))
            survivorOrder.append(tile.id);
    }
    for (int target = 0; target < survivorOrder.size(); ++target) {
        if (m_rows[target].id == survivorOrder[target])
            continue;
        // The rows before target are already in place, so the wanted one lies further down and the
        // search must find it. From A B C to C A B, target 0 finds C in row 2, and that single
        // move settles the order.
        int from = target + 1;
        while (m_rows[from].id != survivorOrder[target])
            ++from;
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), target);
        m_rows.move(from, target);
        endMoveRows();
    }

    // 3. Insertions: every row of next that is not the survivor at its place is new.
    for (int i = 0; i < next.size(); ++i) {
        if (i < m_rows.size() && m_rows[i].id == next[i].id)
            continue;
        // Extends the run to neighbouring new rows so that they share one signal. With rows A C
        // and next A X Y C, i is 1 and last is 2; X and Y go in together, and the loop goes on at
        // C.
        int last = i;
        while (last + 1 < next.size() && !oldIndex.contains(next[last + 1].id))
            ++last;
        beginInsertRows(QModelIndex(), i, last);
        for (int k = i; k <= last; ++k)
            m_rows.insert(k, next[k]);
        endInsertRows();
        i = last;
    }

    // 4. Rows whose tile changed.
    for (int i = 0; i < next.size(); ++i) {
        // The rows and next now have the same ids in the same order, so they can be compared
        // position by position.
        const bool same = sameTileValue(m_rows[i], next[i]);
        const bool flag = flagChanged.contains(next[i].id);
        if (same && !flag)
            continue;
        QList<int> roles;
        // The tile itself is unchanged; only its departing mark was set or cleared.
        if (same) {
            roles = {DepartingRole};
        } else {
            // The roles must be worked out before the assignment below overwrites the old value.
            roles = changedRoles(m_rows[i], next[i]);
            // An empty list already means every role.
            if (flag && !roles.isEmpty())
                roles.append(DepartingRole);
            m_rows[i] = std::move(next[i]);
        }
        emit dataChanged(index(i), index(i), roles);
    }

    if (oldCount != m_rows.size())
        emit countChanged();
}

QList<Tile> TileListModel::withDepartingRows(const QList<Tile> &next, const QHash<QUuid, int> &nextIndex,
                                             QSet<QUuid> &flagChanged)
{
    // A row that left stays after the row it followed that is still listed, so it fades out
    // where it was and the listed rows keep the source's order.
    QList<Tile> leading;
    QHash<QUuid, QList<Tile>> following;
    const Tile *anchor = nullptr;
    bool starting = false;
    for (const Tile &row : m_rows) {
        if (nextIndex.contains(row.id)) {
            // Points into m_rows, which this method leaves unchanged. Several rows that left in a
            // row share the anchor and keep their order: with A X Y B and X and Y gone, both
            // follow A. Rows before the first listed one go to leading.
            anchor = &row;
            continue;
        }
        (anchor ? following[anchor->id] : leading).append(row);
        // Rows already departing keep their older batch, so another sync does not prolong their
        // stay. New ones get the number that m_departureBatch takes below.
        if (!m_departing.contains(row.id)) {
            m_departing.insert(row.id, m_departureBatch + 1);
            flagChanged.insert(row.id);
            starting = true;
        }
    }

    QList<Tile> merged = leading;
    merged.reserve(next.size() + m_departing.size());
    for (const Tile &tile : next) {
        // A tile that came back before its time loses the mark and stays as a normal row.
        if (m_departing.remove(tile.id))
            flagChanged.insert(tile.id);
        merged.append(tile);
        if (const auto it = following.constFind(tile.id); it != following.constEnd())
            merged.append(*it);
    }

    if (starting) {
        // One timer serves all rows that left in this sync. The guarded pointer makes it do
        // nothing if the model is gone by then.
        const quint64 batch = ++m_departureBatch;
        QPointer<TileListModel> self(this);
        m_scheduler->after(m_departureSeconds, [self, batch] {
            if (self)
                self->finishDepartures(batch);
        });
    }
    return merged;
}

void TileListModel::finishDepartures(quint64 batch)
{
    const bool removed = removeRowsWhere([this, batch](const Tile &tile) {
        const auto it = m_departing.constFind(tile.id);
        // A row that returned and left again carries a newer batch number, so the earlier timer
        // passes over it.
        return it != m_departing.constEnd() && *it == batch;
    });
    // The marks are erased only after the removal, because the test above reads them.
    for (auto it = m_departing.begin(); it != m_departing.end();)
        it = it.value() == batch ? m_departing.erase(it) : std::next(it);
    if (removed)
        emit countChanged();
}

// Removes all rows for which leaves is true and tells whether there were any. It goes from the
// end, so a removal does not shift the rows still to be tested, and joins neighbours: with rows 1,
// 2 and 4 leaving, 4 goes first, then 1 to 2 in one signal.
bool TileListModel::removeRowsWhere(const std::function<bool(const Tile &)> &leaves)
{
    bool removed = false;
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (!leaves(m_rows[i]))
            continue;
        const int last = i;
        while (i > 0 && leaves(m_rows[i - 1]))
            --i;
        beginRemoveRows(QModelIndex(), i, last);
        m_rows.remove(i, last - i + 1);
        endRemoveRows();
        removed = true;
    }
    return removed;
}

// Announces the colour roles for all rows at once without touching the rows. The empty case
// returns early because there is no first or last index to name.
void TileListModel::refreshColors()
{
    if (m_rows.isEmpty())
        return;
    emit dataChanged(index(0), index(int(m_rows.size()) - 1), colorRoles());
}

} // namespace tesserine
