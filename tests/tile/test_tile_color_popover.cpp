// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The colour popover as QML draws it on a board: its swatches in three columns with the tile's
// colour marked, picking through it even where the toolbar lies below, and closing it by a press
// outside, which does nothing else, or by Escape.
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "platform/Localization.h"
#include "platform/ProcessState.h"
#include "tile/ColorSwatchPicker.h"
#include "tile/SwatchPickerRecord.h"
#include "tile/Theme.h"
#include "tile/TileColorPanelBridge.h"
#include "tile/TileStyle.h"
#include "tile/TileViewState.h"

#include "support/FakeBoard.h"
#include "support/QuickItems.h"

#include <QColorDialog>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

// Drives the popover with synthesized mouse and key events in a shown window, over a board model
// whose services are fakes. Tests that need the window build their own Fixture, whose constructor
// fills the model, ties two view states to tiles A and C and loads the scene. open() then sets
// showsColors on A's state and waits for the popover's content. Items are found by object name,
// and the checks compare their geometry, the model's tiles, the pasteboard and the shared colour
// dialog. That dialog and the activation flag outlive a Fixture, so init() and cleanup() reset
// them around each test.
void qml_register_types_Tesserine_Tile();

using namespace tesserine;
using tesserine::test::itemsNamed;

namespace {

// Tile A's colour button with its popover, tile C's card beside it (pressed and clicked as the
// tile view's pointer area does), and a toolbar stacked above both where the popover hangs over it.
const QByteArray scene = R"(
import QtQuick
import Tesserine.Tile
Item {
    id: root
    width: 800; height: 600
    required property TileViewState colorsOf
    required property TileViewState other
    property int toolbarPresses: 0
    Item {
        objectName: "tileC"
        x: 420; y: 300; width: 204; height: 141
        MouseArea {
            anchors.fill: parent
            onPressed: root.other.pointerPressed()
            onClicked: root.other.pointerClicked()
        }
    }
    Item { objectName: "colorButton"; id: button; x: 100; y: 40; width: 32; height: 32 }
    Rectangle {
        z: Theme.toolbarStacking
        x: 0; y: 90; width: 800; height: 120
        color: "grey"
        MouseArea { anchors.fill: parent; onPressed: root.toolbarPresses++ }
    }
    TileColorPopover { parent: button; viewState: root.colorsOf }
}
)";

// Gives each tile a fresh id, by which the view states and the lookups find it on the board. The
// stacking rank is left to the caller.
Tile makeTile(const QString &text)
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.content = TileContent::plain(text);
    tile.sourceAppName = QStringLiteral("Editor");
    return tile;
}

// Members are destroyed in reverse order, so the scene goes before the window and the engine, and
// the view states before the model they point to.
struct Fixture : test::FakeServices {
    BoardModel model{environment()};
    Tile a = makeTile(QStringLiteral("tile A"));
    Tile c = makeTile(QStringLiteral("tile C"));
    TileViewState colorsOfA;
    TileViewState colorsOfC;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;

    Fixture()
    {
        a.zRank = 1;
        // C starts at rank 0, below A, so any raise shows as a rank above 0.
        c.zRank = 0;
        model.setTiles({a, c});
        model.setNextZRank(2);
        colorsOfA.setModel(&model);
        colorsOfA.setTileId(a.id);
        colorsOfC.setModel(&model);
        colorsOfC.setTileId(c.id);
        engine.addImportPath(QStringLiteral("qrc:/"));
        // The engine takes ownership of the provider, so nothing here deletes it.
        engine.addImageProvider(ShadowImageProvider::providerId, new ShadowImageProvider);
        QQmlComponent component(&engine);
        // The source comes from the byte array; the URL only serves as the base for relative paths
        // and in error messages.
        component.setData(scene, QUrl::fromLocalFile(QStringLiteral(TESSERINE_BINARY_DIR "/tests/scene.qml")));
        // A failed QVERIFY would merely return from the constructor and let the test run on with a
        // half-built fixture, so setup errors end the process.
        if (!component.isReady())
            qFatal("%s", qPrintable(component.errorString()));
        // Both properties are declared required in the scene, so they must be given at creation
        // and cannot be set afterwards.
        root.reset(component.createWithInitialProperties({{QStringLiteral("colorsOf"), QVariant::fromValue(&colorsOfA)},
                                                          {QStringLiteral("other"), QVariant::fromValue(&colorsOfC)}}));
        if (!root) {
            for (const QQmlError &error : component.errors())
                qWarning() << error;
            qFatal("scene not made");
        }
        // Sets only the visual parent, which puts the scene in the window; the unique_ptr still
        // owns it.
        item()->setParentItem(window.contentItem());
        window.resize(800, 600);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not shown");
    }
    ~Fixture()
    {
        // A test may end with the popover open. It is closed while the scene still exists, and the
        // scene is then destroyed ahead of the other members.
        colorsOfA.setShowsColors(false);
        root.reset();
    }

