// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Tile colours: which swatch the popover marks, picking a swatch, the shared colour dialog as
// several tiles open it in turn, and the record of open popovers that swallows the press closing
// one.
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/storage/BoardStorage.h"
#include "platform/ProcessState.h"
#include "tile/ColorSwatchPicker.h"
#include "tile/SwatchPickerRecord.h"
#include "tile/TileColorPanelBridge.h"
#include "tile/TileViewState.h"

#include "support/FakeBoard.h"

#include <QColorDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace tesserine;

namespace {

Tile makeTile(const QString &app)
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.content = TileContent::plain(QStringLiteral("copied in ") + app);
    tile.zRank = 1;
    tile.sourceAppName = app;
    return tile;
}

// Three tiles on a board, each with its view state, as the board view makes them.
struct Fixture : test::FakeServices {
    BoardModel model{environment()};
    QList<Tile> tiles{makeTile(QStringLiteral("Editor")), makeTile(QStringLiteral("Browser")),
                      makeTile(QStringLiteral("Mail"))};
    std::vector<std::unique_ptr<TileViewState>> views;

    Fixture()
    {
        tiles[2].zRank = 0;
        model.setTiles(tiles);
        model.setNextZRank(5);
        for (const Tile &tile : tiles) {
            auto view = std::make_unique<TileViewState>();
            view->setModel(&model);
            view->setTileId(tile.id);
            views.push_back(std::move(view));
        }
    }
    TileViewState &view(int i) { return *views[size_t(i)]; }
    const Tile &tile(int i) const { return model.tiles()[model.tileIndex(tiles[i].id)]; }
    // The tile as the board document on disk has it.
    QJsonObject saved(int i) const
    {
        QFile file(boardDocumentPath(dir.path()));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QJsonArray all =
            QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("tiles")).toArray();
        const QString id = tiles[i].id.toString(QUuid::WithoutBraces).toUpper();
        for (const QJsonValue &value : all) {
            if (value.toObject().value(QStringLiteral("id")).toString().toUpper() == id)
                return value.toObject();
        }
        return {};
    }
};

QColorDialog &dialog()
{
    return *SharedColorPanel::shared().dialog();
}

// What the user does in the dialog: a drag reports every colour on its way.
void pickInDialog(const QColor &color)
{
    dialog().setCurrentColor(color);
}

void closeDialog()
{
    dialog().reject();
}

} // namespace

class TestTileColors : public QObject {
    Q_OBJECT

private slots:
    void init() { activationClickPending = false; }
    void cleanup()
    {
        if (SharedColorPanel::isShown())
            closeDialog();
    }

    void swatchSelection_data()
    {
        QTest::addColumn<std::optional<qint64>>("colorSlot");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("customSelected");
        // The tile's application is "name:Editor": slot 6 by its icon, third in the colour order.
        QTest::newRow("custom colour marks no palette swatch") << std::optional<qint64>() << true << -1 << true;
        QTest::newRow("custom colour wins over a slot") << std::optional<qint64>(4) << true << -1 << true;
        QTest::newRow("own slot") << std::optional<qint64>(4) << false << 4 << false;
        QTest::newRow("own slot beyond the palette") << std::optional<qint64>(17) << false << 3 << false;
        QTest::newRow("negative slot") << std::optional<qint64>(-1) << false << 13 << false;
        QTest::newRow("no slot: the application's") << std::optional<qint64>() << false << 6 << false;
    }
    void swatchSelection()
    {
        QFETCH(std::optional<qint64>, colorSlot);
        QFETCH(bool, custom);
        QFETCH(int, selected);
        QFETCH(bool, customSelected);
        test::FakeServices services;
        BoardModel model(services.environment());
        model.setAppColorSlots({{QStringLiteral("name:Editor"), 20}});
        Tile tile = makeTile(QStringLiteral("Editor"));
        tile.colorSlot = colorSlot;
        if (custom)
            tile.customColor = TileColor{0.2, 0.4, 0.6};
        QCOMPARE(tesserine::swatchSelection(tile, model), (SwatchSelection{selected, customSelected}));
    }

    void anApplicationOnlyInTheColourOrderOrNowhere()
    {
        test::FakeServices services;
        BoardModel model(services.environment());
        model.setColorOrder({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("name:Editor")});
        QCOMPARE(tesserine::swatchSelection(makeTile(QStringLiteral("Editor")), model).selected, 2);
        QCOMPARE(tesserine::swatchSelection(makeTile(QStringLiteral("Elsewhere")), model).selected, 0);
    }

