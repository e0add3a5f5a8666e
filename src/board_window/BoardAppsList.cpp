// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board_window/BoardAppsList.h"

#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/Tile.h"

#include <algorithm>

namespace tesserine {

BoardAppsList::BoardAppsList(BoardModel &model, QObject *parent) : QAbstractListModel(parent), m_model(&model)
{
    // Filled before the connections are made, so the first rows need no insert signals.
    m_rows = currentRows();
    // Names come from tiles on the board and in the archive; colours from the slots.
    connect(&model, &BoardModel::tilesChanged, this, &BoardAppsList::sync);
    connect(&model, &BoardModel::archiveChanged, this, &BoardAppsList::sync);
    connect(&model, &BoardModel::appColorSlotsChanged, this, &BoardAppsList::sync);
    connect(&model, &BoardModel::excludedAppKeysChanged, this, &BoardAppsList::sync);
}

// Builds the wanted rows from the model's present state without touching m_rows; sync compares the
// two. A model that has been destroyed gives an empty list.
QList<BoardAppsList::Row> BoardAppsList::currentRows() const
{
    QList<Row> rows;
    if (!m_model)
        return rows;
    for (const QString &key : m_model->boardAppKeys()) {
        const TileColors colors = slotColors(appColorSlot(key, *m_model));
        rows.append(Row{key, sourceAppDisplayName(*m_model, key), colors.fill, colors.border,
                        !m_model->excludedAppKeys().contains(key)});
    }
    return rows;
}

// Turns m_rows into the wanted list by single removals, moves and inserts, so that views keep the
// delegates of rows that stay. From A, B, C to C, A, D: B is removed, C moves to the front, A
// already fits, and D is inserted at index 2. Matching relies on keys being unique.
void BoardAppsList::sync()
{
    const QList<Row> next = currentRows();
    const qsizetype countBefore = m_rows.size();
    const auto inNext = [&next](const QString &key) {
        return std::any_of(next.begin(), next.end(), [&key](const Row &row) { return row.key == key; });
    };
    // Going backwards keeps the indexes still to be visited valid after a removal. Once this loop
    // is done, each row left has a counterpart in next.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (inNext(m_rows[i].key))
            continue;
        beginRemoveRows(QModelIndex(), int(i), int(i));
        m_rows.removeAt(i);
        endRemoveRows();
    }
    // Before step i, rows 0 to i - 1 already equal those of next. The last step therefore leaves
    // both lists with the same length and order.
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (i >= m_rows.size() || m_rows[i].key != next[i].key) {
            qsizetype from = -1;
            // Rows before i are settled, so a row that has to come forward can only be further
            // down.
            for (qsizetype j = i + 1; j < m_rows.size(); ++j) {
                if (m_rows[j].key == next[i].key) {
                    from = j;
                    break;
                }
            }
            if (from >= 0) {
                // The row moves towards the front, so the destination passed to Qt is its final
                // index. A move towards the end would need one more, as Qt counts the destination
                // before the row is taken out.
                beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(i));
                m_rows.move(from, i);
                endMoveRows();
            } else {
                beginInsertRows(QModelIndex(), int(i), int(i));
                m_rows.insert(i, next[i]);
                endInsertRows();
                // The inserted row is already a copy of the wanted one, so it needs no
                // dataChanged.
                continue;
            }
        }
        // The key matches here, so a difference lies in the name, the colours or the allowed flag.
        // No roles are passed, which tells views to read them all again.
        if (m_rows[i] != next[i]) {
            m_rows[i] = next[i];
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
    // Compared over the whole pass: one application replacing another leaves the count, and with
    // it the list height, unannounced.
    if (m_rows.size() != countBefore)
        emit countChanged();
}

int BoardAppsList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant BoardAppsList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case DisplayNameRole:
        return row.name;
    case AppKeyRole:
        return row.key;
    case FillColorRole:
        return row.fill;
    case BorderColorRole:
        return row.border;
    case AllowedRole:
        return row.allowed;
    default:
        return {};
    }
}

QHash<int, QByteArray> BoardAppsList::roleNames() const
{
    return {
        {AppKeyRole, "appKey"},           {DisplayNameRole, "displayName"}, {FillColorRole, "fillColor"},
        {BorderColorRole, "borderColor"}, {AllowedRole, "allowed"},
    };
}

double BoardAppsList::listHeight() const
{
    // Three applications give 96; from ten on the height stays at 320.
    return std::min(maxListHeight, rowPitch * double(m_rows.size()));
}

QStringList BoardAppsList::keys() const
{
    QStringList keys;
    for (const Row &row : m_rows)
        keys.append(row.key);
    return keys;
}

void BoardAppsList::setAllowed(const QString &appKey, bool allowed)
{
    // The rows aren't edited here: they follow when the model's change signals run sync.
    if (m_model)
        setAppExcluded(*m_model, appKey, !allowed);
}

} // namespace tesserine
