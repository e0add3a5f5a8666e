#pragma once

#include "board/model/Tile.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

namespace tesserine {

class BoardModel;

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
        KindRole,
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
    };
    Q_ENUM(Role)

    TileListModel(BoardModel &board, Source source, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    Source source() const { return m_source; }
    const QList<Tile> &rows() const { return m_rows; }
    // Row of the tile with that id, or -1.
    Q_INVOKABLE int indexOfId(const QString &id) const;

    // The kind names the views switch on: "plain", "rich", "image", "files".
    static QString kindName(const TileContent &content);

signals:
    void countChanged();

private:
    QList<Tile> currentSourceList() const;
    void sync();
    void refreshColors();
    static QList<int> changedRoles(const Tile &before, const Tile &after);

    QPointer<BoardModel> m_board;
    Source m_source;
    QList<Tile> m_rows;
};

} // namespace tesserine
