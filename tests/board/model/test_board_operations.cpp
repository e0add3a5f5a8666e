// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/geometry/BoardGeometry.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/BoardPreferences.h"
#include "board/storage/BoardStorage.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/richtext/RichText.h"
#include "support/FakeBoard.h"
#include "support/Images.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

using namespace tesserine;

namespace {

// Runs the free functions that change a board (add, refresh, archive, remove, recolour, edit,
// exclude) against a real BoardModel with fake services around it, and checks the result in memory
// and on disk. A test fills the model through its setters, runs an operation, often inside
// Board::saves to learn whether the document was written, then compares tiles, ranks, archive and
// data files. The document and the blobs share one temporary directory, so a second model can load
// what the first one saved. Work that follows a tile limit change waits in the fake scheduler
// until a test calls runPending. Tests with a _data function run once per row of it.
const QString editorApp = QStringLiteral("org.example.Editor");
const QString browserApp = QStringLiteral("org.example.Browser");

// The editor of the tile being edited, as the tile view would provide it.
class FakeEditor : public QObject, public TileEditor {
    Q_OBJECT
    Q_INTERFACES(tesserine::TileEditor)

public:
    // The two answers are independent on purpose. Ending an edit commits content, while makeRich
    // and removeFormatting read text, so a test can fill one and see which of them an operation
    // used. An unset optional means that the editor has nothing to offer.
    std::optional<TileContent> content;
    std::optional<QString> text;

    std::optional<TileContent> editedContent() const override { return content; }
    std::optional<QString> currentPlainText() const override { return text; }
};

// The fixture of these tests: the fake services plus one model that is sized and attached to the
// operations. The model sits in a unique_ptr so that a test can destroy it early and then run
// scheduled work. After owned.reset() the reference model dangles and must not be used. owned has
// to stay declared before model, because members are initialised in declaration order and model
// binds to *owned.
struct Board : test::FakeServices {
    std::unique_ptr<BoardModel> owned = std::make_unique<BoardModel>(environment());
    BoardModel &model = *owned;

    Board()
    {
        // The same size is passed to tileRect when a test checks where a tile landed, and the
        // relaunched model further down is given it too. Changing it here alone would make those
        // rectangles disagree with the placement.
        model.setBoardSize(QSizeF(1440, 900));
        attachBoardOperations(model);
    }

    // Both path helpers ask the storage functions for the path instead of spelling it out, so the
    // tests follow the storage layout wherever they look for a file.
    QString documentPath() const { return boardDocumentPath(dir.path()); }
    QString blob(const QUuid &id, const QString &extension) const { return blobPath(dir.path(), id, extension); }
    bool hasBlob(const QUuid &id, const QString &extension) const { return QFile::exists(blob(id, extension)); }
    void putBlob(const QUuid &id, const QString &extension)
    {
        // QVERIFY returns from the function it stands in, which here is only putBlob. A failed
        // write marks the test as failed, but the caller still runs on.
        QVERIFY(writeBlob(model, QByteArrayLiteral("bytes"), id, extension));
    }

    // Whether running action wrote the board document.
    bool saves(const std::function<void()> &action) { return test::writesFile(documentPath(), action); }
    // When there is no readable document the result is an empty object, so a lookup such as
    // "tiles" gives an empty array and the comparison fails by its count instead of the test
    // crashing.
    QJsonObject savedDocument() const { return test::readJsonObject(documentPath()).value_or(QJsonObject()); }

