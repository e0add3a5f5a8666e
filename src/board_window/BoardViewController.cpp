// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board_window/BoardViewController.h"

#include "board/geometry/BoardPlacement.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/BoardPreferences.h"
#include "board/model/TileListModel.h"
#include "board_window/BoardWindow.h"
#include "board_window/BoardWindowController.h"
#include "board_window/BoardWindowLogging.h"
#include "platform/MainScheduler.h"
#include "platform/ProcessState.h"
#include "tile/Theme.h"
#include "tile/ThumbnailCache.h"
#include "tile/TileStyle.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

// Backs the QML board view. Model signals come in through the constructor's connections and leave
// as change notifications for the view's bindings, while calls from the view become model
// operations or signals for the board window. Panel visibility is cached so that it is announced
// only when it really flips. installBoardView joins the parts in a fixed order: controller, signal
// connections, image providers and import path, then the QML view, so whatever the view reports
// while it is being created already reaches the window.
Q_IMPORT_QML_PLUGIN(Tesserine_TilePlugin)

namespace tesserine {

namespace {

const QUrl boardViewUrl(QStringLiteral("qrc:/Tesserine/BoardWindow/BoardView.qml"));

} // namespace

BoardViewController::BoardViewController(BoardModel &model, QObject *parent)
    : QObject(parent), m_model(&model), m_tiles(new TileListModel(model, TileListModel::Source::visibleTiles, this)),
      m_archive(new TileListModel(model, TileListModel::Source::archive, this)),
      m_archiveList(new ArchiveList(model, *m_archive, this)), m_appsList(new BoardAppsList(model, this))
{
    // Without a main queue (a bare model) tiles leave at once.
    if (MainScheduler *scheduler = model.environment().scheduler)
        m_tiles->keepDepartingRows(*scheduler, tileDepartureSeconds);
    // These hold what the view was last told. refreshPanels compares against them, so going from
    // one tile to two emits nothing, while going from none to one emits welcomeVisibleChanged
    // once.
    m_welcomeVisible = welcomeVisible();
    m_archiveVisible = archiveVisible();
    const auto refreshPanels = [this] {
        if (const bool welcome = welcomeVisible(); welcome != m_welcomeVisible) {
            m_welcomeVisible = welcome;
            emit welcomeVisibleChanged();
        }
        if (const bool archive = archiveVisible(); archive != m_archiveVisible) {
            m_archiveVisible = archive;
            emit archiveVisibleChanged();
        }
    };
    connect(&model, &BoardModel::tilesChanged, this, refreshPanels);
    connect(&model, &BoardModel::archiveChanged, this, refreshPanels);
    connect(&model, &BoardModel::archiveCenterChanged, this, refreshPanels);
    connect(&model, &BoardModel::visibleTilesChanged, this, &BoardViewController::updateViewOrder);
    // The open applications box and the chosen filter share one notification because
    // filterPanelVisible is computed from both.
    connect(&model, &BoardModel::showsAppsChanged, this, &BoardViewController::filterChanged);
    connect(&model, &BoardModel::filterAppKeyChanged, this, &BoardViewController::filterChanged);
    connect(&model, &BoardModel::archiveZRankChanged, this, &BoardViewController::archiveStackingValueChanged);
    connect(&m_magnified, &MagnifiedTilePreference::valueChanged, this, &BoardViewController::magnifiedTileIDChanged);
    // Routed through the setter instead of being forwarded, because raising the archive also
    // changes its stacking value and both notifications must go out.
    connect(&m_archiveRaisedPreference, &ArchiveRaisedPreference::valueChanged, this,
            [this] { setArchiveRaised(m_archiveRaisedPreference.value()); });
    if (BoardPreferences *preferences = model.environment().preferences)
        connect(preferences, &BoardPreferences::tileSizeChanged, this, &BoardViewController::archiveWidthChanged);
    // The cast yields null when the process runs a plain QCoreApplication, which has no
    // application state to follow.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                applicationResignedActive();
        });
    }
    // The connection above only reports later changes, so the tiles already on the board are read
    // once here.
    updateViewOrder();
}