    QQuickItem *item() const { return qobject_cast<QQuickItem *>(root.get()); }
    QQuickItem *popoverContent() const
    {
        // The search starts at the window's content item and not at the scene's root, because the
        // popover's items hang in the overlay, outside the scene.
        const auto found = itemsNamed(window.contentItem(), QStringLiteral("colorSwatchPicker"));
        return found.isEmpty() ? nullptr : found.first();
    }
    QQuickItem *named(const QString &name) const
    {
        // Takes the first match and gives null when there is none, so a caller must check the
        // result or be sure that the item exists.
        const auto found = itemsNamed(window.contentItem(), name);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Scene coordinates are those of the window, which is what QTest::mouseClick expects.
    QPoint centreOf(const QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // Returns false if the content is not visible within the default timeout. A width above 0 is
    // also awaited, so that positions are not read before the layout.
    bool open()
    {
        colorsOfA.setShowsColors(true);
        return QTest::qWaitFor([this] {
            QQuickItem *content = popoverContent();
            return content && content->isVisible() && content->width() > 0;
        });
    }
    // The item may stay visible for a while after showsColors() has turned false, hence the
    // QTRY_VERIFY around this in the tests.
    bool popoverShown() const
    {
        QQuickItem *content = popoverContent();
        return content && content->isVisible();
    }
    // Looks the tile up by id in the model, since the members a and c are copies that do not
    // follow changes on the board.
    const Tile &tile(const Tile &which) const { return model.tiles()[model.tileIndex(which.id)]; }
};

} // namespace

class TestTileColorPopover : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Must run before an engine loads the scene, whose import of Tesserine.Tile needs these
        // types.
        qml_register_types_Tesserine_Tile();
        // The test of the swatch names depends on this: without translations there are no words to
        // compare with the keys.
        installTranslations(*QCoreApplication::instance());
    }
    void init() { activationClickPending = false; }
    void cleanup()
    {
        // Runs after the test's Fixture is gone; the dialog is shared by the whole process and
        // would otherwise still be open in the next test.
        if (SharedColorPanel::isShown())
            SharedColorPanel::shared().dialog()->reject();
    }

    void theSwatchesLieInThreeColumnsWithAnArrowAtTheButton_data()
    {
        QTest::addColumn<double>("buttonY");
        QTest::addColumn<bool>("below");
        QTest::newRow("room below the button") << 40.0 << true;
        // The button then ends at 560 + 32 = 592 of 600, which leaves no room below, so the
        // popover must open above it.
        QTest::newRow("button at the window's bottom") << 560.0 << false;
    }
    void theSwatchesLieInThreeColumnsWithAnArrowAtTheButton()
    {
        QFETCH(double, buttonY);
        QFETCH(bool, below);
        Fixture f;
        QQuickItem *button = f.named(QStringLiteral("colorButton"));
        // Moved before opening, so that the popover is placed for this position.
        button->setY(buttonY);
        QVERIFY(f.open());
        QQuickItem *first = f.named(QStringLiteral("swatch0"));
        QVERIFY(first);
        const QPointF origin = first->mapToScene(QPointF());
        const double pitch = Theme::swatchSize + Theme::swatchSpacing;
        for (int i = 0; i < 15; ++i) {
            QQuickItem *cell =
                f.named(i < 14 ? QStringLiteral("swatch%1").arg(i) : QStringLiteral("systemColorsSwatch"));
            QVERIFY2(cell, qPrintable(QString::number(i)));
            QCOMPARE(cell->size(), QSizeF(Theme::swatchSize, Theme::swatchSize));
            // Cells fill row by row: swatch 7 lies in column 1, row 2, and the system colours
            // swatch, i = 14, in column 2, row 4.
            QCOMPARE(cell->mapToScene(QPointF()) - origin, QPointF((i % 3) * pitch, (i / 3) * pitch));
        }
        QQuickItem *content = f.popoverContent();
        QCOMPARE(content->size(), QSizeF(3 * Theme::swatchSize + 2 * Theme::swatchSpacing + 2 * Theme::swatchPadding,
                                         5 * Theme::swatchSize + 4 * Theme::swatchSpacing + 2 * Theme::swatchPadding));
        // Centred on the button, the arrow between them.
        const QPointF buttonEdge = button->mapToScene(QPointF(button->width() / 2, below ? button->height() : 0));
        // The edge facing the button: the top when the popover is below it, the bottom when it is
        // above.
        const QPointF contentEdge = content->mapToScene(QPointF(content->width() / 2, below ? 0 : content->height()));
        QCOMPARE(contentEdge.x(), buttonEdge.x());
        QCOMPARE(contentEdge.y(), buttonEdge.y() + (below ? 1 : -1) * Theme::popoverArrowHeight);
    }

    void theTilesColourIsMarked_data()
    {
        QTest::addColumn<bool>("custom");
        // The index of the one swatch with the thick outline; 14 matches no palette swatch, as
        // those run from 0 to 13.
        QTest::addColumn<int>("heavy"); // 14: the rainbow swatch
        QTest::newRow("slot 5") << false << 5;
        QTest::newRow("custom colour") << true << 14;
    }
    void theTilesColourIsMarked()
    {
        QFETCH(bool, custom);
        QFETCH(int, heavy);
        Fixture f;
        if (custom)
            setCustomColor(f.model, f.a.id, 0.5, 0.1, 0.9);
        else
            setColorSlot(f.model, f.a.id, 5);
        QVERIFY(f.open());
        for (int i = 0; i < 14; ++i) {
            QQuickItem *face =
                itemsNamed(f.named(QStringLiteral("swatch%1").arg(i)), QStringLiteral("swatchFace")).first();
            // The border is a grouped property, an object of its own, so its width is read through
            // a QObject pointer.
            QCOMPARE(face->property("border").value<QObject *>()->property("width").toReal(), i == heavy ? 2.5 : 1.0);
            QCOMPARE(face->property("color").value<QColor>(), palette()[i].fill);
        }
        // The rainbow swatch has its own lineWidth property in place of a bordered face.
        QCOMPARE(f.named(QStringLiteral("systemColorsSwatch"))->property("lineWidth").toReal(),
                 heavy == 14 ? 2.5 : 1.0);
    }

    // The popover lies in the window's overlay: a swatch over the toolbar takes the click.
    void aSwatchPickedOverTheToolbarSetsTheSlotAndCloses()
    {
        Fixture f;
        QVERIFY(f.open());
        QQuickItem *swatch = f.named(QStringLiteral("swatch4"));
        const QPoint at = f.centreOf(swatch);
        // The toolbar covers y from 90 to 210. If the swatch lay elsewhere, a count of zero
        // toolbar presses would prove nothing.
        QVERIFY2(at.y() > 90 && at.y() < 210, "the swatch should lie over the toolbar");
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, at);
        QCOMPARE(f.tile(f.a).colorSlot, std::optional<qint64>(4));
        QCOMPARE(f.root->property("toolbarPresses").toInt(), 0);
        // The state changes within the click, while the popover's items are given time to
        // disappear.
        QVERIFY(!f.colorsOfA.showsColors());
        QTRY_VERIFY(!f.popoverShown());
    }

    void theRainbowSwatchClosesThePopoverAndOpensTheDialog()
    {
        Fixture f;
        QVERIFY(f.open());
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, f.centreOf(f.named(QStringLiteral("systemColorsSwatch"))));
        QVERIFY(SharedColorPanel::isShown());
        QVERIFY(f.colorsOfA.systemColorsOpen());
        QVERIFY(!f.colorsOfA.showsColors());
        QTRY_VERIFY(!f.popoverShown());
        // The dialog now sends its colours to A's panel object.
        QCOMPARE(SharedColorPanel::shared().target(), f.colorsOfA.colorPanel());
    }

    // The press outside that closes the popover lands on tile C, which is neither raised nor
    // copied; the next press on C, a turn later, does both.
    void aPressOnAnotherTileOnlyClosesThePopover()
    {
        Fixture f;
        // A marker that a copy of tile C would overwrite.
        f.pasteboard.setString(QStringLiteral("before"), QStringLiteral("public.utf8-plain-text"));
        QVERIFY(f.open());
        const QPoint onC = f.centreOf(f.named(QStringLiteral("tileC")));
        // Sends press and release, so both handlers of C's mouse area could run if the press were
        // let through.
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, onC);
        QVERIFY(!f.colorsOfA.showsColors());
        QTRY_VERIFY(!f.popoverShown());
        QCOMPARE(f.tile(f.c).zRank, 0);
        QCOMPARE(f.pasteboard.stringForType(QStringLiteral("public.utf8-plain-text")), QStringLiteral("before"));

        // Ends the turn in which the popover closed; until then a press on a tile still counts as
        // the one that closed it.
        f.scheduler.runPending();
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, onC);
        QVERIFY(f.tile(f.c).zRank > 0);
        QCOMPARE(f.pasteboard.stringForType(QStringLiteral("public.utf8-plain-text")), QStringLiteral("tile C"));
    }

    void escapeClosesThePopover()
    {
        Fixture f;
        f.window.requestActivate();
        // Key events need an active window, and being exposed is not enough for that.
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QVERIFY(f.open());
        QTest::keyClick(&f.window, Qt::Key_Escape);
        QVERIFY(!f.colorsOfA.showsColors());
        // Closing by Escape must also clear the process-wide record, or later presses on tiles
        // would be swallowed.
        QVERIFY(openSwatchPickers().isEmpty());
    }

    void theSwatchesAreNamedInWords()
    {
        const QVariantList swatches = ColorSwatchPalette().swatches();
        QCOMPARE(swatches.size(), 14);
        for (int i = 0; i < 14; ++i) {
            const QString name = swatches[i].toMap().value(QStringLiteral("name")).toString();
            // A name equal to its key means that the translation was not found.
            QVERIFY2(!name.isEmpty() && name != palette()[i].nameKey, qPrintable(palette()[i].nameKey));
        }
        QVERIFY(ColorSwatchPalette().systemColorsName() != QLatin1String("tile.color.system"));
    }
};

// The colour dialog is a widget and needs a QApplication, which QTEST_MAIN creates when Qt Widgets
// is linked.
QTEST_MAIN(TestTileColorPopover)
#include "test_tile_color_popover.moc"