    // Nothing can be created under blobs/ once a plain file stands in its place.
    void blockBlobs() const
    {
        // Opening for writing creates the file, and it is closed when it goes out of scope. This
        // must run before a data file has been written, because an existing blobs folder cannot be
        // opened as a file and the QVERIFY would fail.
        QFile file(dir.path() + QStringLiteral("/blobs"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // The id must belong to a board tile, since the index is used without a check. An archived
    // tile's id does not qualify. The reference points into the model's own list, so read it
    // before the next operation changes that list.
    const Tile &tile(const QUuid &id) const { return model.tiles()[model.tileIndex(id)]; }
    // Ids are returned in list order, so comparing the result checks the order of the tiles as
    // well as which ones are there.
    QList<QUuid> tileIds() const
    {
        QList<QUuid> ids;
        for (const Tile &t : model.tiles())
            ids << t.id;
        return ids;
    }
    QList<QUuid> archiveIds() const
    {
        QList<QUuid> ids;
        for (const Tile &t : model.archive())
            ids << t.id;
        return ids;
    }
};

// A tile as loading would produce it; age in seconds before the scheduler's start.
Tile makeValue(const QString &text, const QString &app = editorApp, double age = 0, bool pinned = false)
{
    Tile tile;
    tile.id = QUuid::createUuid();
    // A newly made FakeScheduler supplies the start time, so no Board is needed here. An age of 10
    // gives a tile created ten seconds before that start, and a larger age means an older tile.
    tile.createdAt = FakeScheduler().now() + (-age);
    tile.sourceBundleIdentifier = app;
    // The name is the part after the last dot: "org.example.Editor" gives "Editor", the same name
    // that editor() reports for the running application.
    tile.sourceAppName = app.section(QLatin1Char('.'), -1);
    tile.pinned = pinned;
    // A size is set so that tileRect has a rectangle to work with for tiles that did not go
    // through addTile.
    tile.width = 204;
    tile.height = 141;
    tile.content = TileContent::plain(text);
    return tile;
}

// count tiles, newest first, with zRank 1...count.
QList<Tile> manyTiles(int count, const QString &prefix, double firstAge = 0, bool pinned = false)
{
    QList<Tile> tiles;
    for (int i = 0; i < count; ++i) {
        Tile tile = makeValue(prefix + QString::number(i), editorApp, firstAge + i, pinned);
        // The first tile gets the highest rank: with a count of 3, the ranks are 3, 2 and 1 and
        // the ages are firstAge, firstAge + 1 and firstAge + 2. List order, age and stacking
        // therefore agree unless a test inserts something else.
        tile.zRank = count - i;
        tiles << tile;
    }
    return tiles;
}

// The same colour is expected to give equal bytes, and different colours stand for different
// pictures. Tests that need another picture of the same colour change the size instead.
QByteArray pngBytes(const QColor &color)
{
    return test::filledPng(QSize(40, 10), color);
}

RunningApplication editor()
{
    return FakeWorkspace::app(editorApp, QStringLiteral("Editor"));
}

} // namespace

using Operation = std::function<void(BoardModel &, const QUuid &)>;
// Test data columns travel through QVariant, so the types used with addColumn and QFETCH must be
// known to the meta-type system. The macro specialises a Qt template and has to stay at global
// scope, ahead of the first use.
Q_DECLARE_METATYPE(TileContent)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(Operation)

class TestBoardOperations : public QObject {
    Q_OBJECT

private slots:
    // --- adding ------------------------------------------------------------------------------

    void addTileMakesANewTileFirst_data()
    {
        QTest::addColumn<TileContent>("content");
        QTest::addColumn<QString>("blobExtension"); // empty: no data file

        // The rows cover each kind of content. Rich text and images expect one data file under the
        // named extension, while plain text and file lists expect none because the document alone
        // holds them.
        QTest::newRow("plain") << TileContent::plain(QStringLiteral("abc")) << QString();
        QTest::newRow("rtf") << TileContent::rich("{\\rtf1 abc}", QStringLiteral("abc"), RichFormat::Rtf)
                             << QStringLiteral("rtf");
        QTest::newRow("rtfd") << TileContent::rich("rtfd-bytes", QStringLiteral("abc"), RichFormat::Rtfd)
                              << QStringLiteral("rtfd");
        QTest::newRow("image") << TileContent::image(pngBytes(Qt::red)) << QStringLiteral("png");
        QTest::newRow("files") << TileContent::files({QStringLiteral("/tmp/a.txt")}, {QByteArray()}) << QString();
    }

    // Starts with one older tile and the rank counter at 7, so that a default value cannot pass
    // for a rank that was really taken from the counter.
    void addTileMakesANewTileFirst()
    {
        QFETCH(TileContent, content);
        QFETCH(QString, blobExtension);
        Board board;
        const Tile older = makeValue(QStringLiteral("older"));
        board.model.setTiles({older});
        board.model.setNextZRank(7);
        board.model.setShowsApps(true);

        // The inner QVERIFY only leaves the lambda. It still marks the test as failed, and the
        // outer one separately checks that the document was written.
        QVERIFY(board.saves([&] { QVERIFY(addTile(board.model, content, editor())); }));
        QCOMPARE(board.model.tiles().size(), 2);
        const Tile &tile = board.model.tiles().first();
        QCOMPARE(tile.content, content);
        QCOMPARE(tile.createdAt, board.scheduler.now());
        // The new tile takes the current counter value, 7, and the counter moves on to 8, which
        // puts the tile above everything ranked before it.
        QCOMPARE(tile.zRank, qint64(7));
        QCOMPARE(board.model.nextZRank(), qint64(8));
        QCOMPARE(tile.sourceBundleIdentifier, std::optional<QString>(editorApp));
        QCOMPARE(tile.sourceAppName, std::optional<QString>(QStringLiteral("Editor")));
        QVERIFY(!tile.pinned && !tile.colorSlot && !tile.customColor);
        QCOMPARE(tile.width, std::optional<double>(204)); // one medium cell wide
        // The height depends on the content, so only its range is checked: at least 56 and at most
        // 141, the height that makeValue gives its tiles.
        QVERIFY(tile.height && *tile.height >= 56 && *tile.height <= 141);
        // Placed in a free slot of the grid: the older tile is not covered.
        QVERIFY(!tileRect(tile, QSizeF(1440, 900)).intersects(tileRect(older, QSizeF(1440, 900))));
        // setTiles does not register applications, so the slot and the colour order entry can only
        // come from addTile.
        QVERIFY(board.model.appColorSlots().contains(editorApp));
        QCOMPARE(board.model.colorOrder(), QStringList{editorApp});
        QVERIFY(board.model.showsApps()); // only refreshing and raising close the filter box

        // Goes through every extension that storage knows. The one expected by the row must exist
        // and all others must not; with an empty blobExtension nothing matches, so no data file at
        // all may exist.
        for (const QString &extension : blobExtensions())
            QCOMPARE(board.hasBlob(tile.id, extension), extension == blobExtension);
        QCOMPARE(board.savedDocument().value(QStringLiteral("tiles")).toArray().size(), 2);
    }

    // Adding text that is already on the board moves the existing tile to the front instead of
    // making a second one. The comparison ignores surrounding white space: "  repeated\n" finds
    // "repeated".
    void copyOfABoardTileRefreshesIt()
    {
        Board board;
        Tile first = makeValue(QStringLiteral("first"), editorApp, 10);
        Tile repeated = makeValue(QStringLiteral("repeated"), editorApp, 20);
        // Slot, pin and position get values other than their defaults, so a refresh that rebuilt
        // the tile from scratch would show up in the whole-tile comparison below.
        repeated.colorSlot = 4;
        repeated.pinned = true;
        repeated.centerX = 0.7;
        board.model.setTiles({first, repeated});
        board.model.setNextZRank(30);
        board.model.setShowsApps(true);

        QVERIFY(board.saves([&] {
            QVERIFY(addTile(board.model, TileContent::plain(QStringLiteral("  repeated\n")),
                            FakeWorkspace::app(browserApp, QStringLiteral("Browser"))));
        }));
        QCOMPARE(board.tileIds(), (QList<QUuid>{repeated.id, first.id}));
        const Tile &tile = board.model.tiles().first();
        QCOMPARE(tile.createdAt, board.scheduler.now());
        QCOMPARE(tile.zRank, qint64(30));
        QCOMPARE(board.model.nextZRank(), qint64(31));
        // Everything else, the text and the source included, stays as it was.
        Tile expected = repeated;
        // Only the time and the rank are taken over from the result. Comparing everything else
        // with the original proves that the copy from the other application changed neither the
        // text nor the source.
        expected.createdAt = tile.createdAt;
        expected.zRank = tile.zRank;
        QCOMPARE(tile, expected);
        QVERIFY(!board.model.showsApps());
    }

    // The search for a repeat covers the archive too. Of old0, old1 and old2 the middle one is
    // copied; it returns to the front of the board under its own id, and the other two keep their
    // order in the archive.
    void copyOfAnArchivedTileBringsItBack()
    {
        Board board;
        const QList<Tile> archived = manyTiles(3, QStringLiteral("old"), 100);
        board.model.setArchive(archived);
        board.model.setTiles({makeValue(QStringLiteral("new"))});

        QVERIFY(board.saves(
            [&] { QVERIFY(addTile(board.model, TileContent::plain(QStringLiteral("old1")), std::nullopt)); }));
        QCOMPARE(board.model.tiles().first().id, archived[1].id);
        QCOMPARE(board.archiveIds(), (QList<QUuid>{archived[0].id, archived[2].id}));
    }

    void unwritableDataFileMakesNoTile()
    {
        Board board;
        const Tile existing = makeValue(QStringLiteral("existing"));
        board.model.setTiles({existing});
        board.blockBlobs();
        // Read before both attempts below: makeTile and addTile each take a rank before their data
        // file fails, which explains the difference of 2 at the end.
        const qint64 rank = board.model.nextZRank();

        // makeTile is tried by itself first, so a failure is seen at the step that writes the data
        // file and not just in addTile, which must then leave tiles, colour order and document as
        // they were.
        QVERIFY(!makeTile(board.model, TileContent::image(pngBytes(Qt::blue)), editor()));
        QVERIFY(
            !board.saves([&] { QVERIFY(!addTile(board.model, TileContent::image(pngBytes(Qt::green)), editor())); }));
        QCOMPARE(board.model.tiles(), QList<Tile>{existing});
        QVERIFY(board.model.colorOrder().isEmpty());
        QCOMPARE(board.model.nextZRank(), rank + 2); // ranks are used up all the same
    }

    void attributionReplacesTheSource_data()
    {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("identifier");
        QTest::newRow("both") << std::optional<QString>(QStringLiteral("Viewer"))
                              << std::optional<QString>(QStringLiteral("org.example.Viewer"));
        // An attribution is taken over as a whole. With only a name given, the identifier must
        // stay unset and not be filled in from the application passed along; in the next row both
        // stay unset.
        QTest::newRow("name only") << std::optional<QString>(QStringLiteral("Viewer")) << std::optional<QString>();
        QTest::newRow("neither") << std::optional<QString>() << std::optional<QString>();
    }

    void attributionReplacesTheSource()
    {
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, identifier);
        Board board;
        Tile attribution = makeValue(QStringLiteral("image"));
        attribution.sourceAppName = name;
        attribution.sourceBundleIdentifier = identifier;

        QVERIFY(addTile(board.model, TileContent::plain(QStringLiteral("found")), editor(), attribution));
        const Tile &tile = board.model.tiles().first();
        QCOMPARE(tile.sourceAppName, name);
        QCOMPARE(tile.sourceBundleIdentifier, identifier);
        // The colour is registered under the key of the attributed source, so no entry for the
        // editor may appear even though editor() was the application passed in.
        QCOMPARE(board.model.colorOrder(), QStringList{appKey(tile)});
    }

    // Text made from another tile is added as a tile of its own, with that tile as the source. The
    // open edit is first committed to the tile it belongs to, so its text is not lost when the new
    // tile takes the front.
    void addTextTileTrimsAndEndsTheEdit()
    {
        Board board;
        const Tile image = makeValue(QStringLiteral("edited"));
        board.model.setTiles({image});
        FakeEditor editorObject;
        editorObject.content = TileContent::plain(QStringLiteral("edited text"));
        board.model.setEditingTileID(image.id);
        board.model.setEditor(&editorObject);

        // Text that is blank after trimming is turned away before anything else happens: no tile,
        // no save, and the edit stays open. The second call shows the other path, where the same
        // edit is committed and closed.
        QVERIFY(!board.saves([&] { addTextTile(board.model, QStringLiteral(" \n\t \n"), image); }));
        QCOMPARE(board.model.tiles().size(), 1);
        QCOMPARE(board.model.editingTileID(), std::optional<QUuid>(image.id));

        addTextTile(board.model, QStringLiteral("\n  recognised words \n"), image);
        QCOMPARE(board.model.tiles().size(), 2);
        QCOMPARE(board.model.tiles().first().content, TileContent::plain(QStringLiteral("recognised words")));
        QCOMPARE(board.model.tiles().first().sourceBundleIdentifier, image.sourceBundleIdentifier);
        QCOMPARE(board.tile(image.id).content, TileContent::plain(QStringLiteral("edited text")));
        QVERIFY(!board.model.editingTileID());
    }

    // --- tile limit and archive --------------------------------------------------------------

    void newCopyMovesOnlyTheOldestUnpinnedTile()
    {
        Board board;
        board.preferences.setTileLimit(6);
        // A changed limit queues a re-check. Running it now, while the board is empty, leaves
        // nothing pending, so whatever is archived later is the work of addTile.
        board.scheduler.runPending();
        QList<Tile> tiles = manyTiles(6, QStringLiteral("t"));
        // After both insertions and the append the order is t0, t1, pin a, t2, t3, pin b, t4, t5,
        // pin c, which puts t5 at index 7. There are 6 unpinned tiles, exactly the limit, and pin
        // c is older than all of them.
        tiles.insert(2, makeValue(QStringLiteral("pin a"), editorApp, 0, true));
        tiles.insert(5, makeValue(QStringLiteral("pin b"), editorApp, 0, true));
        tiles.append(makeValue(QStringLiteral("pin c"), editorApp, 50, true));
        board.model.setTiles(tiles);

        QVERIFY(addTile(board.model, TileContent::plain(QStringLiteral("fresh")), editor()));
        // The fresh tile makes 7 unpinned tiles, one above the limit, so t5 leaves. The board
        // still has 9 tiles because the three pinned ones do not count, and pin c stays although
        // it is older.
        QCOMPARE(board.model.tiles().size(), 9);
        QCOMPARE(board.archiveIds(), QList<QUuid>{tiles[7].id}); // "t5", the oldest unpinned
        for (const Tile &tile : board.model.tiles())
            QVERIFY(tile.id != tiles[7].id);
        QVERIFY(board.model.archiveCenterX() && board.model.archiveCenterY()); // placed at its corner
        QCOMPARE(board.savedDocument().value(QStringLiteral("archive")).toArray().size(), 1);
    }

    // Unpinning brings a tile under the limit again, so 6 unpinned tiles become 7 and one has to
    // go. The document is written once the pin has changed, in both directions.
    void unpinningAtTheLimitArchivesTheOldest()
    {
        Board board;
        board.preferences.setTileLimit(6);
        QList<Tile> tiles = manyTiles(6, QStringLiteral("t"));
        // At an age of 1000 this is by far the oldest tile by time, yet it stands first in the
        // list. If the limit went by time instead of position, this tile would leave and not the
        // last one.
        const Tile pinned = makeValue(QStringLiteral("pinned"), editorApp, 1000, true);
        tiles.prepend(pinned);
        board.model.setTiles(tiles);

        QVERIFY(board.saves([&] { togglePin(board.model, pinned.id); }));
        // List position decides which is oldest: the unpinned tile stands first, the last one leaves.
        QCOMPARE(board.archiveIds(), QList<QUuid>{tiles.last().id});
        QVERIFY(!board.tile(pinned.id).pinned);

        QVERIFY(board.saves([&] { togglePin(board.model, pinned.id); }));
        QVERIFY(board.tile(pinned.id).pinned);
        // Pinning again lowers the unpinned count to 5, but the free place does not bring the
        // archived tile back.
        QCOMPARE(board.model.archive().size(), 1);
    }

    void archiveKeepsTheNewestSixty()
    {
        Board board;
        board.preferences.setTileLimit(6);
        // The archive starts full, with ages 100, 101, 102 and so on, so one more tile must push
        // out the last.
        QList<Tile> archived = manyTiles(archiveCapacity, QStringLiteral("a"), 100);
        for (const Tile &tile : archived)
            board.putBlob(tile.id, QStringLiteral("png"));
        const Tile oldest = archived.last();
        // The oldest tile has files under two extensions, to show that dropping it from the
        // archive clears every data file it may have and not just the one its content would name.
        board.putBlob(oldest.id, QStringLiteral("rtf"));
        board.model.setArchive(archived);
        // A board tile older than most of the archive: it is sorted in, not put first.
        QList<Tile> tiles = manyTiles(6, QStringLiteral("t"));
        // An age of 129.5 falls between a29, aged 129, and a30, aged 130. Thirty archived tiles
        // (a0 to a29) are newer, so the tile belongs at index 30.
        Tile leaving = makeValue(QStringLiteral("leaving"), editorApp, 129.5);
        tiles.append(leaving);
        board.model.setTiles(tiles);

        enforceTileLimit(board.model);
        QCOMPARE(board.model.archive().size(), archiveCapacity);
        QCOMPARE(board.model.archive()[30].id, leaving.id);
        for (int i = 1; i < board.model.archive().size(); ++i)
            QVERIFY(board.model.archive()[i - 1].createdAt >= board.model.archive()[i].createdAt);
        QVERIFY(!board.archiveIds().contains(oldest.id));
        QVERIFY(!board.hasBlob(oldest.id, QStringLiteral("png")));
        QVERIFY(!board.hasBlob(oldest.id, QStringLiteral("rtf")));
        // The tile just before the dropped one keeps its file, so the clean-up takes nothing
        // beyond what left the archive.
        QVERIFY(board.hasBlob(archived[58].id, QStringLiteral("png")));
    }

    // An id may appear only once in the archive. Archiving the same tile again replaces the
    // earlier entry with the newer values, here the colour slot, instead of adding a second one.
    void archivingReplacesATileAlreadyInTheArchive()
    {
        Board board;
        Tile tile = makeValue(QStringLiteral("twice"), editorApp, 5);
        board.model.setArchive({tile, makeValue(QStringLiteral("other"), editorApp, 10)});
        tile.colorSlot = 2;
        archiveTiles(board.model, {tile});
        QCOMPARE(board.model.archive().size(), 2);
        QCOMPARE(board.model.archive().first(), tile);
    }

    // A changed limit is not applied inside the setter but queued on the scheduler. With 18 tiles
    // and a limit of 12, the later turn moves 6 to the archive.
    void limitChangeIsAppliedOnALaterTurn()
    {
        Board board;
        board.model.setTiles(manyTiles(18, QStringLiteral("t")));
        // The document is taken away so that its presence after runPending proves that the
        // re-check saved. The same approach below proves the opposite.
        QFile::remove(board.documentPath());

        board.preferences.setTileLimit(12);
        QCOMPARE(board.model.tiles().size(), 18); // not synchronously
        board.scheduler.runPending();
        QCOMPARE(board.model.tiles().size(), 12);
        QCOMPARE(board.model.archive().size(), 6);
        QVERIFY(QFile::exists(board.documentPath()));

        // Raising the limit brings nothing back, and a re-check that moves nothing saves nothing.
        QFile::remove(board.documentPath());
        board.preferences.setTileLimit(48);
        board.scheduler.runPending();
        QCOMPARE(board.model.tiles().size(), 12);
        QVERIFY(!QFile::exists(board.documentPath()));
    }

    void limitSubscriptionHoldsTheModelWeakly()
    {
        Board board;
        board.model.setTiles(manyTiles(18, QStringLiteral("t")));
        // The queued re-check still refers to the model when the model goes away on the next
        // lines. Both the waiting task and the subscription must notice this; a plain pointer kept
        // in either would be used after destruction.
        board.preferences.setTileLimit(6);
        QCOMPARE(board.scheduler.pendingCount(), 1);
        // From here on board.model refers to a destroyed object, so the remaining lines use only
        // the preferences and the scheduler.
        board.owned.reset();
        board.scheduler.runPending(); // must not touch the destroyed model
        board.preferences.setTileLimit(12);
        // A further limit change queues nothing at all, which shows that the subscription ended
        // with the model and does not merely skip its work.
        QCOMPARE(board.scheduler.pendingCount(), 0);
    }

    void loadingRechecksTheLimitAndRebuildsSlots()
    {
        Board board;
        board.preferences.setTileLimit(6);
        board.scheduler.runPending();
        {
            // A board written while the limit was higher.
            FakeUserDefaults otherDefaults;
            BoardPreferences other(otherDefaults);
            BoardEnvironment env = board.environment();
            // The second model gets its own preferences, so the limit of 6 set above does not
            // apply to it. Everything else, including the place of the document, is shared with
            // the board. other must outlive writer, which its earlier declaration ensures.
            env.preferences = &other;
            BoardModel writer(env);
            writer.setTiles(manyTiles(8, QStringLiteral("t")));
            // Only the colour order is set in the writer and no slots, so the slot found after
            // loading has to be derived from that order.
            writer.setColorOrder({editorApp});
            QVERIFY(saveBoard(writer));
        }

        loadBoard(board.model);
        // Of the 8 stored tiles 6 stay and 2 go to the archive as part of loading. The last check
        // reads the file again, so the corrected board has also been written back.
        QCOMPARE(board.model.tiles().size(), 6);
        QCOMPARE(board.model.archive().size(), 2);
        QVERIFY(board.model.appColorSlots().contains(editorApp));
        QCOMPARE(board.savedDocument().value(QStringLiteral("tiles")).toArray().size(), 6);
    }

    // When the tile being edited is the one that leaves, the edit is committed before the move.
    // Otherwise the archive would hold the text from before the edit and the model would go on
    // editing a tile that is not on the board.
    void editOfALeavingTileIsKept()
    {
        Board board;
        board.preferences.setTileLimit(6);
        const QList<Tile> tiles = manyTiles(7, QStringLiteral("t"));
        board.model.setTiles(tiles);
        FakeEditor editorObject;
        editorObject.content = TileContent::plain(QStringLiteral("edited"));
        board.model.setEditingTileID(tiles.last().id);
        board.model.setEditor(&editorObject);

        // The edited tile t6 is last of 7 with a limit of 6, so it is the one to go.
        enforceTileLimit(board.model);
        QVERIFY(!board.model.editingTileID());
        QCOMPARE(board.model.archive().size(), 1);
        QCOMPARE(board.model.archive().first().content, TileContent::plain(QStringLiteral("edited")));
    }

    // --- removing ----------------------------------------------------------------------------

    void removeTileDeletesItsFilesAndDiscardsItsEdit()
    {
        Board board;
        Tile rich = makeValue(QStringLiteral("rich"));
        rich.content = TileContent::rich("{\\rtf1 rich}", QStringLiteral("rich"), RichFormat::Rtf);
        const Tile other = makeValue(QStringLiteral("other"));
        board.model.setTiles({rich, other});
        board.putBlob(rich.id, QStringLiteral("rtf"));
        board.putBlob(rich.id, QStringLiteral("png")); // a leftover of an older content
        // Unlike archiving, removal throws the open edit away. Both the editing id and the editor
        // must be cleared, or a later endEditing would look for a tile that no longer exists.
        FakeEditor editorObject;
        editorObject.content = TileContent::plain(QStringLiteral("unsaved"));
        board.model.setEditingTileID(rich.id);
        board.model.setEditor(&editorObject);

        QVERIFY(board.saves([&] { removeTile(board.model, rich.id); }));
        QCOMPARE(board.tileIds(), QList<QUuid>{other.id});
        QVERIFY(!board.model.editingTileID());
        QVERIFY(!board.model.editor());
        QVERIFY(!board.hasBlob(rich.id, QStringLiteral("rtf")));
        QVERIFY(!board.hasBlob(rich.id, QStringLiteral("png")));
    }

    // The archive has a removal function of its own because removeTile looks only at board tiles.
    // It saves and deletes the data files in the same way.
    void removeArchivedTileDeletesItsFiles()
    {
        Board board;
        const QList<Tile> archived = manyTiles(2, QStringLiteral("a"));
        board.model.setArchive(archived);
        board.putBlob(archived[0].id, QStringLiteral("png"));
        QVERIFY(board.saves([&] { removeArchivedTile(board.model, archived[0].id); }));
        QCOMPARE(board.archiveIds(), QList<QUuid>{archived[1].id});
        QVERIFY(!board.hasBlob(archived[0].id, QStringLiteral("png")));
    }

    // Separates what belongs to tiles from what belongs to the board. Tiles, archive, data files,
    // filter, edit and drag state go; the archive's position and rank, the colours and the
    // excluded applications stay.
    void removeAllTilesKeepsColoursAndExclusions()
    {
        Board board;
        const QList<Tile> tiles = manyTiles(3, QStringLiteral("t"));
        const QList<Tile> archived = manyTiles(2, QStringLiteral("a"), 50);
        board.model.setTiles(tiles);
        board.model.setArchive(archived);
        // One data file belongs to a board tile and one to an archived tile, so the clean-up is
        // checked for both lists.
        board.putBlob(tiles[0].id, QStringLiteral("rtf"));
        board.putBlob(archived[1].id, QStringLiteral("png"));
        board.model.setArchiveCenter(0.8, 0.7);
        board.model.setArchiveZRank(9);
        board.model.setColorOrder({editorApp});
        board.model.setAppColorSlots({{editorApp, 4}});
        board.model.setExcludedAppKeys({browserApp});
        board.model.setFilterAppKey(editorApp);
        board.model.setIsDragging(true);
        FakeEditor editorObject;
        editorObject.content = TileContent::plain(QStringLiteral("edited"));
        board.model.setEditingTileID(tiles[1].id);
        board.model.setEditor(&editorObject);

        QVERIFY(board.saves([&] { removeAllTiles(board.model); }));
        QVERIFY(board.model.tiles().isEmpty() && board.model.archive().isEmpty());
        QVERIFY(!board.model.filterAppKey() && !board.model.editingTileID() && !board.model.isDragging());
        QVERIFY(!board.hasBlob(tiles[0].id, QStringLiteral("rtf")));
        QVERIFY(!board.hasBlob(archived[1].id, QStringLiteral("png")));
        QCOMPARE(board.model.archiveCenterX(), std::optional<double>(0.8));
        QCOMPARE(board.model.archiveZRank(), qint64(9));
        QCOMPARE(board.model.colorOrder(), QStringList{editorApp});
        QCOMPARE(board.model.appColorSlots().value(editorApp), qint64(4));
        QCOMPARE(board.model.excludedAppKeys(), QStringList{browserApp});
    }

    // --- ids that match nothing --------------------------------------------------------------

    void unknownIdChangesNothing_data()
    {
        QTest::addColumn<Operation>("operation");
        using Op = Operation;
        // Each row wraps one operation in a common signature, so the test can run them all with
        // the same random id. The operations that report success check inside the lambda that they
        // returned false.
        QTest::newRow("refreshTile") << Op([](BoardModel &m, const QUuid &id) { refreshTile(m, id); });
        QTest::newRow("removeTile") << Op([](BoardModel &m, const QUuid &id) { removeTile(m, id); });
        QTest::newRow("removeArchivedTile") << Op([](BoardModel &m, const QUuid &id) { removeArchivedTile(m, id); });
        QTest::newRow("togglePin") << Op([](BoardModel &m, const QUuid &id) { togglePin(m, id); });
        QTest::newRow("raiseTile") << Op([](BoardModel &m, const QUuid &id) { raiseTile(m, id); });
        QTest::newRow("setColorSlot") << Op([](BoardModel &m, const QUuid &id) { setColorSlot(m, id, 3); });
        QTest::newRow("setCustomColor") << Op([](BoardModel &m, const QUuid &id) { setCustomColor(m, id, 1, 0, 0); });
        QTest::newRow("replaceContent") << Op([](BoardModel &m, const QUuid &id) {
            QVERIFY(!replaceContent(m, id, TileContent::image(pngBytes(Qt::red))));
        });
        QTest::newRow("makeRich") << Op([](BoardModel &m, const QUuid &id) { QVERIFY(!makeRich(m, id)); });
        QTest::newRow("removeFormatting") << Op([](BoardModel &m, const QUuid &id) { removeFormatting(m, id); });
        // An archived tile's id is not a board tile's id.
        QTest::newRow("archived id to removeTile")
            << Op([](BoardModel &m, const QUuid &) { removeTile(m, m.archive().first().id); });
        QTest::newRow("archived id to replaceContent") << Op([](BoardModel &m, const QUuid &) {
            QVERIFY(!replaceContent(m, m.archive().first().id, TileContent::plain(QStringLiteral("x"))));
        });
    }

    // An id that matches nothing must have no side effects: no save, no rank used up, no data file
    // deleted. The filter box must also stay open, though refreshing or raising a known tile
    // closes it.
    void unknownIdChangesNothing()
    {
        QFETCH(Operation, operation);
        Board board;
        const QList<Tile> tiles = manyTiles(3, QStringLiteral("t"));
        const QList<Tile> archived = manyTiles(2, QStringLiteral("a"), 50);
        board.model.setTiles(tiles);
        board.model.setArchive(archived);
        // This file catches an operation that deletes data files by id before checking that the id
        // is on the board, as the rows using an archived id would then remove it.
        board.putBlob(archived[0].id, QStringLiteral("png"));
        board.model.setShowsApps(true);
        const qint64 rank = board.model.nextZRank();

        QVERIFY(!board.saves([&] { operation(board.model, QUuid::createUuid()); }));
        QCOMPARE(board.model.tiles(), tiles);
        QCOMPARE(board.model.archive(), archived);
        QCOMPARE(board.model.nextZRank(), rank);
        QVERIFY(board.model.showsApps());
        QVERIFY(board.hasBlob(archived[0].id, QStringLiteral("png")));
    }

    // --- stacking and colours ----------------------------------------------------------------

    void raiseTileOnlyWhenSomethingIsAbove_data()
    {
        QTest::addColumn<qint64>("ownRank");
        QTest::addColumn<qint64>("otherRank"); // 0: no other tile
        QTest::addColumn<qint64>("archiveRank");
        QTest::addColumn<bool>("withArchive");
        QTest::addColumn<bool>("raised");

        // The archive's rank of 9 is above the tile's 5, but an empty archive covers nothing and
        // is ignored.
        QTest::newRow("only tile, empty archive") << qint64(5) << qint64(0) << qint64(9) << false << false;
        QTest::newRow("already on top") << qint64(5) << qint64(4) << qint64(3) << true << false;
        QTest::newRow("other tile above") << qint64(5) << qint64(6) << qint64(0) << false << true;
        // A shared rank counts as being covered, since it does not settle which of the two is in
        // front. The next row has the same tie, with the archive at 5.
        QTest::newRow("other tile at the same rank") << qint64(5) << qint64(5) << qint64(0) << false << true;
        QTest::newRow("archive above") << qint64(5) << qint64(4) << qint64(5) << true << true;
    }

    void raiseTileOnlyWhenSomethingIsAbove()
    {
        QFETCH(qint64, ownRank);
        QFETCH(qint64, otherRank);
        QFETCH(qint64, archiveRank);
        QFETCH(bool, withArchive);
        QFETCH(bool, raised);
        Board board;
        Tile tile = makeValue(QStringLiteral("mine"));
        tile.zRank = ownRank;
        QList<Tile> tiles{tile};
        if (otherRank > 0) {
            tiles << makeValue(QStringLiteral("other"));
            tiles.last().zRank = otherRank;
        }
        board.model.setTiles(tiles);
        if (withArchive)
            board.model.setArchive({makeValue(QStringLiteral("archived"))});
        board.model.setArchiveZRank(archiveRank);
        board.model.setNextZRank(20);
        board.model.setShowsApps(true);

        // With the counter at 20, a covered tile gets 20 and the counter becomes 21. A tile
        // already on top keeps its rank, and neither the counter nor the document changes.
        QCOMPARE(board.saves([&] { raiseTile(board.model, tile.id); }), raised);
        QCOMPARE(board.tile(tile.id).zRank, raised ? qint64(20) : ownRank);
        QCOMPARE(board.model.nextZRank(), raised ? qint64(21) : qint64(20));
        // The filter box closes in every row, so this does not depend on whether the rank had to
        // change.
        QVERIFY(!board.model.showsApps());
    }

    // Goes through three states in order: an empty archive is not raised, a filled one that ties
    // with a tile at 4 takes rank 10, and a second call finds it on top and leaves the counter at
    // 11.
    void raiseArchiveOnlyWhenCovered()
    {
        Board board;
        Tile tile = makeValue(QStringLiteral("tile"));
        tile.zRank = 4;
        board.model.setTiles({tile});
        board.model.setNextZRank(10);
        board.model.setArchiveZRank(4);

        QVERIFY(!board.saves([&] { tesserine::raiseArchive(board.model); })); // empty archive
        board.model.setArchive({makeValue(QStringLiteral("archived"))});
        QVERIFY(board.saves([&] { tesserine::raiseArchive(board.model); }));
        QCOMPARE(board.model.archiveZRank(), qint64(10));
        QVERIFY(!board.saves([&] { tesserine::raiseArchive(board.model); })); // already on top
        QCOMPARE(board.model.nextZRank(), qint64(11));
    }

    // A slot number out of range is reduced before it is stored, so 17 ends up as 3. Choosing a
    // slot also drops the custom colour, so the tile does not carry on showing the old one.
    void colorSlotIsReducedAndClearsTheCustomColour()
    {
        Board board;
        Tile tile = makeValue(QStringLiteral("tile"));
        tile.customColor = TileColor{0.1, 0.2, 0.3};
        board.model.setTiles({tile});
        QVERIFY(board.saves([&] { setColorSlot(board.model, tile.id, 17); }));
        QCOMPARE(board.tile(tile.id).colorSlot, std::optional<qint64>(3));
        QVERIFY(!board.tile(tile.id).customColor);
    }

    // Setting a custom colour changes the model and notifies the views but leaves the document
    // unwritten; saving is up to the caller. The slot underneath is kept, unlike the custom colour
    // when a slot is chosen.
    void customColourIsNotSavedAndIgnoresRepeats()
    {
        Board board;
        Tile tile = makeValue(QStringLiteral("tile"));
        tile.colorSlot = 5;
        board.model.setTiles({tile});
        // Created after setTiles, so it counts only the signals of the colour changes. The same
        // colour set twice must give one signal.
        QSignalSpy changes(&board.model, &BoardModel::tilesChanged);

        QVERIFY(!board.saves([&] { setCustomColor(board.model, tile.id, 1, 0.5, 0); }));
        QCOMPARE(board.tile(tile.id).customColor, std::optional<TileColor>(TileColor{1, 0.5, 0}));
        QCOMPARE(board.tile(tile.id).colorSlot, std::optional<qint64>(5));
        setCustomColor(board.model, tile.id, 1, 0.5, 0);
        QCOMPARE(changes.size(), 1);

        // A colour that could never be written to the document is refused.
        setCustomColor(board.model, tile.id, std::nan(""), 0, 0);
        QCOMPARE(board.tile(tile.id).customColor, std::optional<TileColor>(TileColor{1, 0.5, 0}));
        // JSON has no way to write NaN, so this save also confirms that no such value got into the
        // tile.
        QVERIFY(saveBoard(board.model));
    }

    // --- editing and conversions -------------------------------------------------------------

    void endEditingCommitsWhatTheEditorHas_data()
    {
        QTest::addColumn<bool>("editorAlive");
        QTest::addColumn<bool>("hasContent");
        QTest::newRow("editor with content") << true << true;
        QTest::newRow("editor without content") << true << false;
        // The content is set but the editor object is destroyed before endEditing runs, so the
        // model must notice that its editor is gone and close the edit without committing.
        QTest::newRow("editor gone") << false << true;
    }

    void endEditingCommitsWhatTheEditorHas()
    {
        QFETCH(bool, editorAlive);
        QFETCH(bool, hasContent);
        Board board;
        const Tile tile = makeValue(QStringLiteral("before"));
        board.model.setTiles({tile});
        // Held by a unique_ptr so that the row can destroy it while the model is still registered
        // with it.
        auto editorObject = std::make_unique<FakeEditor>();
        if (hasContent)
            editorObject->content = TileContent::rich("{\\rtf1 after}", QStringLiteral("after"), RichFormat::Rtf);
        board.model.setEditingTileID(tile.id);
        board.model.setEditor(editorObject.get());
        if (!editorAlive)
            editorObject.reset();

        // Text is committed only if the editor exists and has content. In the other rows the edit
        // still ends, but without a save, a data file or a change to the tile.
        const bool committed = editorAlive && hasContent;
        QCOMPARE(board.saves([&] { endEditing(board.model); }), committed);
        QVERIFY(!board.model.editingTileID());
        QVERIFY(!board.model.editor());
        QCOMPARE(board.tile(tile.id).content.isRich(), committed);
        QCOMPARE(board.hasBlob(tile.id, QStringLiteral("rtf")), committed);
    }

    // A tile may own at most the one data file that its content names. Going from image to rich
    // text swaps png for rtfd, and going on to plain text leaves none, while the colour slot
    // survives the change of content.
    void replaceContentKeepsOnlyTheNewDataFile()
    {
        Board board;
        Tile tile = makeValue(QStringLiteral("tile"));
        tile.content = TileContent::image(pngBytes(Qt::red));
        tile.colorSlot = 2;
        board.model.setTiles({tile});
        board.putBlob(tile.id, QStringLiteral("png"));

        const TileContent rtfd = TileContent::rich("rtfd-bytes", QStringLiteral("text"), RichFormat::Rtfd);
        QVERIFY(replaceContent(board.model, tile.id, rtfd));
        QVERIFY(board.hasBlob(tile.id, QStringLiteral("rtfd")));
        QVERIFY(!board.hasBlob(tile.id, QStringLiteral("png")));
        QCOMPARE(board.tile(tile.id).content, rtfd);
        QCOMPARE(board.tile(tile.id).colorSlot, std::optional<qint64>(2));

        QVERIFY(replaceContent(board.model, tile.id, TileContent::plain(QStringLiteral("plain"))));
        for (const QString &extension : blobExtensions())
            QVERIFY(!board.hasBlob(tile.id, extension));
    }

    // Views redraw on the list signal; another image is a change, an equal copy held in another
    // buffer is not. The model keeps the new image in its data file only.
    void replacingAnImageNotifiesOnlyForOtherBytes()
    {
        Board board;
        Tile tile = makeValue(QStringLiteral("tile"));
        const QByteArray red = pngBytes(Qt::red);
        // One pixel wider than red, so the picture is different although the colour is the same.
        const QByteArray other = test::filledPng(QSize(41, 10), Qt::red);
        tile.content = TileContent::image(red);
        board.model.setTiles({tile, makeValue(QStringLiteral("other"))});
        QSignalSpy changed(&board.model, &BoardModel::tilesChanged);

        QList<Tile> equal = board.model.tiles();
        equal[0].content = TileContent::image(QByteArray(red.constData(), red.size())); // a deep copy
        // The tiles are equal in value although the image sits in another buffer, so the model
        // must compare the bytes themselves and stay silent.
        board.model.setTiles(equal);
        QCOMPARE(changed.count(), 0);

        QVERIFY(replaceContent(board.model, tile.id, TileContent::image(other)));
        QCOMPARE(changed.count(), 1);
        // After replaceContent the tile keeps a description of the image and no bytes. They are
        // read back from the data file by tile id, and they must be exactly those passed in.
        const ImageContent stored = *board.tile(tile.id).content.asImage();
        QVERIFY(!stored.holdsBytes());
        QCOMPARE(imageBytes(board.dir.path(), tile.id, stored), std::optional(other));
    }

    // The model keeps no image bytes, so a new picture is compared with a tile's data file: only
    // the same bytes repeat it, in the run that made the tile and after a relaunch (whose load
    // compares equal-sized files the same way). A file that cannot be read repeats nothing.
    void anImageRepeatsATileOnlyWithTheSameBytes_data()
    {
        // The name of an entry in the captures table of the test, which holds the bytes to be
        // added.
        QTest::addColumn<QString>("capture");
        QTest::addColumn<bool>("relaunch");
        QTest::addColumn<bool>("fileGone");
        QTest::addColumn<bool>("repeated");
        for (const bool relaunch : {false, true}) {
            const QString when = relaunch ? QStringLiteral(", after a relaunch") : QString();
            QTest::newRow(qPrintable(QStringLiteral("same bytes") + when)) << "same" << relaunch << false << true;
            QTest::newRow(qPrintable(QStringLiteral("same size and header, other bytes") + when))
                << "flipped" << relaunch << false << false;
            QTest::newRow(qPrintable(QStringLiteral("other picture") + when)) << "wider" << relaunch << false << false;
            QTest::newRow(qPrintable(QStringLiteral("same bytes, data file gone") + when))
                << "same" << relaunch << true << false;
        }
    }

    void anImageRepeatsATileOnlyWithTheSameBytes()
    {
        QFETCH(QString, capture);
        QFETCH(bool, relaunch);
        QFETCH(bool, fileGone);
        QFETCH(bool, repeated);
        const QByteArray png = test::filledPng(QSize(30, 20), Qt::magenta);
        // Flips the lowest bit of one byte, counted from the end. The size and the beginning of
        // the file stay the same, so neither the length nor the header can tell the result from
        // the original.
        const auto flippedAt = [&](qsizetype fromEnd) {
            QByteArray bytes = png;
            bytes[bytes.size() - fromEnd] = char(bytes[bytes.size() - fromEnd] ^ 0x01);
            return bytes;
        };
        QHash<QString, QByteArray> captures{{QStringLiteral("same"), png},
                                            {QStringLiteral("flipped"), flippedAt(24)},
                                            {QStringLiteral("wider"), test::filledPng(QSize(31, 20), Qt::magenta)}};

        Board board;
        QVERIFY(addTile(board.model, TileContent::image(png), editor(), std::nullopt));
        // Time moves on between additions, so the tiles have different creation times.
        board.scheduler.advance(1);
        // A same-sized sibling in front, which the load must not take for a copy of the first.
        QVERIFY(addTile(board.model, TileContent::image(flippedAt(20)), editor(), std::nullopt));
        QCOMPARE(board.model.tileCount(), 2);
        // The sibling was added last and stands at index 0, so the first picture is at index 1.
        // Its id is noted here because a repeat must bring back this very tile.
        const QUuid original = board.model.tiles().at(1).id;
        for (const Tile &tile : board.model.tiles())
            QVERIFY(!tile.content.asImage()->holdsBytes());

        std::unique_ptr<BoardModel> relaunched;
        BoardModel *model = &board.model;
        if (relaunch) {
            // A second model on the same environment reads the document and data files of the
            // first, which is what a relaunch amounts to. It needs the same size and attachment as
            // the fixture's model before loading.
            relaunched = std::make_unique<BoardModel>(board.environment());
            relaunched->setBoardSize(QSizeF(1440, 900));
            attachBoardOperations(*relaunched);
            loadBoard(*relaunched);
            model = relaunched.get();
            QCOMPARE(model->tileCount(), 2);
            // Loading must keep both tiles. Their files have the same size and differ in a single
            // bit, so a check by size alone would merge them.
            QCOMPARE(model->tiles(), board.model.tiles());
        }
        // Deleted after loading and just before the next addition, so it is the comparison with
        // the new picture that finds no file to read. The picture then becomes a third tile.
        if (fileGone)
            QVERIFY(QFile::remove(board.blob(original, QStringLiteral("png"))));
        board.scheduler.advance(1);
        QVERIFY(addTile(*model, TileContent::image(captures.value(capture)), editor(), std::nullopt));

        QCOMPARE(model->tileCount(), repeated ? 2 : 3);
        if (repeated) {
            QCOMPARE(model->tiles().first().id, original);
        } else {
            const Tile &made = model->tiles().first();
            // The new tile's file must hold the added bytes, not those of a tile that merely
            // resembles it.
            QCOMPARE(imageBytes(board.dir.path(), made.id, *made.content.asImage()),
                     std::optional(captures.value(capture)));
        }
    }

    // The data file is written before the tile is changed. When that fails, both operations return
    // false, the tile keeps its old content and the document is not touched.
    void failedDataFileWriteLeavesTheTileAlone()
    {
        Board board;
        const Tile tile = makeValue(QStringLiteral("tile"));
        board.model.setTiles({tile});
        board.blockBlobs();
        QVERIFY(!board.saves([&] {
            QVERIFY(!replaceContent(board.model, tile.id, TileContent::image(pngBytes(Qt::red))));
            // Making it rich needs a data file too: a failure is reported, not hidden.
            QVERIFY(!makeRich(board.model, tile.id));
        }));
        QCOMPARE(board.model.tiles(), QList<Tile>{tile});
    }

    // A document that cannot be saved still names the old data file, so that file must stay.
    void failedSaveKeepsTheDataFileTheDocumentNames()
    {
        Board board;
        Tile tile = makeValue(QStringLiteral("tile"));
        tile.content = TileContent::rich("rtf-bytes", QStringLiteral("styled"), RichFormat::Rtf);
        board.model.setTiles({tile});
        board.putBlob(tile.id, QStringLiteral("rtf"));
        // This first save puts the name of the rtf file into the document; without it there would
        // be nothing for that file to be kept for.
        QVERIFY(saveBoard(board.model));
        // Nothing can replace the document once a folder stands in its place.
        QVERIFY(QFile::remove(board.documentPath()));
        QVERIFY(QDir().mkpath(board.documentPath()));

        // The tile becomes plain in memory although the save fails. The data file is only deleted
        // after a successful save, because a relaunch would otherwise load a document that points
        // to a file no longer there.
        removeFormatting(board.model, tile.id);
        QVERIFY(board.tile(tile.id).content.isPlain());
        QVERIFY(board.hasBlob(tile.id, QStringLiteral("rtf")));

        // Once a save goes through, the file is no longer needed and goes with the next change.
        QVERIFY(QDir(board.documentPath()).removeRecursively());
        QVERIFY(replaceContent(board.model, tile.id, TileContent::plain(QStringLiteral("again"))));
        QVERIFY(!board.hasBlob(tile.id, QStringLiteral("rtf")));
    }

    void makeRichWritesRtfOfThePlainText_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("expectedText");
        // Braces and the backslash have a meaning of their own in RTF, and the accented letters
        // lie outside ASCII. All of them have to be escaped on writing to come back unchanged.
        QTest::newRow("tile text") << false << QStringLiteral("Hello {braces} \\ and ünïcode");
        QTest::newRow("text being edited") << true << QStringLiteral("typed so far");
    }

