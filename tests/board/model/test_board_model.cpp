// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/BoardModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace tesserine;

namespace {

// Checks BoardModel on its own, with an empty environment: its initial state, the values it
// derives from tiles, filter and colour order, and its change signals. Tests set state through the
// setters or through Qt properties and read it back both ways, because the two represent some
// values differently, such as an unset filter. Signal counts depend on where a spy is created: it
// records only what is emitted after that.
Tile tileFrom(const QString &bundle, const QString &text)
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.sourceBundleIdentifier = bundle;
    tile.content = TileContent::plain(text);
    return tile;
}

// Q_INTERFACES is what lets a cast from a plain QObject pointer find the TileEditor side. QObject
// has to stay the first base class, as moc requires.
class Editor : public QObject, public TileEditor {
    Q_OBJECT
    Q_INTERFACES(tesserine::TileEditor)
public:
    std::optional<TileContent> editedContent() const override { return TileContent::plain("edited"); }
    std::optional<QString> currentPlainText() const override { return QStringLiteral("edited"); }
};

} // namespace

class TestBoardModel : public QObject {
    Q_OBJECT

private slots:
    void freshModelIsEmpty()
    {
        BoardModel model(BoardEnvironment{});
        QVERIFY(model.tiles().isEmpty());
        QVERIFY(model.archive().isEmpty());
        // An unset centre is an empty optional in C++ and an invalid QVariant through the
        // property, so it cannot be mistaken for the coordinate 0.
        QVERIFY(!model.archiveCenterX() && !model.archiveCenterY());
        QVERIFY(!model.property("archiveCenterX").isValid());
        QCOMPARE(model.nextZRank(), 1);
        QCOMPARE(model.archiveZRank(), 0);
        QVERIFY(model.canSave());
        QVERIFY(!model.isDragging() && !model.showsApps());
        QVERIFY(!model.filterAppKey() && !model.editingTileID());
        QCOMPARE(model.boardSize(), QSizeF(0, 0));
        QVERIFY(model.editor() == nullptr);
    }

    void visibleTilesFollowTheFilter()
    {
        BoardModel model(BoardEnvironment{});
        const Tile a1 = tileFrom("a", "1");
        const Tile b = tileFrom("b", "2");
        const Tile a2 = tileFrom("a", "3");
        model.setTiles({a1, b, a2});
        // Created after setTiles, so the count of 3 at the end covers the filter changes alone: to
        // "a", to "nobody" and back to none.
        QSignalSpy visible(&model, &BoardModel::visibleTilesChanged);
        model.setProperty("filterAppKey", QStringLiteral("a"));
        QCOMPARE(model.visibleTiles(), (QList<Tile>{a1, a2}));
        QCOMPARE(model.visibleTileCount(), 2);
        model.setFilterAppKey(QStringLiteral("nobody"));
        QVERIFY(model.visibleTiles().isEmpty());
        QCOMPARE(model.tiles().size(), 3);
        // A property cannot carry an empty optional here, so an empty string clears the filter.
        // The C++ getter must then report no filter, not a filter for an empty key.
        model.setProperty("filterAppKey", QString());
        QVERIFY(!model.filterAppKey());
        QCOMPARE(model.visibleTiles(), model.tiles());
        QCOMPARE(visible.count(), 3);
    }

    void boardAppKeysFollowColorOrderThenTiles()
    {
        BoardModel model(BoardEnvironment{});
        // "unused" has no tile and must not be listed. The keys "c" and "A" keep this order
        // although the tiles bring A first.
        model.setColorOrder({"c", "A", "unused"});
        Tile named;
        named.id = QUuid::createUuid();
        // Without a bundle identifier the key is made from the application's name, as
        // "name:Notes".
        named.sourceAppName = QStringLiteral("Notes");
        model.setTiles({tileFrom("A", "1"), tileFrom("B", "2"), tileFrom("A", "3"), named, tileFrom("c", "4")});
        // Archived tiles do not count as being on the board, so their key stays out of the result.
        model.setArchive({tileFrom("archived", "5")});
        QCOMPARE(model.boardAppKeys(), (QStringList{"c", "A", "B", "name:Notes"}));
        model.setColorOrder({"A"});
        model.setTiles({tileFrom("A", "1"), tileFrom("B", "2"), tileFrom("A", "3")});
        QCOMPARE(model.property("boardAppKeys").toStringList(), (QStringList{"A", "B"}));
    }

    // Observers hear of real changes only, once each.
    void settersNotifyOnlyOnChange()
    {
        BoardModel model(BoardEnvironment{});
        QSignalSpy tiles(&model, &BoardModel::tilesChanged);
        QSignalSpy center(&model, &BoardModel::archiveCenterChanged);
        QSignalSpy slotsSpy(&model, &BoardModel::appColorSlotsChanged);
        QSignalSpy excluded(&model, &BoardModel::excludedAppKeysChanged);
        QSignalSpy editing(&model, &BoardModel::editingTileIDChanged);
        // Each setter below gets an equal value twice, and its spy must count one signal. The
        // second call has to be recognised by comparing values.
        const QList<Tile> list{tileFrom("a", "1")};
        model.setTiles(list);
        model.setTiles(list);
        model.setArchiveCenter(0.5, 0.5);
        model.setArchiveCenter(0.5, 0.5);
        model.setAppColorSlots({{"a", 3}});
        model.setAppColorSlots({{"a", 3}});
        model.setExcludedAppKeys({"x"});
        model.setExcludedAppKeys({"x"});
        model.setEditingTileID(list[0].id);
        model.setEditingTileID(list[0].id);
        QCOMPARE(tiles.count(), 1);
        QCOMPARE(center.count(), 1);
        QCOMPARE(slotsSpy.count(), 1);
        QCOMPARE(excluded.count(), 1);
        QCOMPARE(editing.count(), 1);
        QCOMPARE(model.property("archiveCenterX").toDouble(), 0.5);
        QCOMPARE(model.property("appColorSlots").toMap().value("a").toLongLong(), 3);
        // The property gives the id as upper-case text without braces, so code that compares ids
        // as text has to use the same form.
        QCOMPARE(model.property("editingTileID").toString(), list[0].id.toString(QUuid::WithoutBraces).toUpper());
    }

    void editorIsHeldWeakly()
    {
        BoardModel model(BoardEnvironment{});
        // Created without a parent, so the test alone decides when it goes. The model must not own
        // it, and must notice the deletion and return null instead of a dangling pointer.
        auto *editor = new Editor;
        model.setEditor(editor);
        QVERIFY(model.editor());
        QCOMPARE(model.editor()->currentPlainText(), QStringLiteral("edited"));
        delete editor;
        QVERIFY(model.editor() == nullptr);
        // A QObject that does not implement TileEditor is accepted by the setter, but the getter
        // gives null for it.
        QObject notAnEditor;
        model.setEditor(&notAnEditor);
        QVERIFY(model.editor() == nullptr);
    }
};

// Runs with a QCoreApplication only, so these tests need no display, and the model must remain
// usable without a GUI application.
QTEST_GUILESS_MAIN(TestBoardModel)
#include "test_board_model.moc"
