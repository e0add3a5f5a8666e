// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/geometry/BoardGeometry.h"
#include "board/geometry/BoardPlacement.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/storage/BoardStorage.h"
#include "board_window/ArchiveList.h"
#include "board_window/ArchiveSummary.h"
#include "board_window/ArchiveTileViewState.h"
#include "board_window/BoardViewController.h"
#include "platform/ProcessState.h"
#include "tile/ThumbnailCache.h"
#include "tile/TileStyle.h"

#include "support/FakeBoard.h"
#include "support/Images.h"
#include "support/QuickItems.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

using Steps = QList<QPointF>;

// Each call draws a new id, so tiles with equal text stay distinct. The centre is a fraction of
// the board, not points. The creation time comes from a fresh FakeScheduler, not from a fixture's
// clock.
Tile textTile(const QString &text, qint64 zRank, double centerX = 0.3)
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.createdAt = FakeScheduler().now();
    tile.content = TileContent::plain(text);
    tile.zRank = zRank;
    tile.centerX = centerX;
    tile.centerY = 0.5;
    tile.sourceAppName = QStringLiteral("Writer");
    return tile;
}

// Builds on textTile() and replaces only the content, so the other fields match a text tile's. The
// bytes are not checked here, which lets tests pass broken images.
Tile imageTile(QByteArray data, qint64 zRank)
{
    Tile tile = textTile(QString(), zRank);
    tile.content = TileContent::image(std::move(data));
    return tile;
}

// A board of 1440 x 900 with one tile, ranked above the archive, and an archive of `archived`
// text tiles placed in its corner.
struct Fixture : test::FakeBoard {
    // Needs the model made by the FakeBoard base, which is built before this member and destroyed
    // after it.
    BoardViewController controller{*model};
    Tile onBoard = textTile(QStringLiteral("on the board"), 5);

    // The archived tiles are ranked 1, 2, 3 and so on, the stack 2 and the board's tile 5, with 10
    // as the next free rank. A raise therefore shows as the stack's rank going from 2 to 10, past
    // 5. Pass 0 to start with an empty archive and fill it in the test.
    explicit Fixture(int archived = 3)
    {
        QList<Tile> archive;
        for (int i = 0; i < archived; ++i)
            archive.append(textTile(QStringLiteral("archived %1").arg(i), 1 + i));
        model->setTiles({onBoard});
        model->setArchive(archive);
        model->setArchiveZRank(2);
        model->setNextZRank(10);
        setArchiveCenter(*model, QPointF(1000, 600));
    }

    QString documentPath() const { return boardDocumentPath(dir.path()); }
    // Whether running action wrote the board document.
    bool saves(const std::function<void()> &action) { return test::writesFile(documentPath(), action); }
    // A document that can't be read gives an empty object, whose values read as 0, so a comparison
    // fails instead of the test crashing.
    QJsonObject savedDocument() const { return test::readJsonObject(documentPath()).value_or(QJsonObject()); }
};

// The archive stack's view on its own, with the engine set up as the board view installs it and
// shown as after the board's first frame. Without a window nothing polishes the list: rows() lays
// it out first, as a frame would.
struct StackView {
    // Declared before the item so that it is destroyed after it: members go in reverse order, and
    // the item needs its engine to the end.
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> item;

    explicit StackView(BoardViewController &controller)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        // The providers are registered before the component is created, so that image URLs resolve
        // from the first binding on. The engine takes ownership of them.
        engine.addImageProvider(ShadowImageProvider::providerId, new ShadowImageProvider);
        engine.addImageProvider(ThumbnailImageProvider::providerId, new ThumbnailImageProvider(*controller.model()));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tesserine/BoardWindow/ArchiveStack.qml")));
        // With an error in the QML the item stays null, so tests check view.item before using the
        // view. The warning is what tells the reason.
        if (!component.isReady())
            qWarning("%s", qPrintable(component.errorString()));
        item.reset(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(&controller)}})));
        if (item)
            item->setProperty("previewsEnabled", true);
    }
    // Looks the rows up anew on each call, since delegates come and go with the model. Rows still
    // playing their removal transition are counted too. Without a list the polish is skipped and
    // the lookup goes on.
    QList<QQuickItem *> rows() const
    {
        if (QQuickItem *list = itemsNamed(item.get(), QStringLiteral("archiveList")).value(0))
            list->ensurePolished();
        return itemsNamed(item.get(), QStringLiteral("archiveCopyRow"));
    }
};

} // namespace