    // The view's marks follow the model: a slot set from elsewhere moves them.
    void theMarksFollowTheTile()
    {
        Fixture f;
        TileViewState &view = f.view(0);
        QSignalSpy marks(&view, &TileViewState::swatchSelectionChanged);
        setCustomColor(f.model, f.tiles[0].id, 0.1, 0.2, 0.3);
        QCOMPARE(view.selectedSwatch(), -1);
        QVERIFY(view.customColorSelected());
        setColorSlot(f.model, f.tiles[0].id, 9);
        QCOMPARE(view.selectedSwatch(), 9);
        QVERIFY(!view.customColorSelected());
        QCOMPARE(marks.size(), 2);
    }

    void choosingASwatchSetsTheSlotSavesAndCloses()
    {
        Fixture f;
        setCustomColor(f.model, f.tiles[0].id, 0.1, 0.2, 0.3);
        TileViewState &view = f.view(0);
        view.setShowsColors(true);
        view.chooseColor(7);
        QCOMPARE(f.tile(0).colorSlot, std::optional<qint64>(7));
        QVERIFY(!f.tile(0).customColor);
        QVERIFY(!view.showsColors());
        QCOMPARE(view.selectedSwatch(), 7);
        QCOMPARE(view.fillColor(), palette()[7].fill);
        QCOMPARE(f.saved(0).value(QStringLiteral("colorSlot")).toInt(-1), 7);
        QVERIFY(!f.saved(0).contains(QStringLiteral("customColor")));
    }

    // Opening shows the tile's own colour but gives it to nobody; the dialog's colours become the
    // tile's custom colour, each saved.
    void dialogColoursBecomeTheCustomColour()
    {
        Fixture f;
        setColorSlot(f.model, f.tiles[0].id, 2);
        TileViewState &view = f.view(0);
        const qint64 generation = hideRequestGeneration;
        view.openSystemColors();
        QVERIFY(SharedColorPanel::isShown());
        QVERIFY(view.systemColorsOpen());
        QVERIFY(hideRequestGeneration > generation);
        QCOMPARE(dialog().currentColor(), palette()[2].fill);
        QVERIFY(!f.tile(0).customColor);
        QVERIFY(!dialog().testOption(QColorDialog::ShowAlphaChannel));
        QVERIFY(!dialog().isModal());

        for (const QColor &color : {QColor(200, 30, 40), QColor(20, 120, 240)}) {
            pickInDialog(color);
            const TileColor expected{color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0};
            QCOMPARE(f.tile(0).customColor, expected);
            const QJsonObject saved = f.saved(0).value(QStringLiteral("customColor")).toObject();
            QCOMPARE(saved.value(QStringLiteral("blue")).toDouble(), expected.blue);
        }
        QVERIFY(view.customColorSelected());
        QCOMPARE(f.tile(0).colorSlot, std::optional<qint64>(2));
    }

    void opensFromOneTileThenAnotherColoursGoToTheLastAndClosingResetsBoth()
    {
        Fixture f;
        TileViewState &a = f.view(0);
        TileViewState &b = f.view(1);
        a.openSystemColors();
        pickInDialog(QColor(10, 200, 10));
        QCOMPARE(f.tile(0).customColor, (TileColor{10 / 255.0, 200 / 255.0, 10 / 255.0}));

        b.openSystemColors();
        QCOMPARE(SharedColorPanel::shared().target(), b.colorPanel());
        // B's colour is shown but not given to anyone.
        QCOMPARE(dialog().currentColor(), b.fillColor());
        QVERIFY(!f.tile(1).customColor);
        pickInDialog(QColor(250, 100, 0));
        QCOMPARE(f.tile(1).customColor, (TileColor{250 / 255.0, 100 / 255.0, 0}));
        QCOMPARE(f.tile(0).customColor, (TileColor{10 / 255.0, 200 / 255.0, 10 / 255.0}));
        QVERIFY(a.systemColorsOpen() && b.systemColorsOpen());

        closeDialog();
        QVERIFY(!SharedColorPanel::isShown());
        for (TileViewState *view : {&a, &b}) {
            QVERIFY(!view->colorPanel()->isOpen());
            QVERIFY(!view->colorPanel()->ownsPanel());
            QVERIFY(!view->systemColorsOpen());
        }
        QVERIFY(!SharedColorPanel::shared().target());
        // The dialog opened again without a tile: its colours go nowhere.
        dialog().show();
        pickInDialog(QColor(1, 2, 3));
        QCOMPARE(f.tile(1).customColor, (TileColor{250 / 255.0, 100 / 255.0, 0}));
    }