    void makeRichWritesRtfOfThePlainText()
    {
        QFETCH(bool, editing);
        QFETCH(QString, expectedText);
        Board board;
        const Tile tile = makeValue(QStringLiteral("Hello {braces} \\ and ünïcode"));
        board.model.setTiles({tile});
        FakeEditor editorObject;
        // Only text is set and content stays unset, so "typed so far" can reach the tile only
        // through currentPlainText.
        editorObject.text = QStringLiteral("typed so far");
        if (editing) {
            board.model.setEditingTileID(tile.id);
            board.model.setEditor(&editorObject);
        }

        QVERIFY(makeRich(board.model, tile.id));
        // Points into the tile held by the model, so it is used up before the second makeRich call
        // at the end.
        const RichContent *rich = board.tile(tile.id).content.asRich();
        QVERIFY(rich);
        QCOMPARE(rich->format, RichFormat::Rtf);
        QCOMPARE(rich->plain, expectedText);
        QVERIFY(rich->data.startsWith("{\\rtf"));
        QVERIFY(rich->data.contains("\\fs30")); // 15 points, in half points
        // Reading the RTF back and comparing the plain text checks the escaping as a whole,
        // without fixing the exact bytes of the output.
        const auto document = readRtf(rich->data);
        QVERIFY(document);
        QCOMPARE(plainRendering(*document), expectedText);
        QFile blob(board.blob(tile.id, QStringLiteral("rtf")));
        QVERIFY(blob.open(QIODevice::ReadOnly));
        QCOMPARE(blob.readAll(), rich->data);

        if (!editing)
            QVERIFY(!makeRich(board.model, tile.id)); // already rich
    }

