// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "platform/ProcessState.h"
#include "tile/MagnifiedTilePreference.h"
#include "tile/ThumbnailCache.h"
#include "tile/TileStyle.h"
#include "tile/TileViewState.h"

#include "support/FakeBoard.h"
#include "support/Images.h"

#include <QSignalSpy>
#include <QTest>

using namespace tesserine;

namespace {

// Each call draws a fresh random id, so two tiles made in one test can be told apart by id even
// when their contents are equal.
Tile makeTile(TileContent content)
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.content = std::move(content);
    tile.zRank = 1;
    tile.sourceAppName = QStringLiteral("Editor");
    return tile;
}

QByteArray pngOf(QSize size)
{
    return test::filledPng(size, Qt::darkCyan);
}

// Declaration order matters here. The FakeServices base is built first because the model's
// initialiser calls environment(), and the state comes last, so it is destroyed before the model
// it was pointed at.
struct Fixture : test::FakeServices {
    BoardModel model{environment()};
    Tile tile = makeTile(TileContent::plain(QStringLiteral("copied text")));
    TileViewState state;

    Fixture()
    {
        model.setTiles({tile});
        state.setModel(&model);
        state.setTileId(tile.id);
    }
};

} // namespace

class TestTileViewState : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row. Both the activation flag and
    // the shared thumbnail cache outlive a single Fixture, so without the reset one test's
    // leftovers would reach the next.
    void init()
    {
        activationClickPending = false;
        ThumbnailCache::shared().clear();
    }

    // Time moves only through the fake scheduler, so each deadline is bracketed by a check just
    // before and just after it. The pulse must end between 0.49 s and 0.51 s after the click, the
    // burst between 1.54 s and 1.56 s.
    void aClickCopiesPulsesAndShowsABurst()
    {
        Fixture f;
        f.state.copyOnClick();
        // value_or turns a missing pasteboard type into an empty string, so a failed copy shows up
        // as a failed comparison and not as a read of an empty optional.
        QCOMPARE(f.pasteboard.stringForType(QStringLiteral("public.utf8-plain-text")).value_or(QString()),
                 QStringLiteral("copied text"));
        QVERIFY(f.state.magnified());
        QCOMPARE(f.state.magnifyAnimation(), TileViewState::MagnifyAnimation::Spring);
        QVERIFY(f.state.burst());
        f.scheduler.advance(0.49);
        QVERIFY(f.state.magnified());
        f.scheduler.advance(0.02);
        QVERIFY(!f.state.magnified());
        QCOMPARE(f.state.magnifyAnimation(), TileViewState::MagnifyAnimation::EaseOut);
        QCOMPARE(f.state.magnifyDuration(), 0.25);
        // The advances add up from the click: 0.49 + 0.02 + 1.03 = 1.54 s, where the burst must
        // still be present.
        f.scheduler.advance(1.03);
        QVERIFY(f.state.burst());
        f.scheduler.advance(0.02);
        QVERIFY(!f.state.burst());
    }

    // The first pulse's end is stale after a second copy; the first burst removal is not.
    void twoClicksApart()
    {
        Fixture f;
        f.state.copyOnClick();
        // The burst is copied out here, because the second click replaces what the state holds and
        // the two are compared afterwards.
        const auto first = *f.state.burst();
        f.scheduler.advance(0.3);
        f.state.copyOnClick();
        const auto second = *f.state.burst();
        QVERIFY(!(first == second));
        // The first pulse was due to end at about 0.5 s. Still being magnified at 0.55 s shows
        // that its timer no longer counts; the second click at 0.3 s moves the end to about 0.8 s.
        f.scheduler.advance(0.25); // 0.55 s after the first click
        QVERIFY(f.state.magnified());
        f.scheduler.advance(0.24); // 0.79
        QVERIFY(f.state.magnified());
        f.scheduler.advance(0.02); // 0.81
        QVERIFY(!f.state.magnified());
        f.scheduler.advance(0.73); // 1.54
        // This fails both when the burst is gone and when it is some other burst, so it checks
        // presence and identity together.
        QVERIFY(f.state.burst() == second);
        f.scheduler.advance(0.02); // 1.56: the first click's timer removes the second burst
        QVERIFY(!f.state.burst());
    }

    void hideAfterCopyFollowsThePreference_data()
    {
        QTest::addColumn<bool>("hides");
        QTest::newRow("hides") << true;
        QTest::newRow("stays") << false;
    }
    void hideAfterCopyFollowsThePreference()
    {
        QFETCH(bool, hides);
        Fixture f;
        f.preferences.setHidesAfterCopy(hides);
        // The spy counts only what is emitted after it is attached, so it has to exist before the
        // click. The scheduler is not advanced afterwards: the request must come from within
        // copyOnClick itself.
        QSignalSpy spy(&f.state, &TileViewState::hideAfterCopyRequested);
        f.state.copyOnClick();
        QCOMPARE(spy.count(), hides ? 1 : 0);
    }

    void copyEndsARunningEdit()
    {
        Fixture f;
        f.model.setEditingTileID(f.tile.id);
        f.state.copyOnClick();
        QVERIFY(!f.model.editingTileID());
    }

    // The decision to ignore a click is taken at the press. The flag is already false when the
    // click arrives, and still nothing may be copied, so a check made only in pointerClicked would
    // fail here.
    void theActivationClickDoesNothing()
    {
        Fixture f;
        f.model.setTiles({f.tile, makeTile(TileContent::plain(QStringLiteral("other")))});
        const qint64 changeCount = f.pasteboard.changeCount();
        activationClickPending = true;
        f.state.pointerPressed();
        activationClickPending = false; // reset one turn after activation, before the release
        f.state.pointerClicked();
        QVERIFY(!f.state.burst());
        QCOMPARE(f.pasteboard.changeCount(), changeCount);
        // A new press with the flag down must work normally, which shows that the ignored press
        // does not linger into the next one.
        f.state.pointerPressed();
        f.state.pointerClicked();
        QVERIFY(f.state.burst());
    }

    // An exit counts only after a gate lying between 0.17 s and 0.19 s. Entering again within it
    // has to cancel the waiting exit, or the tile would lose its hover while the pointer moves
    // between its parts.
    void hoverExitIsDelayedAndCancelledByReentry()
    {
        Fixture f;
        f.state.hoverChanged(true);
        QVERIFY(f.state.hovering());
        // Card to control bar: an exit followed by an enter within the gate.
        f.state.hoverChanged(false);
        f.scheduler.advance(0.1);
        f.state.hoverChanged(true);
        // This runs well past the moment the cancelled exit was due, so a timer that was left
        // active would end the hover here.
        f.scheduler.advance(0.5);
        QVERIFY(f.state.hovering());
        f.state.hoverChanged(false);
        f.scheduler.advance(0.17);
        QVERIFY(f.state.hovering());
        f.scheduler.advance(0.02);
        QVERIFY(!f.state.hovering());
    }

    // At 0.19 s the pulse's own end at about 0.5 s is still far off, so only the confirmed exit
    // can have stopped it. The duration tells the two apart as well: 0.18 for an exit, 0.25 when
    // the pulse runs out.
    void confirmedExitEndsThePulse()
    {
        Fixture f;
        f.state.hoverChanged(true);
        f.state.copyOnClick();
        f.state.hoverChanged(false);
        f.scheduler.advance(0.19);
        QVERIFY(!f.state.magnified());
        QCOMPARE(f.state.magnifyDuration(), 0.18);
    }

    // The scheduler is never advanced, so the exit must take effect inside hoverChanged, without
    // the gate used outside a drag.
    void hoverAppliesAtOnceDuringADrag()
    {
        Fixture f;
        f.state.hoverChanged(true);
        f.state.pointerDragBegan();
        f.state.pointerDragChanged(10, 0);
        f.state.hoverChanged(false);
        QVERIFY(!f.state.hovering());
    }

    void editingEndsThePulseWithoutAnimation()
    {
        Fixture f;
        f.state.copyOnClick();
        // The edit starts in the model, not in the state. The checks follow directly, so the state
        // has to react to the model's change at once.
        f.model.setEditingTileID(f.tile.id);
        QVERIFY(!f.state.magnified());
        QCOMPARE(f.state.magnifyAnimation(), TileViewState::MagnifyAnimation::Instant);
    }

    // Closing marks the tile at once but removes it between 0.33 s and 0.35 s later. The second
    // call must not queue a second removal, hence exactly one pending step.
    void closePressedTwiceRemovesOnce()
    {
        Fixture f;
        const Tile other = makeTile(TileContent::plain(QStringLiteral("stays")));
        f.model.setTiles({f.tile, other});
        // Attached after setTiles, so that filling the board is not counted and the final count of
        // 1 stands for the removal alone.
        QSignalSpy removals(&f.model, &BoardModel::tilesChanged);
        f.state.closeTile();
        f.state.closeTile();
        QVERIFY(f.state.closing());
        QCOMPARE(f.scheduler.pendingCount(), 1);
        f.scheduler.advance(0.33);
        QCOMPARE(f.model.tileCount(), 2);
        f.scheduler.advance(0.02);
        QCOMPARE(f.model.tileCount(), 1);
        QCOMPARE(f.model.tiles().first().id, other.id);
        QCOMPARE(removals.count(), 1);
    }

    // A view that went away before its delayed steps run leaves nothing behind.
    void delayedStepsOutliveTheView()
    {
        Fixture f;
        // Held by pointer so that it can be destroyed while its steps are still queued in the
        // scheduler, which lives on in the fixture.
        auto state = std::make_unique<TileViewState>();
        state->setModel(&f.model);
        state->setTileId(f.tile.id);
        state->copyOnClick();
        state->hoverChanged(false);
        state->closeTile();
        state.reset();
        // Two seconds cover every delay the three calls start, the longest being the burst's at
        // about 1.55 s. A step that touched the destroyed state would do so here.
        f.scheduler.advance(2);
        // The removal must still happen: once closing has begun, the tile leaves the board whether
        // or not its view survives.
        QCOMPARE(f.model.tileCount(), 0);
    }

    void displayedSize_data()
    {
        QTest::addColumn<std::optional<double>>("width");
        QTest::addColumn<std::optional<double>>("height");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("unsized") << std::optional<double>() << std::optional<double>() << QSizeF(204, 141);
        // Each side is limited on its own: a width of 1000 comes down to 640 while a height of 10
        // goes up to 56.
        QTest::newRow("clamped") << std::optional<double>(1000) << std::optional<double>(10) << QSizeF(640, 56);
        QTest::newRow("stored") << std::optional<double>(300) << std::optional<double>(200) << QSizeF(300, 200);
    }
    void displayedSize()
    {
        QFETCH(std::optional<double>, width);
        QFETCH(std::optional<double>, height);
        QFETCH(QSizeF, expected);
        Fixture f;
        // The copy keeps the id, so the state, which looks at that id, picks up the new size once
        // the model holds the copy.
        Tile sized = f.tile;
        sized.width = width;
        sized.height = height;
        f.model.setTiles({sized});
        QCOMPARE(f.state.displayedSize(), expected);
    }

    void contentByKind_data()
    {
        // An index into the contents list in contentByKind, so the rows and that list must be kept
        // in the same order.
        QTest::addColumn<int>("content");
        QTest::addColumn<TileContent::Kind>("kind");
        QTest::newRow("plain") << 0 << TileContent::Kind::Plain;
        QTest::newRow("rtf") << 1 << TileContent::Kind::Rich;
        QTest::newRow("image") << 2 << TileContent::Kind::Image;
        QTest::newRow("files") << 3 << TileContent::Kind::Files;
    }
    void contentByKind()
    {
        QFETCH(int, content);
        QFETCH(TileContent::Kind, kind);
        const QList<TileContent> contents = {
            TileContent::plain(QStringLiteral("x")),
            TileContent::rich(QByteArrayLiteral("{\\rtf1 Hi}"), QStringLiteral("Hi"), RichFormat::Rtf),
            TileContent::image(pngOf(QSize(4, 4))),
            TileContent::files({QStringLiteral("/tmp/a.txt")}, {}),
        };
        Fixture f;
        Tile tile = f.tile;
        tile.content = contents.at(content);
        f.model.setTiles({tile});
        QVERIFY(f.state.hasTile());
        QCOMPARE(f.state.kind(), kind);
        if (kind == TileContent::Kind::Rich)
            QCOMPARE(f.state.richFormat(), RichFormat::Rtf);
        // Checked in both directions: an image tile must offer a source, and the other kinds must
        // leave it empty.
        QCOMPARE(f.state.imageSource().isEmpty(), kind != TileContent::Kind::Image);
    }

    void fileSummary_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QStringList() << QString();
        QTest::newRow("one") << QStringList{QStringLiteral("/home/u/report.pdf")} << QStringLiteral("report.pdf");
        // The path ends in a slash, so taking the text after the last slash would give an empty
        // name.
        QTest::newRow("folder") << QStringList{QStringLiteral("/home/u/Photos/")} << QStringLiteral("Photos");
        QTest::newRow("three") << QStringList{QStringLiteral("/a/1"), QStringLiteral("/a/2"), QStringLiteral("/b/3")}
                               << QStringLiteral("1\n2\n3");
        // Beyond the three names that are listed comes one more line, which is given the total of
        // 5 and not the 2 names left out.
        QTest::newRow("five") << QStringList{QStringLiteral("/a/1"), QStringLiteral("/a/2"), QStringLiteral("/a/3"),
                                             QStringLiteral("/a/4"), QStringLiteral("/a/5")}
                              << QStringLiteral("1\n2\n3\n") + qtTrId("tile.filesCount", 5);
    }
    void fileSummary()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, expected);
        // The qualification is needed: inside the class, the plain name finds this test method and
        // not the function under test.
        QCOMPARE(tesserine::fileSummary(paths), expected);
    }

    void burstShadowFollowsInkBrightness_data()
    {
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QColor>("shadow");
        QTest::newRow("light ink") << QColor(Qt::white) << QColor::fromRgbF(0, 0, 0, 0.45f);
        QTest::newRow("dark ink") << QColor(20, 20, 20) << QColor::fromRgbF(1, 1, 1, 0.70f);
        // An invalid colour must get the same light shadow as dark ink.
        QTest::newRow("no ink") << QColor() << QColor::fromRgbF(1, 1, 1, 0.70f);
    }
    void burstShadowFollowsInkBrightness()
    {
        QFETCH(QColor, ink);
        QFETCH(QColor, shadow);
        QCOMPARE(copyBurstShadowColor(ink), shadow);
    }

    // The last value that is present wins, and an empty one after it does not clear it: {a, b,
    // none} gives b.
    void magnifiedPreferenceTakesTheLastPresentValue()
    {
        const QUuid a = QUuid::createUuid();
        const QUuid b = QUuid::createUuid();
        QCOMPARE(MagnifiedTilePreference::combine({}), std::nullopt);
        QCOMPARE(MagnifiedTilePreference::combine({a, std::nullopt}), std::optional<QUuid>(a));
        QCOMPARE(MagnifiedTilePreference::combine({a, b, std::nullopt}), std::optional<QUuid>(b));

        MagnifiedTilePreference preference;
        preference.setViewOrder({a, b});
        preference.publish(b, true);
        // Published last, yet b stays the value, because the view order {a, b} decides and not the
        // order of publishing.
        preference.publish(a, true);
        QCOMPARE(preference.value(), std::optional<QUuid>(b));
        preference.publish(b, false);
        QCOMPARE(preference.value(), std::optional<QUuid>(a));
        // Only a was still published, and it is no longer among the views, so nothing remains to
        // report.
        preference.setViewOrder({b});
        QCOMPARE(preference.value(), std::nullopt);
    }

    void thumbnailsDecodeToTheBoundAndOnMiss()
    {
        ThumbnailCache cache;
        const QUuid id = QUuid::createUuid();
        const QByteArray png = pngOf(QSize(1920, 1080));
        const QImage small = cache.image(id, png, QSize(200, 200));
        // The picture is fitted into the bound with its proportions kept: 1080 × 200 / 1920 =
        // 112.5, which comes out as 112.
        QCOMPARE(small.size(), QSize(200, 112));
        QCOMPARE(cache.decodeCount(), 1);
        // A smaller request gets the held picture as it is, so the result may be larger than the
        // bound asked for.
        QCOMPARE(cache.image(id, png, QSize(100, 100)).size(), QSize(200, 112));
        QCOMPARE(cache.decodeCount(), 1);
        // A larger card needs more pixels than held.
        QCOMPARE(cache.image(id, png, QSize(400, 400)).size(), QSize(400, 225));
        QCOMPARE(cache.decodeCount(), 2);
        QVERIFY(cache.image(QUuid::createUuid(), QByteArrayLiteral("garbage"), QSize(10, 10)).isNull());
        // Only the 400 × 225 picture counts, at four bytes a pixel. It has replaced the smaller
        // one of the same id, and the undecodable data added nothing.
        QCOMPARE(cache.usedBytes(), qint64(400 * 225 * 4));
    }

    void thumbnailsStayWithinTheBudget()
    {
        // Room for exactly three pictures of 100 × 100 at 40,000 bytes each. The five requested
        // below would need 200,000 bytes, so at least two must go, the first one among them.
        ThumbnailCache cache(3 * 100 * 100 * 4);
        const QByteArray png = pngOf(QSize(100, 100));
        QList<QUuid> ids;
        for (int i = 0; i < 5; ++i) {
            ids.append(QUuid::createUuid());
            // The empty size sets no bound, so each picture is held at its full 100 × 100.
            QVERIFY(!cache.image(ids.last(), png, QSize()).isNull());
        }
        QVERIFY(cache.usedBytes() <= cache.budgetBytes());
        QVERIFY(!cache.contains(ids.first()));
        QVERIFY(cache.contains(ids.last()));
        // Evicted: decoded again on the next request.
        const int decodes = cache.decodeCount();
        QVERIFY(!cache.image(ids.first(), png, QSize()).isNull());
        QCOMPARE(cache.decodeCount(), decodes + 1);
    }
};

QTEST_MAIN(TestTileViewState)
#include "test_tile_view_state.moc"
