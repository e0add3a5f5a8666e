// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/TileListModel.h"

#include <QHash>
#include <QIdentityProxyModel>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

namespace tesserine {

class BoardModel;

// The archive stack's rows: the archive list with what a row shows besides the tile's colours
// (its one-line summary, and for an image whose data reads, the preview and the size to decode it
// at), and what a row's buttons do. Archived images are decoded through the shared thumbnail
// cache on Qt Quick's loader thread, so the list registers their data there while they are in it.
class ArchiveList : public QIdentityProxyModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the board view controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(double previewWidth MEMBER previewWidth CONSTANT)
    Q_PROPERTY(double previewHeight MEMBER previewHeight CONSTANT)
    Q_PROPERTY(double rowTransitionSeconds MEMBER rowTransitionSeconds CONSTANT)
    Q_PROPERTY(double rowStartScale MEMBER rowStartScale CONSTANT)

public:
    enum Role {
        SummaryTextRole = TileListModel::PreviewTextRole + 100,
        ShowsPreviewRole,
        PreviewSourceRole,
        // The size to ask the thumbnail cache for: the image scaled to cover the preview.
        PreviewSourceSizeRole,
    };
    Q_ENUM(Role)

    static constexpr double previewWidth = 72;
    static constexpr double previewHeight = 44;
    // Rows arrive and leave with a fade and a scale from rowStartScale at their top, and the
    // others move up or down, over this time with the ease-out curve.
    static constexpr double rowTransitionSeconds = 0.22;
    static constexpr double rowStartScale = 0.92;

    ArchiveList(BoardModel &model, TileListModel &archive, QObject *parent = nullptr);
    ~ArchiveList() override;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    // The size an image of that size is decoded at for the preview: it covers the preview.
    static QSize previewSourceSize(QSize imageSize);

    // The row's main button and its close button. A press that activated the application, and
    // the click that ends it, do nothing.
    Q_INVOKABLE void rowPressed();
    // Brings the tile back onto the board (the stack comes to the front first).
    Q_INVOKABLE void restoreTile(const QString &tileId);
    // Deletes the archived tile and its data files for good.
    Q_INVOKABLE void removeTile(const QString &tileId);

signals:
    void countChanged();

private:
    const Tile *tileAt(int row) const;
    // The image's size from its header, none when it does not read; remembered per tile.
    QSize imageSize(const Tile &tile) const;
    void syncSources();
    bool takeClick();

    QPointer<BoardModel> m_model;
    QPointer<TileListModel> m_archive;
    QSet<QUuid> m_registered;
    mutable QHash<QUuid, QSize> m_imageSizes;
    bool m_pressIgnored = false;
};

} // namespace tesserine
