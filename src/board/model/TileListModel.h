// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/Tile.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <functional>

namespace tesserine {

class BoardModel;
class MainScheduler;

// One of the model's tile lists as a list model for the views. Every change of the list is
// reported row by row, matched by tile id: removals, moves, insertions and changed rows (with
// the roles that changed), never a reset, so delegates keep their state and animate.
class TileListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum class Source { tiles, archive, visibleTiles };
    Q_ENUM(Source)

    enum Role {
        IdRole = Qt::UserRole + 1,
        CenterXRole,
        CenterYRole,
        ZRankRole,
        KindRole, // TileContent::Kind
        PlainTextRole,
        FilePathsRole,
        FillColorRole,
        BorderColorRole,
        InkColorRole,
        PinnedRole,
        WidthRole,
        HeightRole,
        AppKeyRole,
        SourceAppNameRole,
        CreatedAtRole,
        ColorSlotRole,
        HasCustomColorRole,
        DepartingRole,
        PreviewTextRole, // the plain text cut to previewLength units, for one-line summaries
    };
    Q_ENUM(Role)
    static constexpr qsizetype previewLength = 300;

    TileListModel(BoardModel &board, Source source, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    Source source() const { return m_source; }
    const QList<Tile> &rows() const { return m_rows; }
    // Row of the tile with that id, or -1.
    Q_INVOKABLE int indexOfId(const QString &id) const;

    // From now on a tile that leaves the list keeps its row, marked departing, for `seconds`
    // so that its view can play its exit; then the row goes. A tile that comes back in the
    // meantime takes its row back. Off unless asked for: other views want rows to go at once.
    void keepDepartingRows(MainScheduler &scheduler, double seconds);
    bool isDeparting(int row) const;

signals:
    void countChanged();

private:
    QList<Tile> currentSourceList() const;
    void sync();
    void refreshColors();
    static QList<int> changedRoles(const Tile &before, const Tile &after);
    QList<Tile> withDepartingRows(const QList<Tile> &next, const QHash<QUuid, int> &nextIndex,
                                  QSet<QUuid> &flagChanged);
    void finishDepartures(quint64 batch);
    // Removes the matching rows, runs in one signal each, from the end. Returns whether any went.
    bool removeRowsWhere(const std::function<bool(const Tile &)> &leaves);

    QPointer<BoardModel> m_board;
    Source m_source;
    QList<Tile> m_rows;
    MainScheduler *m_scheduler = nullptr;
    double m_departureSeconds = 0;
    // Departing rows by tile id, with the batch whose timer removes them.
    QHash<QUuid, quint64> m_departing;
    quint64 m_departureBatch = 0;
};

} // namespace tesserine
