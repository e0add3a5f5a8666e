// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board_window/ApplicationShell.h"
#include "board_window/BoardViewController.h"
#include "board_window/BoardWindow.h"
#include "board_window/BoardWindowController.h"
#include "platform/ProcessState.h"
#include "tile/Theme.h"
#include "tile/ThumbnailCache.h"

#include "support/FakeBoard.h"
#include "support/QuickItems.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

// The board window's QML types, registered the way its plugin does in the application.
void qml_register_types_Tesserine_BoardWindow();

using namespace tesserine;
using tesserine::test::itemsNamed;

namespace {

// Builds a plain text tile with a fresh id, so two tiles with the same text stay distinct. The
// vertical centre is fixed at 0.5, which means tiles given the same centerX lie exactly on top of
// each other.
Tile textTile(const QString &text, qint64 zRank, double centerX = 0.3, const QString &app = QStringLiteral("Writer"))
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.content = TileContent::plain(text);
    tile.zRank = zRank;
    tile.centerX = centerX;
    tile.centerY = 0.5;
    tile.sourceAppName = app;
    return tile;
}

// The order matters: the base class is constructed first, so environment() can be called for the
// model, and the model exists before the controller that is built on it. Destruction runs in
// reverse.
struct Fixture : test::FakeServices {
    BoardModel model{environment()};
    BoardViewController controller{model};
};

} // namespace