    void removeFormattingLeavesPlainText_data()
    {
        QTest::addColumn<TileContent>("content");
        QTest::addColumn<std::optional<QString>>("editorText"); // none: not editing
        QTest::addColumn<QString>("expected");

        // U+FFFC is the character that stands in for an embedded object in text. It has no meaning
        // once the formatting is gone, so both occurrences must disappear: "before", marker,
        // "after", marker becomes "beforeafter".
        const TileContent withImage =
            TileContent::rich("{\\rtf1 a}", QStringLiteral("before\uFFFCafter\uFFFC"), RichFormat::Rtfd);
        QTest::newRow("rich with an embedded image") << withImage << std::optional<QString>() << "beforeafter";
        QTest::newRow("while editing: the editor's text")
            << withImage << std::optional<QString>(QStringLiteral("ed\uFFFCited")) << "edited";
        // Plain text keeps its surrounding spaces, unlike text that goes through addTextTile.
        QTest::newRow("plain stays plain")
            << TileContent::plain(QStringLiteral(" plain ")) << std::optional<QString>() << " plain ";
    }

    void removeFormattingLeavesPlainText()
    {
        QFETCH(TileContent, content);
        QFETCH(std::optional<QString>, editorText);
        QFETCH(QString, expected);
        Board board;
        Tile tile = makeValue(QStringLiteral("x"));
        tile.content = content;
        board.model.setTiles({tile});
        // Put there for every row, the plain one included, so even a tile without formatting must
        // lose a leftover data file.
        board.putBlob(tile.id, QStringLiteral("rtfd"));
        FakeEditor editorObject;
        editorObject.text = editorText;
        // A decoy. If ending the edit decided the outcome, "kept?" would end up in the tile; the
        // expected text comes from currentPlainText instead.
        editorObject.content = TileContent::rich("{\\rtf1 kept?}", QStringLiteral("kept?"), RichFormat::Rtf);
        if (editorText) {
            board.model.setEditingTileID(tile.id);
            board.model.setEditor(&editorObject);
        }

        QVERIFY(board.saves([&] { removeFormatting(board.model, tile.id); }));
        QCOMPARE(board.tile(tile.id).content, TileContent::plain(expected));
        QVERIFY(!board.model.editingTileID());
        QVERIFY(!board.hasBlob(tile.id, QStringLiteral("rtfd")));
    }