BoardViewController::~BoardViewController() = default;

bool BoardViewController::welcomeVisible() const
{
    // m_model is a QPointer and turns null when the model is destroyed. The getters then answer
    // with neutral values, so a view that outlives the model can still evaluate its bindings.
    return m_model && m_model->tiles().isEmpty();
}

bool BoardViewController::archiveVisible() const
{
    // Archived tiles alone are not enough: without both centre coordinates the panel has no place
    // to be drawn.
    return m_model && !m_model->archive().isEmpty() && m_model->archiveCenterX() && m_model->archiveCenterY();
}

bool BoardViewController::filterActive() const
{
    return m_model && m_model->filterAppKey().has_value();
}

bool BoardViewController::showsApps() const
{
    return m_model && m_model->showsApps();
}

QString BoardViewController::magnifiedTileIDString() const
{
    const auto id = m_magnified.value();
    return id ? id->toString(QUuid::WithoutBraces) : QString();
}

void BoardViewController::setArchiveRaised(bool raised)
{
    if (m_archiveRaised == raised)
        return;
    // Stored before the signals go out, so a binding that reads back during the emit sees the new
    // value.
    m_archiveRaised = raised;
    emit archiveRaisedChanged();
    emit archiveStackingValueChanged();
}

double BoardViewController::archiveWidth() const
{
    // The qualified name is needed: a bare archiveWidth would find this method and hide the free
    // function that takes a tile size. Without a model the medium preset sets the width.
    return m_model ? tesserine::archiveWidth(boardTileSize(*m_model)) : tesserine::archiveWidth(TileSize::medium);
}

double BoardViewController::archiveHeight() const
{
    return tesserine::archiveHeight;
}

double BoardViewController::tileStackingValue(qint64 zRank, const QString &tileId) const
{
    // With zRank 3, the magnified tile gets 3 plus the lift and any other tile gets 3. A method
    // call has no notify signal, so a QML binding that uses this follows magnification only if it
    // also reads magnifiedTileID.
    const auto magnified = m_magnified.value();
    const bool lifted = magnified && *magnified == QUuid::fromString(tileId);
    return double(zRank) + (lifted ? Theme::liftedStacking : 0);
}

double BoardViewController::archiveStackingValue() const
{
    const double rank = m_model ? double(m_model->archiveZRank()) : 0;
    return rank + (m_archiveRaised ? Theme::liftedStacking : 0);
}

void BoardViewController::arrange()
{
    if (!m_model)
        return;
    m_model->setShowsApps(false);
    endEditing(*m_model);
    arrangeTiles(*m_model);
}

void BoardViewController::deleteAll()
{
    if (!m_model)
        return;
    m_model->setShowsApps(false);
    removeAllTiles(*m_model);
}

void BoardViewController::chooseApps()
{
    if (!m_model)
        return;
    endEditing(*m_model);
    // A toggle: pressing the button again closes the box. The chosen filter is not touched.
    m_model->setShowsApps(!m_model->showsApps());
}

void BoardViewController::openSettings()
{
    if (!m_model)
        return;
    m_model->setShowsApps(false);
    endEditing(*m_model);
    // Outdates a hide still pending after a copy. BoardWindowController::scheduleHideAfterCopy
    // compares its own number with this counter when its delay ends and gives up if they differ,
    // so the board does not vanish as settings open.
    ++hideRequestGeneration;
    emit settingsRequested(0);
}

void BoardViewController::showAll()
{
    if (!m_model)
        return;
    endEditing(*m_model);
    // Clears only the filter. The panel stays visible if the applications box is open, since
    // either condition keeps it shown.
    m_model->setFilterAppKey(std::nullopt);
}

void BoardViewController::publishMagnified(const QString &tileId, bool magnified)
{
    m_magnified.publish(QUuid::fromString(tileId), magnified);
}

