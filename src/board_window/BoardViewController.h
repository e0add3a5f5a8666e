// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/BoardModel.h"
#include "board/model/TileListModel.h"
#include "board_window/ArchiveList.h"
#include "board_window/ArchiveRaisedPreference.h"
#include "board_window/BoardAppsList.h"
#include "tile/MagnifiedTilePreference.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QQuickItem;

namespace tesserine {

class BoardModel;
class BoardWindowController;
class TileListModel;

// Behind the board view: the toolbar's actions, which panels are shown, the stacking values of
// tiles and the archive, the collected magnified tile, and the board size reported to the
// window. The view only lays out and animates what this object says.
class BoardViewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the board window")
    Q_PROPERTY(tesserine::BoardModel *model READ model CONSTANT)
    Q_PROPERTY(tesserine::TileListModel *tiles READ tiles CONSTANT)
    Q_PROPERTY(tesserine::TileListModel *archiveTiles READ archiveTiles CONSTANT)
    Q_PROPERTY(bool welcomeVisible READ welcomeVisible NOTIFY welcomeVisibleChanged)
    Q_PROPERTY(bool archiveVisible READ archiveVisible NOTIFY archiveVisibleChanged)
    Q_PROPERTY(bool filterPanelVisible READ filterPanelVisible NOTIFY filterChanged)
    Q_PROPERTY(bool filterActive READ filterActive NOTIFY filterChanged)
    Q_PROPERTY(bool showsApps READ showsApps NOTIFY filterChanged)
    Q_PROPERTY(QString magnifiedTileID READ magnifiedTileIDString NOTIFY magnifiedTileIDChanged)
    Q_PROPERTY(bool archiveRaised READ archiveRaised WRITE setArchiveRaised NOTIFY archiveRaisedChanged)
    Q_PROPERTY(double archiveStackingValue READ archiveStackingValue NOTIFY archiveStackingValueChanged)
    // The archive stack: its rows, its size (one cell of the tile-size preset wide) and what its
    // view publishes while raised.
    Q_PROPERTY(tesserine::ArchiveList *archiveList READ archiveList CONSTANT)
    Q_PROPERTY(double archiveWidth READ archiveWidth NOTIFY archiveWidthChanged)
    Q_PROPERTY(double archiveHeight READ archiveHeight CONSTANT)
    Q_PROPERTY(tesserine::ArchiveRaisedPreference *archiveRaisedPreference READ archiveRaisedPreference CONSTANT)
    // The applications box's rows.
    Q_PROPERTY(tesserine::BoardAppsList *appsList READ appsList CONSTANT)

public:
    // How long a tile that left the board keeps its view for its exit: the board's spring
    // (response 0.35, damping fraction 0.78) has settled to within half a percent by then.
    static constexpr double tileDepartureSeconds = 0.5;

    explicit BoardViewController(BoardModel &model, QObject *parent = nullptr);
    ~BoardViewController() override;

    BoardModel *model() const { return m_model; }
    TileListModel *tiles() const { return m_tiles; }
    TileListModel *archiveTiles() const { return m_archive; }

    // The welcome panel follows the full tile list, not the filtered one.
    bool welcomeVisible() const;
    bool archiveVisible() const;
    bool filterActive() const;
    bool showsApps() const;
    bool filterPanelVisible() const { return showsApps() || filterActive(); }

    std::optional<QUuid> magnifiedTileID() const { return m_magnified.value(); }
    QString magnifiedTileIDString() const;
    MagnifiedTilePreference &magnifiedPreference() { return m_magnified; }
    bool archiveRaised() const { return m_archiveRaised; }
    // The handler of the archive stack's raised preference.
    void setArchiveRaised(bool raised);
    ArchiveRaisedPreference *archiveRaisedPreference() { return &m_archiveRaisedPreference; }
    ArchiveList *archiveList() const { return m_archiveList; }
    double archiveWidth() const;
    double archiveHeight() const;
    BoardAppsList *appsList() const { return m_appsList; }

    Q_INVOKABLE double tileStackingValue(qint64 zRank, const QString &tileId) const;
    double archiveStackingValue() const;

    // Toolbar actions, in toolbar order.
    Q_INVOKABLE void arrange();
    Q_INVOKABLE void deleteAll();
    Q_INVOKABLE void chooseApps();
    Q_INVOKABLE void openSettings();
    // The filter panel's show-all button.
    Q_INVOKABLE void showAll();

    // What tile views publish while their copy pulse lasts.
    Q_INVOKABLE void publishMagnified(const QString &tileId, bool magnified);
    // What the view reports; each goes on to the board window as the signal below.
    Q_INVOKABLE void updateBoardSize(double width, double height);
    Q_INVOKABLE void backgroundClick(double x, double y);
    Q_INVOKABLE void scheduleHideAfterCopy();
    // The application stopped being the active one: the filter box closes, the filter stays.
    void applicationResignedActive();

signals:
    // Towards the board window: the view's laid-out size, a click on the empty board (top-left
    // origin) and a tile's request to hide the board after a copy.
    void boardSizeMeasured(double width, double height);
    void backgroundClicked(QPointF point);
    void hideAfterCopyRequested();
    // Towards the settings window: show it on the given tab (0 is General).
    void settingsRequested(int tab);

    void welcomeVisibleChanged();
    void archiveVisibleChanged();
    void filterChanged();
    void magnifiedTileIDChanged();
    void archiveRaisedChanged();
    void archiveStackingValueChanged();
    void archiveWidthChanged();

private:
    void updateViewOrder();

    QPointer<BoardModel> m_model;
    TileListModel *m_tiles = nullptr;
    TileListModel *m_archive = nullptr;
    MagnifiedTilePreference m_magnified;
    ArchiveRaisedPreference m_archiveRaisedPreference;
    ArchiveList *m_archiveList = nullptr;
    BoardAppsList *m_appsList = nullptr;
    bool m_archiveRaised = false;
    bool m_welcomeVisible = false;
    bool m_archiveVisible = false;
};

// Builds the board view into the board window's surface: the controller (a child of the window
// controller), the thumbnail image provider and the QML view. Returns the controller, or null
// when the view could not be made.
BoardViewController *installBoardView(BoardWindowController &window, BoardModel &model, QQmlEngine &engine);

} // namespace tesserine
