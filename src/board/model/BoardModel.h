// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/Tile.h"
#include "board/model/TileEditor.h"
#include "platform/Date.h"
#include "platform/MainScheduler.h"
#include "platform/Workspace.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace tesserine {

class Pasteboard;
class CaptureQueue;
class BoardSaveQueue;
class Workspace;
class UserDefaults;
class Clock;
class BoardPreferences;

// The services the board model works with. Every pointer outlives the model.
struct BoardEnvironment {
    Pasteboard *pasteboard = nullptr;
    Workspace *workspace = nullptr;
    UserDefaults *defaults = nullptr;
    MainScheduler *scheduler = nullptr;
    Clock *clock = nullptr;
    BoardPreferences *preferences = nullptr;
    // Where copies are read into tile content; none reads them within the poll.
    CaptureQueue *captureQueue = nullptr;
    // Where board documents are written; none writes them within the change.
    BoardSaveQueue *saveQueue = nullptr;
    // Folder of board.json and its blobs folder.
    QString boardDirectory;
    // Where the image tiles' card-size pictures are kept between launches; none keeps them.
    QString thumbnailDirectory;
};

// The application's one model object: the board's tiles, the archive, the per-application
// colour and exclusion data, the editing state and the pasteboard watcher's state. Operations
// on it are free functions in the storage, operation, geometry, colour-slot, watcher and
// copy-back headers; they change the model through the setters below, each of which notifies
// observers only when the value really changes.
class BoardModel : public QObject {
    Q_OBJECT
    // Optional values read as undefined (a null QVariant) when not set.
    Q_PROPERTY(QVariant archiveCenterX READ archiveCenterXVariant NOTIFY archiveCenterChanged)
    Q_PROPERTY(QVariant archiveCenterY READ archiveCenterYVariant NOTIFY archiveCenterChanged)
    Q_PROPERTY(qint64 archiveZRank READ archiveZRank NOTIFY archiveZRankChanged)
    // An empty string means "no filter" both ways.
    Q_PROPERTY(QString filterAppKey READ filterAppKeyOrEmpty WRITE setFilterAppKeyOrEmpty NOTIFY filterAppKeyChanged)
    Q_PROPERTY(QString editingTileID READ editingTileIDString NOTIFY editingTileIDChanged)
    Q_PROPERTY(bool showsApps READ showsApps WRITE setShowsApps NOTIFY showsAppsChanged)
    Q_PROPERTY(QVariantMap appColorSlots READ appColorSlotsVariant NOTIFY appColorSlotsChanged)
    Q_PROPERTY(QStringList excludedAppKeys READ excludedAppKeys NOTIFY excludedAppKeysChanged)
    Q_PROPERTY(QStringList boardAppKeys READ boardAppKeys NOTIFY tilesChanged)
    Q_PROPERTY(int tileCount READ tileCount NOTIFY tilesChanged)
    Q_PROPERTY(int visibleTileCount READ visibleTileCount NOTIFY visibleTilesChanged)
    Q_PROPERTY(int archiveCount READ archiveCount NOTIFY archiveChanged)

public:
    explicit BoardModel(BoardEnvironment environment, QObject *parent = nullptr);
    ~BoardModel() override;

    const BoardEnvironment &environment() const { return m_environment; }

    // --- observable state ------------------------------------------------------------------
    const QList<Tile> &tiles() const { return m_tiles; }
    void setTiles(QList<Tile> tiles);
    const QList<Tile> &archive() const { return m_archive; }
    void setArchive(QList<Tile> archive);

    std::optional<double> archiveCenterX() const { return m_archiveCenterX; }
    std::optional<double> archiveCenterY() const { return m_archiveCenterY; }
    void setArchiveCenter(std::optional<double> x, std::optional<double> y);
    QVariant archiveCenterXVariant() const;
    QVariant archiveCenterYVariant() const;

    qint64 archiveZRank() const { return m_archiveZRank; }
    void setArchiveZRank(qint64 rank);

    const std::optional<QString> &filterAppKey() const { return m_filterAppKey; }
    void setFilterAppKey(std::optional<QString> key);
    QString filterAppKeyOrEmpty() const { return m_filterAppKey.value_or(QString()); }
    void setFilterAppKeyOrEmpty(const QString &key);

    const std::optional<QUuid> &editingTileID() const { return m_editingTileID; }
    void setEditingTileID(std::optional<QUuid> id);
    QString editingTileIDString() const;

    bool showsApps() const { return m_showsApps; }
    void setShowsApps(bool shows);