// Lets a Tile travel through QVariant, as the data columns of summaryText() need.
Q_DECLARE_METATYPE(tesserine::Tile)

class TestArchiveStack : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qml_register_types_Tesserine_BoardWindow(); }
    // The flag is global and rowButtons() sets it. QtTest calls init() before each data row, so no
    // row inherits the value another one left.
    void init() { activationClickPending = false; }

    // Each row pairs a tile with the single line the archive shows for it. The text rows cover
    // line ends, trimming, placeholders and length; the file rows cover how a path is shortened to
    // a name.
    void summaryText_data()
    {
        QTest::addColumn<Tile>("tile");
        QTest::addColumn<QString>("summary");
        const auto withContent = [](TileContent content) {
            Tile tile;
            tile.content = std::move(content);
            return tile;
        };
        const auto files = [&](QStringList paths) { return withContent(TileContent::files(std::move(paths), {})); };
        QTest::newRow("lines on one line")
            << withContent(TileContent::plain(QStringLiteral("first\nsecond\n"))) << QStringLiteral("first second");
        // Text that trims away to nothing gives a single space, not an empty string. The next row
        // holds the same for text that was empty to begin with.
        QTest::newRow("only line feeds and spaces")
            << withContent(TileContent::plain(QStringLiteral("\n  \n\n "))) << QStringLiteral(" ");
        QTest::newRow("empty text") << withContent(TileContent::plain(QString())) << QStringLiteral(" ");
        QTest::newRow("ends trimmed, inside kept")
            << withContent(TileContent::plain(QStringLiteral("\t  two  spaces \r\n"))) << QStringLiteral("two  spaces");
        // A lone CR ends a line as well, hence the space between b and c; CR LF must not give two
        // spaces.
        QTest::newRow("CR LF is one line end")
            << withContent(TileContent::plain(QStringLiteral("a\r\nb\rc"))) << QStringLiteral("a b c");
        QTest::newRow("rich text's plain rendering")
            << withContent(TileContent::rich("{\\rtf1 x}", QStringLiteral("Bold\nitalic"), RichFormat::Rtf))
            << QStringLiteral("Bold italic");
        // The object replacement characters are removed, not turned into spaces: a space in place
        // of the one after "Photo" would leave two in a row. What remains is "\nPhoto of us\n",
        // which is then trimmed.
        QTest::newRow("attachments leave no placeholder")
            << withContent(
                   TileContent::rich("rtfd", QStringLiteral("\uFFFC\nPhoto\uFFFC of us\n\uFFFC"), RichFormat::Rtfd))
            << QStringLiteral("Photo of us");
        // The ellipsis comes on top of the limit, so the result is previewLength + 1 characters
        // long.
        QTest::newRow("a long copy is cut") << withContent(TileContent::plain(QString(1000, u'x') + u'\n'))
                                            << QString(TileListModel::previewLength, u'x') + QChar(0x2026);
        // Expected texts go through qtTrId() too, so the rows hold whichever translation is
        // loaded, or with none.
        QTest::newRow("image") << withContent(TileContent::image("png")) << qtTrId("archive.image");
        QTest::newRow("no paths") << files({}) << qtTrId("archive.file");
        QTest::newRow("one file") << files({QStringLiteral("/home/ada/notes.txt")}) << QStringLiteral("notes.txt");
        // The first path gives the name and the number counts all files, the named one included.
        QTest::newRow("three files") << files({QStringLiteral("/home/ada/report.pdf"), QStringLiteral("/tmp/b"),
                                               QStringLiteral("/tmp/c")})
                                     << QStringLiteral("report.pdf (3)");
        // The slash at the end must not lead to an empty name.
        QTest::newRow("a folder") << files({QStringLiteral("/home/ada/Photos/")}) << QStringLiteral("Photos");
        // The root has no last component to show, so the path itself stands in.
        QTest::newRow("the root") << files({QStringLiteral("/")}) << QStringLiteral("/");
    }
    void summaryText()
    {
        QFETCH(Tile, tile);
        QFETCH(QString, summary);
        QCOMPARE(archiveSummaryText(tile), summary);
    }

    // Steps: "in", "out", or a number of seconds to wait.
    void hoverRaisesAfterHalfASecond_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("raised");
        // Whether the stack was brought in front of the tile above it on the way.
        QTest::addColumn<bool>("ranked");
        // The hover and the wait add up to 2.3 s, so this row fails if leaving does not cancel the
        // wait.
        QTest::newRow("a 0.3 s pass-over") << QStringList{"in", "0.3", "out", "2"} << false << false;
        QTest::newRow("half a second") << QStringList{"in", "0.5"} << true << true;
        // The two hovers add up to 0.6 s, but only the 0.3 s since the second entry count.
        QTest::newRow("out and in again restarts the wait")
            << QStringList{"in", "0.3", "out", "in", "0.3"} << false << false;
        QTest::newRow("in again, then long enough") << QStringList{"in", "0.3", "out", "in", "0.5"} << true << true;
        // The raise comes at 0.5 s and is given up on leaving. The rank was gained on the way, so
        // the two expectations differ.
        QTest::newRow("leaving lowers it at once") << QStringList{"in", "0.6", "out"} << false << true;
    }
    // Plays the steps against the fixture's fake clock, so no real time passes. The view state
    // gets its model and the controller's raised preference first; the raise is then read back
    // from both sides.
    void hoverRaisesAfterHalfASecond()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, raised);
        QFETCH(bool, ranked);
        Fixture f;
        ArchiveTileViewState state;
        state.setModel(f.model.get());
        state.setPreference(f.controller.archiveRaisedPreference());
        bool everRaisedRank = false;
        for (const QString &step : steps) {
            if (step == QLatin1String("in") || step == QLatin1String("out"))
                state.hoverChanged(step == QLatin1String("in"));
            else
                f.scheduler.advance(step.toDouble());
            // Sampled after each step, because the final state alone would not show a raise that
            // was undone again. The stack starts at rank 2 and the tile is at 5.
            everRaisedRank = everRaisedRank || f.model->archiveZRank() > f.onBoard.zRank;
        }
        QCOMPARE(state.raised(), raised);
        // The controller sees the raise only through the preference it shares with the state.
        QCOMPARE(f.controller.archiveRaised(), raised);
        // Follows the raise and not the rank: once the pointer has left, it must be back at or
        // below the bound although the stack was ranked above the tile on the way.
        QCOMPARE(f.controller.archiveStackingValue() > 500000, raised);
        QCOMPARE(everRaisedRank, ranked);
    }

    // Steps are offsets from the press, not from the step before. In "a real drag" the last offset
    // is (-40, 30), so the centre goes from (1000, 600) to (960, 630), whatever came in between.
    void dragByTheHeader_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<QPointF>("center");
        QTest::newRow("2 points") << Steps{{0, 0}, {1, 1}, {2, 0}} << false << QPointF(1000, 600);
        // The distance has to exceed 3 points; exactly 3 still counts as a click and leaves the
        // stack where it was.
        QTest::newRow("exactly 3 points") << Steps{{0, 0}, {3, 0}} << false << QPointF(1000, 600);
        QTest::newRow("a real drag") << Steps{{0, 0}, {2, 0}, {10, 0}, {-40, 30}} << true << QPointF(960, 630);
        // Edges 16 inside the board, the top edge no higher than y = 46.
        QTest::newRow("to the bottom right")
            << Steps{{0, 0}, {5000, 5000}} << true << QPointF(1440 - 102 - 16, 900 - 196);
        // The stack is 204 x 360 here, so half of it is 102 x 180. At the top left the centre
        // stops at 16 + 102 = 118 and 46 + 180 = 226. At the bottom right, in the row before, it
        // stops at 1440 - 102 - 16 = 1322 and 900 - 180 - 16 = 704.
        QTest::newRow("to the top left") << Steps{{0, 0}, {-5000, -5000}} << true << QPointF(102 + 16, 226);
    }
    void dragByTheHeader()
    {
        QFETCH(Steps, steps);
        QFETCH(bool, moves);
        QFETCH(QPointF, center);
        Fixture f;
        ArchiveTileViewState state;
        state.setModel(f.model.get());
        state.setPreference(f.controller.archiveRaisedPreference());
        // The press raises the stack above the tile (and saves that, as a raise does) and closes
        // the applications box.
        f.model->setShowsApps(true);
        // A first change at offset 0 is the press. It has its own save check, so that the save at
        // the end of the drag can be told apart from this one.
        QVERIFY(f.saves([&] { state.dragChanged(0, 0); }));
        QVERIFY(state.raised());
        QVERIFY(f.controller.archiveRaised());
        QVERIFY(!f.model->showsApps());
        QCOMPARE(f.model->archiveZRank(), 10);
        // Read after the press has taken rank 10, so it is the rank a real drag is expected to get
        // at its end.
        const qint64 next = f.model->nextZRank();

        bool everDragging = false;
        // The press has already written the document, so the check for its absence relies on
        // writesFile() having the file gone before the action runs. A failing QVERIFY inside the
        // lambda returns from the lambda only, not from the test.
        const bool saved = f.saves([&] {
            for (const QPointF &step : steps) {
                // The first step repeats the offset (0, 0) of the press. It must not raise the
                // stack a second time: the short drags still expect rank 10 at the end.
                state.dragChanged(step.x(), step.y());
                everDragging = everDragging || f.model->isDragging();
            }
            // A drag saves only at its end.
            QVERIFY(!QFile::exists(f.documentPath()));
            state.dragEnded();
        });
        QCOMPARE(everDragging, moves);
        // A press that never became a drag ends without writing anything.
        QCOMPARE(saved, moves);
        QVERIFY(!f.model->isDragging());
        QVERIFY(!state.dragging());
        QVERIFY(!state.dragStart());
        QCOMPARE(*archiveCenter(*f.model), center);
        // A real drag ranks the stack anew even though it was on top already.
        QCOMPARE(f.model->archiveZRank(), moves ? next : 10);
        // A drag uses up exactly one rank, however many steps it had.
        QCOMPARE(f.model->nextZRank(), moves ? next + 1 : next);
        if (moves) {
            const QJsonObject document = f.savedDocument();
            // The document holds the centre as a fraction of the board: 960 / 1440 is about 0.667
            // and 630 / 900 is 0.7.
            QCOMPARE(document.value(QStringLiteral("archiveCenterX")).toDouble(), center.x() / 1440);
            QCOMPARE(document.value(QStringLiteral("archiveCenterY")).toDouble(), center.y() / 900);
        }
        // It stays raised after the drag until the pointer leaves.
        QVERIFY(state.raised());
        state.hoverChanged(false);
        QVERIFY(!f.controller.archiveRaised());
    }

    // No dragEnded() comes when the view is destroyed under the pointer. The state's destructor
    // has to end the drag and give back the raise, both of which live on in the model and the
    // controller.
    void aStackGoingAwayMidDragEndsTheDrag()
    {
        Fixture f;
        // On the heap, so that it can be destroyed while the fixture is still there to be
        // examined.
        auto state = std::make_unique<ArchiveTileViewState>();
        state->setModel(f.model.get());
        state->setPreference(f.controller.archiveRaisedPreference());
        state->dragChanged(0, 0);
        state->dragChanged(50, 0);
        QVERIFY(f.model->isDragging());
        QVERIFY(f.controller.archiveRaised());
        state.reset();
        // Board size changes move tiles again, and the raise went with the stack.
        QVERIFY(!f.model->isDragging());
        QVERIFY(!f.controller.archiveRaised());
        // The stack stays where the last step put it, at 1000 + 50, and does not jump back.
        QCOMPARE(*archiveCenter(*f.model), QPointF(1050, 600));
    }

    // With no centre there is nothing to move from. An offset of 40 is well past the drag
    // threshold, yet no drag may start, and the end must not make up a centre. No preference is
    // set either, so the state has to work without one.
    void aDragWithoutArchiveCentreDoesNothing()
    {
        Fixture f;
        f.model->setArchiveCenter(std::nullopt, std::nullopt);
        ArchiveTileViewState state;
        state.setModel(f.model.get());
        state.dragChanged(0, 0);
        state.dragChanged(40, 40);
        QVERIFY(!f.model->isDragging());
        state.dragEnded();
        QVERIFY(!archiveCenter(*f.model));
    }

    // The flag is given once for the press and once for the click, because it can be cleared
    // between the two.
    void rowButtons_data()
    {
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("pendingAtPress");
        QTest::addColumn<bool>("pendingAtClick");
        QTest::addColumn<bool>("acts");
        for (const bool close : {false, true}) {
            const char *button = close ? "close: " : "restore: ";
            QTest::addRow("%sclick", button) << close << false << false << true;
            // By the time of the click the flag is down again, so the list must have remembered it
            // from rowPressed(). Reading it only at the click would let this one act.
            QTest::addRow("%sthe press that activated the app", button) << close << true << false << false;
            QTest::addRow("%swhile activating", button) << close << true << true << false;
        }
    }
    void rowButtons()
    {
        QFETCH(bool, close);
        QFETCH(bool, pendingAtPress);
        QFETCH(bool, pendingAtClick);
        QFETCH(bool, acts);
        Fixture f(0);
        const Tile archived = imageTile(test::filledPng(QSize(40, 30), Qt::red), 1);
        // The image needs a file on disk so that the test can tell a closed tile, whose file goes,
        // from a restored one, whose file stays.
        QVERIFY(writeBlob(*f.model, archived.content.asImage()->data, archived.id, QStringLiteral("png")));
        f.model->setArchive({archived});
        f.model->setShowsApps(true);
        ArchiveList &list = *f.controller.archiveList();
        QCOMPARE(list.count(), 1);
        // Lower case without braces, whereas IdRole hands out upper case; the list accepts this
        // form too.
        const QString id = archived.id.toString(QUuid::WithoutBraces);

        // The order matters: the flag is set before rowPressed() reads it, and changed before the
        // button's action.
        activationClickPending = pendingAtPress;
        list.rowPressed();
        activationClickPending = pendingAtClick;
        close ? list.removeTile(id) : list.restoreTile(id);

        QCOMPARE(list.count(), acts ? 0 : 1);
        // Only a restore that takes effect closes the applications box; closing an archived tile
        // leaves it open.
        QCOMPARE(f.model->showsApps(), !(acts && !close));
        QCOMPARE(f.model->tileIndex(archived.id) >= 0, acts && !close);
        QCOMPARE(QFile::exists(blobPath(f.dir.path(), archived.id, QStringLiteral("png"))), !(acts && close));
        if (acts && !close) {
            // Back at the first free slot: top left, beside the tile already there.
            const Tile &restored = f.model->tiles().first();
            QCOMPARE(restored.id, archived.id);
            // The restored tile is first in the list and yet ranked above the tile after it: list
            // order and stacking are separate.
            QVERIFY(restored.zRank > f.onBoard.zRank);
        }
    }

    // The source size is the smallest one that covers 72 x 44 with its proportions kept, so the
    // larger of the two scale factors wins. For 1920 x 1080 that is 44 / 1080, giving 78 x 44. For
    // 100 x 400 it is 72 / 100, giving 72 x 288, and for 320 x 200 it is 72 / 320, giving 72 x 45.
    void imagePreviewsReadTheHeaderOnly_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QSize>("sourceSize");
        const QByteArray png = test::filledPng(QSize(320, 200), Qt::blue);
        QTest::newRow("wide screenshot") << test::filledPng(QSize(1920, 1080), Qt::blue) << true << QSize(78, 44);
        QTest::newRow("tall image") << test::filledPng(QSize(100, 400), Qt::blue) << true << QSize(72, 288);
        QTest::newRow("a little wider than the preview") << png << true << QSize(72, 45);
        // Without a readable header there is no size to scale, so the size stays invalid and the
        // row falls back to its summary.
        QTest::newRow("not an image") << QByteArray("garbage bytes") << false << QSize();
    }
    void imagePreviewsReadTheHeaderOnly()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, preview);
        QFETCH(QSize, sourceSize);
        Fixture f(0);
        const Tile archived = imageTile(data, 1);
        f.model->setArchive({archived});
        const ArchiveList &list = *f.controller.archiveList();
        const QModelIndex row = list.index(0, 0);
        QCOMPARE(list.data(row, ArchiveList::ShowsPreviewRole).toBool(), preview);
        QCOMPARE(list.data(row, ArchiveList::PreviewSourceSizeRole).toSize(), sourceSize);
        QCOMPARE(list.data(row, ArchiveList::SummaryTextRole).toString(), qtTrId("archive.image"));
        QCOMPARE(list.data(row, TileListModel::IdRole).toString(),
                 archived.id.toString(QUuid::WithoutBraces).toUpper());
    }

    // The archive and a tile view both show a tile that moves between them: the image's source
    // stays with the thumbnail cache while either still needs it.
    void thumbnailSourcesFollowTheArchive()
    {
        Fixture f(0);
        const QByteArray png = test::filledPng(QSize(40, 30), Qt::green);
        const Tile archived = imageTile(png, 1);
        // One cache for the whole process, so the test lets go of each source it registered before
        // it ends.
        ThumbnailCache &cache = ThumbnailCache::shared();
        // The picture its board view decoded is not kept for the archive's row.
        QVERIFY(!cache.image(archived.id, png, QSize()).isNull());
        // Taking the tile into the archive drops the decoded picture but keeps the encoded bytes,
        // which readSource() returns.
        f.model->setArchive({archived});
        QVERIFY(!cache.contains(archived.id));
        QCOMPARE(cache.readSource(archived.id).value_or(QByteArray()), png);
        // The departing tile view of the same tile lets go of it after the archive took it.
        cache.registerSource(archived.id, QString(), *archived.content.asImage());
        // Archive and tile view each hold the source once. This gives back the view's hold, and
        // the archive's keeps the bytes readable until the archive is emptied.
        cache.unregisterSource(archived.id);
        QCOMPARE(cache.readSource(archived.id).value_or(QByteArray()), png);
        f.model->setArchive({});
        QVERIFY(cache.readSource(archived.id).value_or(QByteArray()).isEmpty());
        // A tile view that still shows it keeps it.
        cache.registerSource(archived.id, QString(), *archived.content.asImage());
        // The same in the other order: here the view holds the source first, and the archive comes
        // and goes without taking it away.
        f.model->setArchive({archived});
        f.model->setArchive({});
        QCOMPARE(cache.readSource(archived.id).value_or(QByteArray()), png);
        // The last holder lets go, and only now may the bytes disappear.
        cache.unregisterSource(archived.id);
        QVERIFY(cache.readSource(archived.id).value_or(QByteArray()).isEmpty());
    }

    void theStackIsAsWideAsItsRectangle_data()
    {
        QTest::addColumn<QString>("preset");
        for (const TileSize size : allTileSizes)
            QTest::newRow(qPrintable(tileSizeRawValue(size))) << tileSizeRawValue(size);
    }
    void theStackIsAsWideAsItsRectangle()
    {
        QFETCH(QString, preset);
        Fixture f;
        StackView view(f.controller);
        QVERIFY(view.item);
        // Changed after the view was created, so its size has to follow the preference and not
        // just start out right.
        f.preferences.setTileSizeName(preset);
        const std::optional<QRectF> rect = archiveRect(*f.model);
        QVERIFY(rect);
        QCOMPARE(view.item->width(), rect->width());
        QCOMPARE(view.item->height(), rect->height());
    }

    void rowsShowPreviewsOrTheirSummary()
    {
        Fixture f(0);
        const QByteArray png = test::filledPng(QSize(320, 200), Qt::blue);
        // A header that reads, and nothing after it.
        const QByteArray broken = png.left(40);
        f.model->setArchive({imageTile(png, 1), imageTile(broken, 2), textTile(QStringLiteral("some\ntext"), 3)});
        StackView view(f.controller);
        QVERIFY(view.item);
        view.item->setSize(QSizeF(204, 360));
        // Rows are created from the model without a window, so the count is waited for before any
        // row is indexed.
        QTRY_COMPARE(view.rows().size(), 3);
        const auto shown = [&](int row) { return view.rows().at(row)->property("previewShown").toBool(); };
        const auto summary = [&](int row) {
            return itemsNamed(view.rows().at(row), QStringLiteral("archiveSummary")).first();
        };
        QTRY_VERIFY(shown(0));
        // The header promises a preview, and only the failed load takes it back. That may happen
        // after the row was created, hence the wait.
        QTRY_VERIFY(!shown(1));
        QVERIFY(summary(1)->isVisible());
        QCOMPARE(summary(1)->property("text").toString(), qtTrId("archive.image"));
        QVERIFY(!shown(2));
        QCOMPARE(summary(2)->property("text").toString(), QStringLiteral("some text"));
        QCOMPARE(summary(2)->property("lineCount").toInt(), 1);
        // A preview row is the preview's height plus 7 above and below.
        QCOMPARE(view.rows().at(0)->height(), 44.0 + 14);
    }

    void aRestoredRowLeavesWithItsTransition()
    {
        Fixture f;
        StackView view(f.controller);
        QVERIFY(view.item);
        view.item->setSize(QSizeF(204, 360));
        QTRY_COMPARE(view.rows().size(), 3);
        // The middle one of three, so that a row on either side stays behind for the checks at the
        // end.
        const QString id = f.model->archive().at(1).id.toString(QUuid::WithoutBraces);
        f.controller.archiveList()->restoreTile(id);
        QCOMPARE(f.model->archiveCount(), 2);
        // The row fades and shrinks towards its top for a moment, then goes.
        QCOMPARE(view.rows().size(), 3);
        const auto leaving = [&] {
            const QList<QQuickItem *> rows = view.rows();
            return std::any_of(rows.begin(), rows.end(),
                               [](QQuickItem *row) { return row->opacity() < 1 && row->scale() < 1; });
        };
        // The transition has to be caught while it runs, so this wait comes before the one for the
        // row to be gone.
        QTRY_VERIFY(leaving());
        QTRY_COMPARE(view.rows().size(), 2);
        for (QQuickItem *row : view.rows()) {
            // The rows that stay must come out of the transition at full opacity.
            QCOMPARE(row->opacity(), 1.0);
            QCOMPARE(row->transformOrigin(), QQuickItem::Top);
        }
    }
};

QTEST_MAIN(TestArchiveStack)
#include "test_archive_stack.moc"