class TestBoardView : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before all tests, so the types are registered by the time the first
    // QML component loads.
    void initTestCase() { qml_register_types_Tesserine_BoardWindow(); }
    // Runs before each test to reset the process-wide flag, even when an earlier test stopped
    // halfway with it set.
    void init() { activationClickPending = false; }

    // Only compiles the component and creates nothing, so a broken import or syntax error in the
    // tile's QML shows up here with its error text, apart from any controller or model.
    void tileViewLoads()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tesserine/Tile/TileView.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    }
    void loadsTheViewWithATileViewPerVisibleTile()
    {
        Fixture f;
        f.model.setTiles({textTile(QStringLiteral("one"), 1), textTile(QStringLiteral("two"), 2)});
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        // The engine takes ownership of the provider. The provider is built on the model, which is
        // declared earlier and so outlives the engine.
        engine.addImageProvider(ThumbnailImageProvider::providerId, new ThumbnailImageProvider(f.model));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tesserine/BoardWindow/BoardView.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // The controller is passed in as an initial property so that bindings find it when they
        // are first evaluated. The unique_ptr is declared after the engine and component, so the
        // view is destroyed before them.
        std::unique_ptr<QObject> view(component.createWithInitialProperties(
            {{QStringLiteral("controller"), QVariant::fromValue(&f.controller)}}));
        QVERIFY2(view, qPrintable(component.errorString()));
        const auto tileSlots = itemsNamed(qobject_cast<QQuickItem *>(view.get()), QStringLiteral("tileSlot"));
        QCOMPARE(tileSlots.size(), 2);
        // The tiles the board opens with are shown at once; a copy made afterwards arrives.
        for (QQuickItem *slot : tileSlots) {
            QCOMPARE(slot->opacity(), 1.0);
            QCOMPARE(slot->scale(), 1.0);
        }
        // Hands the model a copy of its list with one tile added, so the first two tiles keep
        // their ids and only the third is new.
        f.model.setTiles(QList<Tile>(f.model.tiles()) << textTile(QStringLiteral("three"), 3));
        const auto afterCopy = itemsNamed(qobject_cast<QQuickItem *>(view.get()), QStringLiteral("tileSlot"));
        QCOMPARE(afterCopy.size(), 3);
        QQuickItem *arriving = nullptr;
        for (QQuickItem *slot : afterCopy) {
            // The new slot is found by pointer, as the one not in the earlier list. This relies on
            // the view keeping the items of tiles that remain.
            if (!tileSlots.contains(slot))
                arriving = slot;
        }
        QVERIFY(arriving);
        // Checked before control returns to the event loop, while the arrival has hardly begun.
        // The two checks after it do run the loop, for up to 2000 ms each, until the slot is fully
        // shown.
        QCOMPARE_LT(arriving->opacity(), 0.5);
        QTRY_COMPARE_WITH_TIMEOUT(arriving->opacity(), 1.0, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(arriving->scale(), 1.0, 2000);
    }

    // An empty filter text means that no filter is set at all. The last row separates the full
    // list from the filtered one: the filter leaves nothing to show, yet one tile exists, so the
    // welcome panel stays hidden.
    void welcomePanelFollowsTheFullList_data()
    {
        QTest::addColumn<int>("tiles");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("welcome");
        QTest::newRow("empty board") << 0 << QString() << true;
        QTest::newRow("one tile") << 1 << QString() << false;
        QTest::newRow("filter matches nothing") << 1 << QStringLiteral("nobody") << false;
    }
    void welcomePanelFollowsTheFullList()
    {
        QFETCH(int, tiles);
        QFETCH(QString, filter);
        QFETCH(bool, welcome);
        Fixture f;
        QList<Tile> list;
        for (int i = 0; i < tiles; ++i)
            list.append(textTile(QStringLiteral("t"), i));
        f.model.setTiles(list);
        if (!filter.isEmpty())
            f.model.setFilterAppKey(filter);
        QCOMPARE(f.controller.welcomeVisible(), welcome);
        QCOMPARE(f.controller.filterPanelVisible(), !filter.isEmpty());
    }

    void welcomePanelComesBackAfterDeleteAll()
    {
        Fixture f;
        Tile archived = textTile(QStringLiteral("old"), 0);
        f.model.setTiles({textTile(QStringLiteral("a"), 1)});
        f.model.setArchive({archived});
        f.model.setArchiveCenter(0.9, 0.8);
        // The test tiles share one source application, so this filter matches the archived tile as
        // well as the live one.
        f.model.setFilterAppKey(appKey(archived));
        f.model.setShowsApps(true);
        QVERIFY(f.controller.archiveVisible());
        QSignalSpy welcome(&f.controller, &BoardViewController::welcomeVisibleChanged);
        f.controller.deleteAll();
        QVERIFY(f.controller.welcomeVisible());
        // Exactly one change is expected, although deleting everything also affects the archive
        // and the application box; the panel must not flicker on the way.
        QCOMPARE(welcome.count(), 1);
        QVERIFY(!f.controller.archiveVisible());
        QVERIFY(!f.model.showsApps());
    }

    void stackingLiftsTheMagnifiedTile()
    {
        Fixture f;
        const Tile low = textTile(QStringLiteral("low"), 1);
        const Tile high = textTile(QStringLiteral("high"), 7);
        f.model.setTiles({low, high});
        const QString lowId = low.id.toString(QUuid::WithoutBraces);
        // Without magnification the stacking value is simply the tile's zRank.
        QCOMPARE(f.controller.tileStackingValue(1, lowId), 1.0);
        f.controller.publishMagnified(lowId, true);
        QCOMPARE(f.controller.magnifiedTileIDString(), lowId);
        // Rank 1 has to rise above rank 7 while magnified, and still stay below the toolbar, as
        // the next check demands.
        QVERIFY(f.controller.tileStackingValue(1, lowId) > f.controller.tileStackingValue(7, high.id.toString()));
        QVERIFY(f.controller.tileStackingValue(1, lowId) < Theme::toolbarStacking);
        f.controller.publishMagnified(lowId, false);
        QCOMPARE(f.controller.tileStackingValue(1, lowId), 1.0);

        f.model.setArchiveZRank(3);
        QCOMPARE(f.controller.archiveStackingValue(), 3.0);
        f.controller.setArchiveRaised(true);
        // Raising adds 500000 to the rank instead of replacing it: 500000 + 3.
        QCOMPARE(f.controller.archiveStackingValue(), 500003.0);
    }

    void toolbarActions()
    {
        Fixture f;
        QSignalSpy settingsRequests(&f.controller, &BoardViewController::settingsRequested);
        // The id belongs to no tile; it only puts the model into the editing state, which opening
        // the application box must end.
        f.model.setEditingTileID(QUuid::createUuid());
        f.controller.chooseApps();
        QVERIFY(f.model.showsApps());
        QVERIFY(!f.model.editingTileID());
        // The same call closes the box again, so chooseApps works as a toggle.
        f.controller.chooseApps();
        QVERIFY(!f.model.showsApps());

        f.model.setShowsApps(true);
        // The counter is shared by the whole process and earlier tests may have moved it, so only
        // the difference from this value can be compared.
        const qint64 generation = hideRequestGeneration;
        f.controller.openSettings();
        QCOMPARE(settingsRequests.size(), 1);
        QCOMPARE(settingsRequests.first().at(0).toInt(), 0);
        QCOMPARE(hideRequestGeneration, generation + 1);
        QVERIFY(!f.model.showsApps());

        f.model.setShowsApps(true);
        // Arranging works on the model's board size, and no view exists here to report one, so it
        // is set by hand.
        f.model.setBoardSize(QSizeF(1200, 800));
        f.model.setTiles({textTile(QStringLiteral("a"), 1, 0.9), textTile(QStringLiteral("b"), 2, 0.9)});
        f.controller.arrange();
        QVERIFY(!f.model.showsApps());
        // Both tiles start at the same centre, 0.9 across and 0.5 down, so different x values show
        // that they were spread apart.
        QVERIFY(f.model.tiles().at(0).centerX != f.model.tiles().at(1).centerX);
    }

    void showAllAndResigningActive()
    {
        Fixture f;
        f.model.setFilterAppKey(QStringLiteral("writer"));
        f.model.setShowsApps(true);
        // Switching away closes the box but keeps the filter and its show-all button.
        f.controller.applicationResignedActive();
        QVERIFY(!f.model.showsApps());
        QVERIFY(f.controller.filterPanelVisible());
        // Unlike losing focus, this clears the filter itself, and the panel goes with it.
        f.controller.showAll();
        QVERIFY(!f.model.filterAppKey());
        QVERIFY(!f.controller.filterPanelVisible());
    }

    void backgroundClicksAndBoardSizeReachTheWindow()
    {
        Fixture f;
        QSignalSpy clicks(&f.controller, &BoardViewController::backgroundClicked);
        QSignalSpy sizeReports(&f.controller, &BoardViewController::boardSizeMeasured);
        // Rebuilds the list from the spy on each call, so the same helper can be used again after
        // the parent has been resized.
        const auto sizes = [&sizeReports] {
            QList<QSizeF> list;
            for (const QList<QVariant> &arguments : sizeReports)
                list.append(QSizeF(arguments.at(0).toDouble(), arguments.at(1).toDouble()));
            return list;
        };
        // A click made while the flag is set is dropped, not postponed: only (7, 8) is recorded
        // afterwards, and (5, 6) never follows.
        activationClickPending = true;
        f.controller.backgroundClick(5, 6);
        activationClickPending = false;
        f.controller.backgroundClick(7, 8);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.first().at(0).toPointF(), QPointF(7, 8));

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tesserine/BoardWindow/BoardView.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        QQuickItem parent;
        parent.setSize(QSizeF(900, 700));
        // Creation is split in two so that the controller and the visual parent are in place
        // before completeCreate finishes the bindings and the view first measures itself.
        std::unique_ptr<QObject> view(component.beginCreate(engine.rootContext()));
        auto *item = qobject_cast<QQuickItem *>(view.get());
        item->setProperty("controller", QVariant::fromValue(&f.controller));
        item->setParentItem(&parent);
        component.completeCreate();
        // Looks for the size anywhere in the list, since other sizes may be reported while the
        // view is being completed. After the resize below, the last report has to be the right
        // one.
        QVERIFY(sizes().contains(QSizeF(900, 700)));
        parent.setSize(QSizeF(1000, 700));
        QCOMPARE(sizes().last(), QSizeF(1000, 700));
        // The welcome panel never takes clicks; the toolbar and filter panel lie above all tiles.
        QCOMPARE(itemsNamed(item, QStringLiteral("welcomePanel")).value(0)->isEnabled(), false);
        QCOMPARE(itemsNamed(item, QStringLiteral("toolbar")).value(0)->z(), Theme::toolbarStacking);
        QCOMPARE(itemsNamed(item, QStringLiteral("filterPanel")).value(0)->z(), Theme::filterPanelStacking);
    }

    // The view's reports and requests, as the application wires them, reach the board window.
    void theViewIsWiredToTheBoardWindow()
    {
        test::FakeServices services;
        BoardModel model(services.environment());
        // The shell and the engine are declared before the window controller, which is built on
        // both, and are therefore destroyed after it.
        ApplicationShell shell;
        QQmlEngine engine;
        BoardWindowController window(model, shell, &engine);
        // Returns the controller behind the installed view. The steps below call it directly, as
        // the QML would, and look for each effect on the model or the window.
        BoardViewController *view = installBoardView(window, model, engine);
        QVERIFY(view);
        QSignalSpy settingsRequests(&window, &BoardWindowController::settingsRequested);
        // The board has to be showing first, because the last step expects the background click to
        // start a fade-out.
        window.showBoard(true);

        // The size travels from the view's controller to the model, which is where arranging takes
        // it from.
        view->updateBoardSize(700, 500);
        QCOMPARE(model.boardSize(), QSizeF(700, 500));
        const qint64 generation = hideRequestGeneration;
        view->scheduleHideAfterCopy();
        QCOMPARE(hideRequestGeneration, generation + 1);
        view->openSettings();
        // The request is seen on the window controller, not on the view's own, so it has been
        // passed along with its argument of 0.
        QCOMPARE(settingsRequests.size(), 1);
        QCOMPARE(settingsRequests.first().at(0).toInt(), 0);
        view->backgroundClick(300, 300);
        // The fade-out starts within the call itself; no event loop runs between the click and
        // this check.
        QVERIFY(window.window()->isFadingOut());
    }
};

QTEST_MAIN(TestBoardView)
#include "test_board_view.moc"