void BoardViewController::updateBoardSize(double width, double height)
{
    emit boardSizeMeasured(width, height);
}

void BoardViewController::backgroundClick(double x, double y)
{
    // The click that activates the application must not also count as a click on the empty board,
    // because that could hide the board the user has just brought up.
    if (activationClickPending)
        return;
    emit backgroundClicked(QPointF(x, y));
}

void BoardViewController::scheduleHideAfterCopy()
{
    emit hideAfterCopyRequested();
}

void BoardViewController::applicationResignedActive()
{
    if (m_model)
        m_model->setShowsApps(false);
}

void BoardViewController::updateViewOrder()
{
    // Built from the visible tiles, so a filter changes this order too. Without a model the order
    // becomes empty.
    QList<QUuid> order;
    if (m_model) {
        for (const Tile &tile : m_model->visibleTiles())
            order.append(tile.id);
    }
    m_magnified.setViewOrder(std::move(order));
}

BoardViewController *installBoardView(BoardWindowController &window, BoardModel &model, QQmlEngine &engine)
{
    // The parent would keep the controller alive as long as the window controller, so the failure
    // paths below delete it explicitly.
    auto *controller = new BoardViewController(model, &window);
    QObject::connect(controller, &BoardViewController::boardSizeMeasured, &window,
                     &BoardWindowController::updateBoardSize);
    QObject::connect(controller, &BoardViewController::backgroundClicked, &window,
                     &BoardWindowController::handleBackgroundClick);
    QObject::connect(controller, &BoardViewController::hideAfterCopyRequested, &window,
                     &BoardWindowController::scheduleHideAfterCopy);
    QObject::connect(controller, &BoardViewController::settingsRequested, &window,
                     &BoardWindowController::settingsRequested);
    // The engine takes ownership of a provider added to it. One already registered under the id is
    // kept, so installing on the same engine again does not replace it.
    if (!engine.imageProvider(ShadowImageProvider::providerId))
        engine.addImageProvider(ShadowImageProvider::providerId, new ShadowImageProvider);
    if (!engine.imageProvider(ThumbnailImageProvider::providerId))
        engine.addImageProvider(ThumbnailImageProvider::providerId, new ThumbnailImageProvider(model));

    // The tile module's QML lives at the root of the resources, outside Qt's default import paths.
    if (!engine.importPathList().contains(QStringLiteral("qrc:/")))
        engine.addImportPath(QStringLiteral("qrc:/"));

    QQuickItem *slot = window.boardViewSlot();
    QQmlComponent component(&engine, boardViewUrl);
    // Resource URLs load synchronously, so a component that is not ready here has failed and is
    // not merely still loading.
    if (!component.isReady()) {
        qCWarning(lcQml, "board view: %s", qPrintable(component.errorString()));
        delete controller;
        return nullptr;
    }
    // Passed as an initial property so that the view's bindings have a controller from their first
    // evaluation instead of starting with null.
    QObject *object =
        component.createWithInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(controller)}});
    auto *view = qobject_cast<QQuickItem *>(object);
    // Reached when creation failed or the root object is not an item. Deleting a null object does
    // nothing, so both cases share this path.
    if (!view) {
        qCWarning(lcQml, "board view: %s", qPrintable(component.errorString()));
        delete object;
        delete controller;
        return nullptr;
    }
    // The view goes with the surface it is shown in, before the window and the controller.
    view->setParent(slot);
    // The QObject parent set above decides lifetime and the visual parent decides where the item
    // is drawn. Neither implies the other, so both are set.
    view->setParentItem(slot);
    // Looked up by objectName. Without a match the window has no background item, and BoardWindow
    // then emits neither its own backgroundClicked nor contextMenuRequested.
    if (auto *background = view->findChild<QQuickItem *>(QStringLiteral("boardBackground")))
        window.window()->setBackgroundClickItem(background);
    return controller;
}

} // namespace tesserine