    // A view that goes while another tile has the dialog leaves that tile its colours.
    void aViewGoingAwayLetsGoOnlyOfItsOwnDialog()
    {
        Fixture f;
        f.view(0).openSystemColors();
        f.view(1).openSystemColors();
        f.views[0].reset();
        pickInDialog(QColor(0, 0, 255));
        QCOMPARE(f.tile(1).customColor, (TileColor{0, 0, 1}));

        f.views[1].reset();
        QVERIFY(!SharedColorPanel::shared().target());
        // Left open for the user; nothing receives what it sends now.
        QVERIFY(SharedColorPanel::isShown());
        pickInDialog(QColor(255, 0, 0));
        QCOMPARE(f.tile(1).customColor, (TileColor{0, 0, 1}));
    }

    // With the pointer gone, closing the dialog ends the copy pulse at once and saves the board.
    void closingTheDialogEndsThePulseWhileThePointerIsAway()
    {
        Fixture f;
        TileViewState &view = f.view(0);
        view.hoverChanged(true);
        view.copyOnClick();
        view.openSystemColors();
        view.hoverChanged(false);
        f.scheduler.advance(0.2);
        QVERIFY(!view.hovering());
        QVERIFY(view.magnified());
        QFile::remove(boardDocumentPath(f.dir.path()));
        closeDialog();
        QVERIFY(!view.magnified());
        QVERIFY(QFile::exists(boardDocumentPath(f.dir.path())));
    }

    // The press on another tile that closes a popover, or comes on the turn it closed, neither
    // raises nor copies that tile; a press after that does both.
    void aPressWhileAPopoverIsOpenOnlyClosesIt_data()
    {
        QTest::addColumn<bool>("closedFirst");
        QTest::newRow("popover still open") << false;
        QTest::newRow("popover closed by the same press") << true;
    }
    void aPressWhileAPopoverIsOpenOnlyClosesIt()
    {
        QFETCH(bool, closedFirst);
        Fixture f;
        f.pasteboard.setString(QStringLiteral("before"), QStringLiteral("public.utf8-plain-text"));
        TileViewState &a = f.view(0);
        TileViewState &c = f.view(2);
        a.setShowsColors(true);
        QVERIFY(openSwatchPickers().contains(f.tiles[0].id));
        if (closedFirst)
            a.setShowsColors(false);
        c.pointerPressed();
        c.pointerClicked();
        QCOMPARE(f.tile(2).zRank, 0);
        QVERIFY(!c.burst());
        QCOMPARE(f.pasteboard.stringForType(QStringLiteral("public.utf8-plain-text")), QStringLiteral("before"));

        a.setShowsColors(false);
        QVERIFY(swatchPickerJustClosed());
        f.scheduler.runPending();
        QVERIFY(!swatchPickerJustClosed());
        QVERIFY(openSwatchPickers().isEmpty());
        c.pointerPressed();
        c.pointerClicked();
        QVERIFY(f.tile(2).zRank > 0);
        QVERIFY(c.burst());
    }

    // A popover that goes with its view, or is shut by a copy or a close, leaves the record.
    void everyWayOfClosingLeavesTheRecord_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("the view goes") << 0;
        QTest::newRow("a copy") << 1;
        QTest::newRow("the close button") << 2;
        QTest::newRow("a swatch picked") << 3;
    }
    void everyWayOfClosingLeavesTheRecord()
    {
        QFETCH(int, how);
        Fixture f;
        f.view(1).setShowsColors(true);
        switch (how) {
        case 0:
            f.views[1].reset();
            break;
        case 1:
            f.view(1).copyOnClick();
            break;
        case 2:
            f.view(1).closeTile();
            break;
        case 3:
            f.view(1).chooseColor(1);
            break;
        }
        QVERIFY(openSwatchPickers().isEmpty());
        if (f.views[1])
            QVERIFY(!f.view(1).showsColors());
        f.scheduler.advance(1.0);
        QVERIFY(!swatchPickerJustClosed());
    }
};

QTEST_MAIN(TestTileColors)
#include "test_tile_colors.moc"