    const QHash<QString, qint64> &appColorSlots() const { return m_appColorSlots; }
    void setAppColorSlots(QHash<QString, qint64> slotsByKey);
    QVariantMap appColorSlotsVariant() const;

    const QStringList &excludedAppKeys() const { return m_excludedAppKeys; }
    void setExcludedAppKeys(QStringList keys);

    // --- plain state -----------------------------------------------------------------------
    const QStringList &colorOrder() const { return m_colorOrder; }
    void setColorOrder(QStringList order) { m_colorOrder = std::move(order); }

    QSizeF boardSize() const { return m_boardSize; }
    void setBoardSize(QSizeF size) { m_boardSize = size; }

    qint64 nextZRank() const { return m_nextZRank; }
    void setNextZRank(qint64 rank) { m_nextZRank = rank; }
    // Hands out the next stacking rank.
    qint64 takeZRank() { return m_nextZRank++; }

    bool canSave() const { return m_canSave; }
    void setCanSave(bool canSave) { m_canSave = canSave; }

    bool isDragging() const { return m_isDragging; }
    void setIsDragging(bool dragging) { m_isDragging = dragging; }

    // The editor of the tile being edited, held weakly: null once it is gone.
    TileEditor *editor() const;
    void setEditor(QObject *editorObject);

    // The tile-limit subscription made at construction by the board operations.
    QMetaObject::Connection limitConnection;

    // --- pasteboard watcher state (not persisted) -----------------------------------------
    qint64 lastChangeCount = 0;
    std::optional<RunningApplication> stableFront;
    std::optional<RunningApplication> lastOtherApp;
    std::optional<int> activationObserver;
    std::optional<qint64> unresolvedChangeCount;
    std::optional<Date> unresolvedSince;
    std::unique_ptr<MainScheduler::Repeating> timer;
    // After the tile of the pending copy failed for lack of disk space, the copy is tried again
    // no earlier than this; the wait doubles on each failure.
    std::optional<Date> retryNotBefore;
    double retryDelay = 0;
    // A copy is being read on the capture queue; no other is read until it is settled.
    bool captureInFlight = false;
    // A poll came while it was read: it runs once the copy is settled.
    bool pollAfterCapture = false;
    // The pasteboard's arrival handler is this model's watcher's (removed with the model).
    bool watchesArrivals = false;

    // --- storage state (not persisted) ----------------------------------------------------
    // Whether the last data-file write failed for lack of space (ENOSPC, EDQUOT).
    bool lastWriteLackedSpace = false;

    // --- derived ---------------------------------------------------------------------------
    QList<Tile> visibleTiles() const;
    QStringList boardAppKeys() const;

    int tileCount() const { return static_cast<int>(m_tiles.size()); }
    int archiveCount() const { return static_cast<int>(m_archive.size()); }
    int visibleTileCount() const;

    // Index of the tile with that id in tiles() / archive(), or -1.
    int tileIndex(const QUuid &id) const;
    int archiveIndex(const QUuid &id) const;

signals:
    void tilesChanged();
    void archiveChanged();
    void archiveCenterChanged();
    void archiveZRankChanged();
    void filterAppKeyChanged();
    // visibleTiles() may have changed: emitted after tilesChanged and filterAppKeyChanged.
    void visibleTilesChanged();
    void editingTileIDChanged();
    void showsAppsChanged();
    void appColorSlotsChanged();
    void excludedAppKeysChanged();

private:
    BoardEnvironment m_environment;
    QList<Tile> m_tiles;
    QList<Tile> m_archive;
    std::optional<double> m_archiveCenterX;
    std::optional<double> m_archiveCenterY;
    qint64 m_archiveZRank = 0;
    std::optional<QString> m_filterAppKey;
    std::optional<QUuid> m_editingTileID;
    QStringList m_colorOrder;
    bool m_showsApps = false;
    QHash<QString, qint64> m_appColorSlots;
    QStringList m_excludedAppKeys;
    QSizeF m_boardSize{0, 0};
    qint64 m_nextZRank = 1;
    bool m_canSave = true;
    bool m_isDragging = false;
    QPointer<QObject> m_editor;
};

// Tile colours with the model's application slots.
TileColors tileColors(const Tile &tile, const BoardModel &model);
// Tile equality (as ==) that skips comparing image or document bytes both tiles share.
bool sameTileValue(const Tile &a, const Tile &b);
qint64 appColorSlot(const QString &appKey, const BoardModel &model);

} // namespace tesserine