    // Images and file lists have no formatting to remove. Turning them into plain text would
    // destroy them, so the call must leave tile, data file and document alone.
    void removeFormattingKeepsImagesAndFiles()
    {
        Board board;
        Tile image = makeValue(QStringLiteral("x"));
        image.content = TileContent::image(pngBytes(Qt::red));
        Tile files = makeValue(QStringLiteral("y"));
        files.content = TileContent::files({QStringLiteral("/tmp/a")}, {QByteArray()});
        board.model.setTiles({image, files});
        board.putBlob(image.id, QStringLiteral("png"));

        QVERIFY(!board.saves([&] {
            removeFormatting(board.model, image.id);
            removeFormatting(board.model, files.id);
        }));
        QCOMPARE(board.model.tiles(), (QList<Tile>{image, files}));
        QVERIFY(board.hasBlob(image.id, QStringLiteral("png")));
    }

    // --- applications ------------------------------------------------------------------------

    void excludingDeletesTheApplicationsTiles()
    {
        Board board;
        // Board and archive each hold one tile of the excluded application and one of another, so
        // the removal has to pick by source in both lists.
        const Tile keep = makeValue(QStringLiteral("keep"), browserApp);
        const Tile edited = makeValue(QStringLiteral("edited"), editorApp);
        const Tile archivedOther = makeValue(QStringLiteral("archived other"), browserApp, 50);
        Tile archivedOwn = makeValue(QStringLiteral("archived own"), editorApp, 60);
        archivedOwn.content = TileContent::image(pngBytes(Qt::red));
        board.model.setTiles({keep, edited});
        board.model.setArchive({archivedOther, archivedOwn});
        board.putBlob(archivedOwn.id, QStringLiteral("png"));
        board.model.setColorOrder({editorApp, browserApp});
        board.model.setAppColorSlots({{editorApp, 1}, {browserApp, 2}});
        board.model.setFilterAppKey(editorApp);
        FakeEditor editorObject;
        // Rich content on purpose: committing it writes an rtf file for a tile that is about to be
        // deleted, which is the leftover looked for below.
        editorObject.content = TileContent::rich("{\\rtf1 edit}", QStringLiteral("edit"), RichFormat::Rtf);
        board.model.setEditingTileID(edited.id);
        board.model.setEditor(&editorObject);

        QVERIFY(board.saves([&] { setAppExcluded(board.model, editorApp, true); }));
        QCOMPARE(board.model.excludedAppKeys(), QStringList{editorApp});
        QCOMPARE(board.tileIds(), QList<QUuid>{keep.id});
        QCOMPARE(board.archiveIds(), QList<QUuid>{archivedOther.id});
        QVERIFY(!board.model.filterAppKey());
        QVERIFY(!board.model.editingTileID());
        // The edit was written into the tile before it went, and nothing of it is left on disk.
        QVERIFY(!board.hasBlob(edited.id, QStringLiteral("rtf")));
        QVERIFY(!board.hasBlob(archivedOwn.id, QStringLiteral("png")));
        // The excluded application keeps its place in the colour order and its slot, so its colour
        // is the same if it is allowed again.
        QCOMPARE(board.model.colorOrder(), (QStringList{editorApp, browserApp}));
        QCOMPARE(board.model.appColorSlots().value(editorApp), qint64(1));

        // Excluding an application that is already excluded changes nothing, so nothing is saved.
        QVERIFY(!board.saves([&] { setAppExcluded(board.model, editorApp, true); }));

        // The key is listed twice here, and allowing the application has to remove both entries;
        // with one left it would still be excluded. The deleted tiles do not come back.
        board.model.setExcludedAppKeys({editorApp, browserApp, editorApp});
        QVERIFY(board.saves([&] { setAppExcluded(board.model, editorApp, false); }));
        QCOMPARE(board.model.excludedAppKeys(), QStringList{browserApp});
        QCOMPARE(board.tileIds(), QList<QUuid>{keep.id});
        QVERIFY(!board.saves([&] { setAppExcluded(board.model, editorApp, false); }));
    }

