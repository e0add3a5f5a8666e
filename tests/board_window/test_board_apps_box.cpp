// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board_window/ApplicationShell.h"
#include "board_window/ArchiveTileViewState.h"
#include "board_window/BoardAppsList.h"
#include "board_window/BoardViewController.h"
#include "board_window/BoardWindow.h"
#include "board_window/BoardWindowController.h"
#include "tile/ThumbnailCache.h"
#include "tile/TileStyle.h"

#include "support/FakeBoard.h"
#include "support/QuickItems.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <functional>

// The board window's QML types, registered the way its plugin does in the application.
void qml_register_types_Tesserine_BoardWindow();

using namespace tesserine;
using tesserine::test::itemsNamed;

namespace {

// Tiles of the same app share one identifier, which is what groups them into one row of the list.
// Each still has its own id and, unless told otherwise, rank 1.
Tile appTile(const QString &app, qint64 zRank = 1)
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.content = TileContent::plain(QStringLiteral("from ") + app);
    tile.zRank = zRank;
    tile.sourceBundleIdentifier = QStringLiteral("org.example.") + app;
    tile.sourceAppName = app;
    return tile;
}

// The key the model uses for the tiles of appTile(app). It has to build the same string as
// sourceBundleIdentifier there, so change both together.
QString keyOf(const QString &app)
{
    return QStringLiteral("org.example.") + app;
}

// The order of the members matters: the model comes from the base, the controller needs the model,
// and the list is a reference into the controller.
struct Fixture : test::FakeBoard {
    BoardViewController controller{*model};
    BoardAppsList &apps = *controller.appsList();
};

// The filter panel as the board view shows it under the toolbar. Without a window nothing
// polishes the list: the lookups lay it out first, as a frame would.
struct PanelView {
    // Declared before the item so that the item is destroyed first, while its engine is still
    // there.
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> item;

    explicit PanelView(BoardViewController &controller)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.addImageProvider(ShadowImageProvider::providerId, new ShadowImageProvider);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tesserine/BoardWindow/FilterPanel.qml")));
        if (!component.isReady())
            qWarning("%s", qPrintable(component.errorString()));
        // Null if the QML fails to load, so tests check view.item first. The controller goes in as
        // an initial property, which makes it available to the bindings from the start.
        item.reset(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(&controller)}})));
    }
    QList<QQuickItem *> all(const QString &name) const
    {
        if (QQuickItem *list = itemsNamed(item.get(), QStringLiteral("boardAppsList")).value(0))
            list->ensurePolished();
        return itemsNamed(item.get(), name);
    }
    // Null when no item has the name, which is how a test sees that the box does not exist.
    QQuickItem *named(const QString &name) const { return all(name).value(0); }
};

using Action = std::function<void(Fixture &)>;

} // namespace

// Lets an Action be a data column, so that each way of closing the box is one row of a table.
Q_DECLARE_METATYPE(Action)

class TestBoardAppsBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qml_register_types_Tesserine_BoardWindow(); }

    void listsApplicationsWithTilesOnTheBoard()
    {
        Fixture f;
        // Checks the model's signals and indexes for consistency during each change below, and
        // reports a violation as a test failure.
        QAbstractItemModelTester tester(&f.apps, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Colour order first, then the others in tile order; an application whose tiles are all
        // archived is not listed.
        f.model->setColorOrder({keyOf("Zed"), keyOf("Archived"), keyOf("Mail")});
        // Zed and Mail come first, in colour order although their tiles come in the other order.
        // Writer has no place in that order and follows, with one row for its two tiles.
        f.model->setTiles({appTile("Writer"), appTile("Mail"), appTile("Zed"), appTile("Writer")});
        f.model->setArchive({appTile("Archived")});
        QCOMPARE(f.apps.keys(), (QStringList{keyOf("Zed"), keyOf("Mail"), keyOf("Writer")}));
        QCOMPARE(f.apps.data(f.apps.index(1), BoardAppsList::DisplayNameRole).toString(), QStringLiteral("Mail"));

        // Rows follow the model one by one: a row that stays is never remade.
        QSignalSpy resets(&f.apps, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&f.apps, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&f.apps, &QAbstractItemModel::rowsRemoved);
        QList<Tile> tiles = f.model->tiles();
        // Gives Archived a tile on the board and, one line down, takes away Mail's only one. Both
        // reach the list in a single setTiles(), which must come out as one inserted and one
        // removed row and no reset. Archived appears second, at its place in the colour order.
        tiles.append(appTile("Archived"));
        tiles.removeAt(1);
        f.model->setTiles(tiles);
        QCOMPARE(f.apps.keys(), (QStringList{keyOf("Zed"), keyOf("Archived"), keyOf("Writer")}));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(removed.size(), 1);
    }

    void slotsShareColoursModuloTheirCount()
    {
        Fixture f;
        f.model->setTiles({appTile("Three"), appTile("Seventeen"), appTile("Four")});
        // The expectations need a palette whose size divides 14: 17 - 14 = 3 and -10 + 14 = 4.
        f.model->setAppColorSlots({{keyOf("Three"), 3}, {keyOf("Seventeen"), 17}, {keyOf("Four"), -10}});
        const auto color = [&](int row, int role) { return f.apps.data(f.apps.index(row), role).value<QColor>(); };
        QCOMPARE(f.apps.keys().at(1), keyOf("Seventeen"));
        QCOMPARE(color(1, BoardAppsList::FillColorRole), palette().at(3).fill);
        QCOMPARE(color(1, BoardAppsList::FillColorRole), color(0, BoardAppsList::FillColorRole));
        QCOMPARE(color(1, BoardAppsList::BorderColorRole), palette().at(3).border);
        // A negative slot reduces into the palette too.
        QCOMPARE(color(2, BoardAppsList::FillColorRole), palette().at(4).fill);
    }

    // Excluding an application removes its tiles from the board and the archive and drops a filter
    // set to it. Allowing it again only lifts the exclusion.
    void uncheckingExcludesTheApplication()
    {
        Fixture f;
        const Tile archived = appTile("Mail");
        f.model->setTiles({appTile("Mail"), appTile("Writer"), appTile("Mail")});
        f.model->setArchive({archived});
        f.model->setFilterAppKey(keyOf("Mail"));
        QCOMPARE(f.apps.data(f.apps.index(0), BoardAppsList::AllowedRole).toBool(), true);

        f.apps.setAllowed(keyOf("Mail"), false);
        QCOMPARE(f.model->excludedAppKeys(), QStringList{keyOf("Mail")});
        // Both Mail tiles are gone, which leaves Writer's.
        QCOMPARE(f.model->tileCount(), 1);
        QCOMPARE(f.model->archiveCount(), 0);
        QVERIFY(!f.model->filterAppKey());
        // Its row leaves the list at once: it has no tiles on the board any more.
        QCOMPARE(f.apps.keys(), QStringList{keyOf("Writer")});

        f.apps.setAllowed(keyOf("Mail"), true);
        QVERIFY(f.model->excludedAppKeys().isEmpty());
        // Still 1: the removed tiles do not come back.
        QCOMPARE(f.model->tileCount(), 1);
    }

    // Rows are 32 high, so ten make 320, the most the list grows to. Eleven would need 352, and
    // from there on the content is higher than the list.
    void theListGrowsToTenRowsThenScrolls_data()
    {
        QTest::addColumn<int>("applications");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("one") << 1 << 32.0 << false;
        QTest::newRow("ten") << 10 << 320.0 << false;
        QTest::newRow("eleven") << 11 << 320.0 << true;
        QTest::newRow("twenty") << 20 << 320.0 << true;
    }
    void theListGrowsToTenRowsThenScrolls()
    {
        QFETCH(int, applications);
        QFETCH(double, height);
        QFETCH(bool, scrolls);
        Fixture f;
        QList<Tile> tiles;
        for (int i = 0; i < applications; ++i)
            tiles.append(appTile(QStringLiteral("App%1").arg(i)));
        f.model->setTiles(tiles);
        // Opened before the view is created, so that the box and its list are there for the first
        // lookup.
        f.model->setShowsApps(true);
        PanelView view(f.controller);
        QVERIFY(view.item);
        QQuickItem *list = view.named(QStringLiteral("boardAppsList"));
        QVERIFY(list);
        QCOMPARE(f.apps.listHeight(), height);
        QCOMPARE(list->height(), height);
        QVERIFY(list->isVisible());
        QVERIFY(!view.named(QStringLiteral("boardAppsEmpty"))->isVisible());
        // Scrolling is judged by the content being higher than the list, which must not be so with
        // exactly ten rows.
        QCOMPARE(list->property("contentHeight").toDouble() > list->height(), scrolls);
        // Each row: at least 28 high, its dot 14 across, its checkbox on and named for screen readers.
        QQuickItem *row = view.named(QStringLiteral("boardAppsRow"));
        QVERIFY(row->height() >= 28);
        QCOMPARE(itemsNamed(row, QStringLiteral("appColorDot")).first()->width(), 14.0);
        QQuickItem *check = itemsNamed(row, QStringLiteral("appAllowedCheck")).first();
        QCOMPARE(check->property("checked").toBool(), true);
        QCOMPARE(view.named(QStringLiteral("boardAppsBox"))->width(), 300.0);
    }

    void aBoardWithoutTilesShowsTheEmptyText()
    {
        Fixture f;
        // The archive alone does not count: the application has no tile on the board, so the list
        // stays empty.
        f.model->setArchive({appTile("Archived")});
        PanelView view(f.controller);
        QVERIFY(view.item);
        // While closed the box is not merely hidden, it has not been created.
        QVERIFY(!view.named(QStringLiteral("boardAppsBox")));
        f.controller.chooseApps();
        QQuickItem *empty = view.named(QStringLiteral("boardAppsEmpty"));
        QVERIFY(empty);
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->property("text").toString(), qtTrId("board.apps.empty"));
        QVERIFY(!view.named(QStringLiteral("boardAppsList"))->isVisible());
        // A tile arriving while the box is open shows up in it.
        f.model->setTiles({appTile("Writer")});
        // The same item as before the change, so the text has to react to the list filling up
        // without the box being opened again.
        QVERIFY(!empty->isVisible());
        QTRY_VERIFY(view.named(QStringLiteral("boardAppsRow")));
    }

    void theCheckboxExcludes()
    {
        Fixture f;
        f.model->setTiles({appTile("Writer"), appTile("Mail")});
        f.model->setShowsApps(true);
        PanelView view(f.controller);
        QVERIFY(view.item);
        // Rows follow tile order here, as no colour order is set: index 1 is Mail.
        QList<QQuickItem *> checks = view.all(QStringLiteral("appAllowedCheck"));
        QCOMPARE(checks.size(), 2);
        // What a click on the box does: toggle, then report it.
        QMetaObject::invokeMethod(checks.at(1), "toggle");
        // In Qt Quick Controls toggle() changes the state without emitting toggled(), which is
        // kept for user input, so the test emits it itself.
        QMetaObject::invokeMethod(checks.at(1), "toggled");
        QCOMPARE(f.model->excludedAppKeys(), QStringList{keyOf("Mail")});
        QCOMPARE(f.model->tileCount(), 1);
        // The list is waited for because the row may outlast the change in the model for a moment.
        QTRY_COMPARE(view.all(QStringLiteral("boardAppsRow")).size(), 1);
    }

    void everyWayTheBoxCloses_data()
    {
        QTest::addColumn<Action>("action");
        // The test opens the box with chooseApps(), so this second call has to toggle it shut.
        QTest::newRow("the applications button again") << Action([](Fixture &f) { f.controller.chooseApps(); });
        QTest::newRow("arrange") << Action([](Fixture &f) { f.controller.arrange(); });
        QTest::newRow("delete all") << Action([](Fixture &f) { f.controller.deleteAll(); });
        QTest::newRow("settings") << Action([](Fixture &f) { f.controller.openSettings(); });
        QTest::newRow("switching to another application")
            << Action([](Fixture &f) { f.controller.applicationResignedActive(); });
        // The tile at index 1 already has the highest rank on the board, 4, so the box must close
        // even when there is nothing to raise.
        QTest::newRow("a click on a tile")
            << Action([](Fixture &f) { raiseTile(*f.model, f.model->tiles().at(1).id); });
        // Adds content equal to that of a tile already on the board.
        QTest::newRow("a repeated copy") << Action(
            [](Fixture &f) { addTile(*f.model, f.model->tiles().at(1).content, std::nullopt); });
        // Waits the full half second on the fake clock, since it is the raise that closes the box
        // and not the pointer's arrival. The state lives only as long as the action.
        QTest::newRow("hovering over the archive") << Action([](Fixture &f) {
            ArchiveTileViewState state;
            state.setModel(f.model.get());
            state.hoverChanged(true);
            f.scheduler.advance(0.5);
        });
        // A press and release without movement: the press alone has to close the box.
        QTest::newRow("pressing the archive's header") << Action([](Fixture &f) {
            ArchiveTileViewState state;
            state.setModel(f.model.get());
            state.dragChanged(0, 0);
            state.dragEnded();
        });
        // The id keeps its braces here, a form restoreTile() has to accept as well.
        QTest::newRow("bringing back an archived tile") << Action(
            [](Fixture &f) { f.controller.archiveList()->restoreTile(f.model->archive().first().id.toString()); });
    }
    // One setup serves all actions: two tiles on the board, one in the archive, and a stack ranked
    // below both tiles so that it can be raised.
    void everyWayTheBoxCloses()
    {
        QFETCH(Action, action);
        Fixture f;
        f.model->setTiles({appTile("Writer", 3), appTile("Mail", 4)});
        f.model->setArchive({appTile("Old", 1)});
        // The stack needs a centre, as pressing its header does nothing to a stack that has none.
        f.model->setArchiveCenter(0.8, 0.7);
        f.model->setArchiveZRank(2);
        f.model->setNextZRank(10);
        f.controller.chooseApps();
        // Without this check an action would pass even if the box had never opened.
        QVERIFY(f.controller.showsApps());
        action(f);
        QVERIFY(!f.model->showsApps());
    }

    // Goes through a real window controller and an installed board view instead of the fixture.
    // The declaration order keeps the services, model, shell and engine alive until the window is
    // gone.
    void aClickOnTheEmptyBoardClosesTheBox()
    {
        test::FakeServices services;
        BoardModel model(services.environment());
        ApplicationShell shell;
        QQmlEngine engine;
        BoardWindowController window(model, shell, &engine);
        BoardViewController *view = installBoardView(window, model, engine);
        QVERIFY(view);
        window.showBoard(true);
        // Gives the view a size that contains the click at (300, 300). The model has no tiles, so
        // the click can only land on the background.
        view->updateBoardSize(700, 500);
        view->chooseApps();
        QVERIFY(model.showsApps());
        view->backgroundClick(300, 300);
        QVERIFY(!model.showsApps());
    }
};

QTEST_MAIN(TestBoardAppsBox)
#include "test_board_apps_box.moc"