    void displayName_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        QTest::newRow("unknown") << "unknown" << qtTrId("board.apps.unknown");
        QTest::newRow("name key") << "name:Notes"
                                  << "Notes";
        QTest::newRow("empty name key, no tile, nothing installed") << "name:"
                                                                    << "name:";
        QTest::newRow("first tile's name") << editorApp << "Tile Editor";
        // The first tile of an application decides. It has no usable name here, so the workspace
        // is asked next, and the later tile named "Not Consulted" is passed over.
        QTest::newRow("first tile without a name: workspace") << browserApp << "Web Browser";
        QTest::newRow("archived tile's name") << "org.example.Archived"
                                              << "Old Viewer";
        QTest::newRow("installed: display name") << "org.example.Installed"
                                                 << "Installed Display";
        QTest::newRow("installed: untranslated name") << "org.example.Bare"
                                                      << "Bare";
        // A display name that is present but empty does not fall back to the untranslated name
        // "Ignored"; the key itself is shown. The row above differs in that its display name is
        // not set at all.
        QTest::newRow("installed with an empty display name") << "org.example.Blank"
                                                              << "org.example.Blank";
        QTest::newRow("nothing knows it") << "org.example.Nowhere"
                                          << "org.example.Nowhere";
    }

    void displayName()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        Board board;
        Tile named = makeValue(QStringLiteral("a"), editorApp);
        named.sourceAppName = QStringLiteral("Tile Editor");
        Tile laterNamed = named;
        laterNamed.sourceAppName = QStringLiteral("Other Name");
        Tile unnamed = makeValue(QStringLiteral("b"), browserApp);
        // Assigning a QString to the optional leaves it set, with an empty name inside. This
        // covers a tile whose name exists but is of no use.
        unnamed.sourceAppName = QString();
        Tile laterBrowser = makeValue(QStringLiteral("c"), browserApp);
        laterBrowser.sourceAppName = QStringLiteral("Not Consulted");
        Tile archived = makeValue(QStringLiteral("d"), QStringLiteral("org.example.Archived"));
        archived.sourceAppName = QStringLiteral("Old Viewer");
        // The order matters: for each application the tile meant to decide stands before the later
        // one with a different name, so taking the last match would give "Other Name" or "Not
        // Consulted".
        board.model.setTiles({named, unnamed, laterNamed, laterBrowser});
        board.model.setArchive({archived});
        // The display name and the untranslated name are passed separately, because the rows
        // depend on one being unset, empty or different from the other.
        const auto install = [&](const QString &id, std::optional<QString> display, std::optional<QString> name) {
            board.workspace.install(id, ApplicationInfo{{}, display, name, {}});
        };
        install(browserApp, QStringLiteral("Web Browser"), QStringLiteral("Browser"));
        install(QStringLiteral("org.example.Installed"), QStringLiteral("Installed Display"), QStringLiteral("Inst"));
        install(QStringLiteral("org.example.Bare"), std::nullopt, QStringLiteral("Bare"));
        install(QStringLiteral("org.example.Blank"), QString(), QStringLiteral("Ignored"));

        QCOMPARE(sourceAppDisplayName(board.model, key), expected);
    }
};

// Generates main, which runs the private slots as tests. The moc file has to be included after it
// because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestBoardOperations)
#include "test_board_operations.moc"
