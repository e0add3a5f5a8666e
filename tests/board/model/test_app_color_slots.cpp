// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/AppColorSlots.h"
#include "board/model/BoardModel.h"
#include "support/FakeBoard.h"
#include "support/Images.h"

#include "board/model/AppColorMemory.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tesserine;

using SlotWeights = QMap<int, double>;
using SlotsByKey = QMap<QString, qint64>;

namespace {

// Tests how an application gets its palette slot from the colours of its icon and keeps it across
// restarts. The analysis tests feed drawn icons to analyzeIconColors; the choice tests go through
// registerApp, which stores a slot in the model and adds the key to the colour order. The restart
// tests call rebuildAppColorSlots on a new model that shares the board folder, where the colour
// memory is kept. Board ties a model to fake services, and the order of its calls matters: a slot
// counts as held by another application only while that application has tiles.
constexpr int azure = 0;
// These are indexes into palette(). Some JSON cases below spell the numbers out, for instance
// coral as 5, so a change in the palette's order has to be carried over to both places.
constexpr int blue = 1;
constexpr int coral = 5;
constexpr int green = 10;
constexpr int white = 12;
constexpr int nearBlack = 13;

QColor fillOf(int slot)
{
    return palette()[slot].fill;
}

// Fully transparent, so that what a test paints on it is the icon's whole opaque shape.
QImage blank(int size = 64)
{
    return test::filledImage(QSize(size, size), Qt::transparent);
}

// The colour's alpha matters too: the half-opaque cases pass colours with alpha 128 and 127
// through here.
QImage solid(const QColor &color, int size = 64)
{
    return test::filledImage(QSize(size, size), color);
}

// A plate in the green swatch's exact fill with a small white glyph in the middle.
QImage greenPlateWithGlyph()
{
    QImage image = solid(fillOf(green));
    // The square covers pixels 22 to 41 in both directions, 400 of 4096. The painter is a
    // temporary that ends with this statement, so the image is finished and free to be returned.
    QPainter(&image).fillRect(22, 22, 20, 20, Qt::white);
    return image;
}

// White on the left, blue on the right, split so that neither colour holds 60 % of the ring
// (white 47 of 84 samples) while white has the larger share of pixels.
QImage whiteAndBlueStripes()
{
    QImage image = solid(fillOf(blue));
    QPainter(&image).fillRect(0, 0, 36, 64, Qt::white);
    return image;
}

// The bundle identifier is what ties a tile to an application key, and so what makes that
// application count as having tiles. Each call makes a new id, so two tiles from one application
// stay distinct.
Tile tileFrom(const QString &bundleIdentifier)
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.sourceBundleIdentifier = bundleIdentifier;
    tile.content = TileContent::plain(bundleIdentifier);
    return tile;
}

// The services are a base class and the model a member, so the services exist before environment()
// is called and outlive the model on destruction.
struct Board : test::FakeServices {
    BoardModel model{environment()};

    void install(const QString &id, const QImage &icon)
    {
        workspace.install(id, ApplicationInfo{{}, id, id, id}, icon);
    }
    // Adds to the tiles already there, because setTiles replaces the whole list. Tests can call it
    // repeatedly without taking tiles from applications added earlier.
    void addTiles(const QStringList &ids)
    {
        QList<Tile> tiles = model.tiles();
        for (const QString &id : ids)
            tiles.append(tileFrom(id));
        model.setTiles(tiles);
    }
    // The same board folder and services after a restart: a new model with the saved tiles and
    // colour order.
    std::unique_ptr<BoardModel> restarted()
    {
        // The slots are not copied. A restarted model therefore shows what rebuildAppColorSlots
        // works out from the tiles, the colour order, the icons and the memory in the board
        // folder.
        auto next = std::make_unique<BoardModel>(environment());
        next->setTiles(model.tiles());
        next->setArchive(model.archive());
        next->setColorOrder(model.colorOrder());
        return next;
    }
    // Writes a slot straight into the model without going through registerApp, so no icon is
    // looked at and the key does not enter the colour order.
    void setSlot(const QString &key, qint64 slot)
    {
        auto slotsByKey = model.appColorSlots();
        slotsByKey.insert(key, slot);
        model.setAppColorSlots(slotsByKey);
    }
};

} // namespace

// Slots are tested in layers: what an icon's pixels say, which slot that leads to when others are
// taken, and which slot survives a restart. A failure in an early layer usually explains failures
// in the later ones.
class TestAppColorSlots : public QObject {
    Q_OBJECT

private slots:
    void analysis_data()
    {
        QTest::addColumn<QImage>("icon");
        QTest::addColumn<int>("best");
        QTest::addColumn<bool>("noDominant");
        // slot -> expected share of the opaque pixels; unlisted slots are 0
        QTest::addColumn<SlotWeights>("weights");

        // The weights count pixels over the whole opaque area, while the dominant colour is judged
        // on a ring that misses the glyph in the middle. Green therefore wins outright, yet white
        // still has its share of 400 / 4096.
        QTest::newRow("green plate, white glyph")
            << greenPlateWithGlyph() << green << false << SlotWeights{{green, 3696 / 4096.0}, {white, 400 / 4096.0}};
        // White covers 36 of 64 columns, 0.5625, and blue the other 28. With no dominant colour,
        // best is 0, which by itself would read as azure, so noDominant has to be checked with it.
        QTest::newRow("white and blue, no dominant ring")
            << whiteAndBlueStripes() << 0 << true << SlotWeights{{white, 0.5625}, {blue, 0.4375}};

        QImage outlined = solid(fillOf(nearBlack));
        // Leaves a dark frame two pixels wide: 4096 - 3600 = 496 pixels. They count in the weights
        // but do not decide the dominant colour.
        QPainter(&outlined).fillRect(2, 2, 60, 60, fillOf(green));
        QTest::newRow("dark outline lies outside the ring")
            << outlined << green << false << SlotWeights{{green, 3600 / 4096.0}, {nearBlack, 496 / 4096.0}};

        QImage inset = blank();
        // The opaque part is 40 x 40 and starts 12 pixels in. A ring laid along the bitmap's edge
        // would meet nothing but transparent pixels, and shares taken of all 4096 pixels would
        // give 0.39 instead of 1.
        QPainter(&inset).fillRect(12, 12, 40, 40, fillOf(coral));
        QTest::newRow("ring follows the opaque shape, not the bitmap")
            << inset << coral << false << SlotWeights{{coral, 1.0}};

        QTest::newRow("small icon is drawn up to 64 x 64")
            << solid(fillOf(coral), 16) << coral << false << SlotWeights{{coral, 1.0}};
        QTest::newRow("near colour goes to the nearest swatch")
            << solid(QColor(80, 200, 80)) << green << false << SlotWeights{{green, 1.0}};
        // Greys are not matched to a coloured swatch. This one goes to nearBlack, and the lighter
        // one in the next row goes to white in spite of its slight tint.
        QTest::newRow("mid grey is dark")
            << solid(QColor(128, 128, 128)) << nearBlack << false << SlotWeights{{nearBlack, 1.0}};
        QTest::newRow("tinted light grey is white")
            << solid(QColor(200, 180, 190)) << white << false << SlotWeights{{white, 1.0}};

        // Pixels count from alpha 128 of 255 upwards. At 127 the next row has no opaque pixels
        // left and gives the same result as a transparent or null image.
        QTest::newRow("just over half opaque counts")
            << solid(QColor(74, 210, 74, 128)) << green << false << SlotWeights{{green, 1.0}};
        QTest::newRow("just under half opaque does not")
            << solid(QColor(74, 210, 74, 127)) << 0 << true << SlotWeights{};
        QTest::newRow("fully transparent") << blank() << 0 << true << SlotWeights{};
        QTest::newRow("null image") << QImage() << 0 << true << SlotWeights{};
    }

    void analysis()
    {
        QFETCH(QImage, icon);
        QFETCH(int, best);
        QFETCH(bool, noDominant);
        QFETCH(SlotWeights, weights);

        const IconColorAnalysis result = analyzeIconColors(icon);
        QCOMPARE(result.best, best);
        QCOMPARE(result.noDominant, noDominant);
        // An icon without opaque pixels must give an empty list and not a list of zeros, so it is
        // checked apart from the comparison by slot.
        if (weights.isEmpty()) {
            QVERIFY(result.weights.isEmpty());
            return;
        }
        QCOMPARE(result.weights.size(), paletteSize);
        // Unlisted slots are compared with 0. The fuzzy comparison of doubles is relative, so a
        // tiny stray share there fails as well.
        for (int slot = 0; slot < paletteSize; ++slot)
            QCOMPARE(result.weights[slot], weights.value(slot, 0.0));
    }

    // Which slot a new application gets, against what other applications with tiles hold.
    void choice_data()
    {
        QTest::addColumn<QImage>("icon");
        QTest::addColumn<SlotsByKey>("otherSlots"); // other applications' slots
        QTest::addColumn<QStringList>("withTiles"); // which of them have tiles
        QTest::addColumn<qint64>("expected");

        const QString other = QStringLiteral("org.example.Other");
        QTest::newRow("green plate") << greenPlateWithGlyph() << SlotsByKey{} << QStringList{} << qint64(green);
        // White, with about 10 % of the pixels, is the only other colour in the icon and becomes
        // the next candidate once green is taken.
        QTest::newRow("green held by an app with tiles: next candidate")
            << greenPlateWithGlyph() << SlotsByKey{{other, green}} << QStringList{other} << qint64(white);
        QTest::newRow("green held by an app without tiles is free")
            << greenPlateWithGlyph() << SlotsByKey{{other, green}} << QStringList{} << qint64(green);
        // By share alone white would win with 0.5625 against 0.4375. The analysis finds no
        // dominant colour here, so it is the scores that decide.
        QTest::newRow("colourful bonus beats a larger white share")
            << whiteAndBlueStripes() << SlotsByKey{} << QStringList{} << qint64(blue);
        QImage halves = solid(fillOf(blue));
        // Both colours get 32 of 64 columns and so the same score. Blue, slot 1, comes before
        // coral, slot 5.
        QPainter(&halves).fillRect(0, 0, 32, 64, fillOf(coral));
        QTest::newRow("two colours split evenly: the lower slot on equal scores")
            << halves << SlotsByKey{} << QStringList{} << qint64(blue);
        QTest::newRow("no icon: first free slot")
            << QImage() << SlotsByKey{{other, azure}} << QStringList{other} << qint64(1);
        QTest::newRow("no icon on an empty board") << QImage() << SlotsByKey{} << QStringList{} << qint64(azure);
        QTest::newRow("transparent icon: first free slot")
            << blank() << SlotsByKey{{other, azure}} << QStringList{other} << qint64(1);

        // Gives each slot of the palette to an application of its own, so that no choice can be
        // free. A slot then has to be shared: the icon's first candidate or, without an icon, slot
        // 0.
        SlotsByKey everySlot;
        QStringList everyApp;
        for (int slot = 0; slot < paletteSize; ++slot) {
            const QString id = QStringLiteral("org.example.App%1").arg(slot);
            everySlot.insert(id, slot);
            everyApp << id;
        }
        QTest::newRow("all slots taken: first candidate")
            << greenPlateWithGlyph() << everySlot << everyApp << qint64(green);
        QTest::newRow("all slots taken, no icon") << QImage() << everySlot << everyApp << qint64(0);
    }

    void choice()
    {
        QFETCH(QImage, icon);
        QFETCH(SlotsByKey, otherSlots);
        QFETCH(QStringList, withTiles);
        QFETCH(qint64, expected);

        Board board;
        const QString key = QStringLiteral("org.example.New");
        board.install(key, icon);
        // Both steps are needed for a slot to count as taken: the slot itself and, for the
        // applications listed in withTiles, a tile.
        for (auto it = otherSlots.constBegin(); it != otherSlots.constEnd(); ++it)
            board.setSlot(it.key(), it.value());
        board.addTiles(withTiles);

        registerApp(board.model, key, std::nullopt);
        // The default of -1 keeps a missing entry from passing as azure, which is 0.
        QCOMPARE(board.model.appColorSlots().value(key, -1), expected);
        // Only registerApp extends the colour order. The others got their slots through setSlot
        // and do not appear in it.
        QCOMPARE(board.model.colorOrder(), QStringList{key});
    }

    void iconLookupPrefersInstalledThenRunningThenFallback()
    {
        Board board;
        const QString id = QStringLiteral("org.example.Editor");
        RunningApplication running = FakeWorkspace::app(id, QStringLiteral("Editor"));
        board.workspace.setRunning({running});
        board.workspace.setRunningIcon(id, solid(fillOf(coral)));

        // Not installed: the running application's icon passed in is the fallback.
        registerApp(board.model, id, running);
        QCOMPARE(board.model.appColorSlots().value(id), qint64(coral));

        // Installed: its icon wins over the running one.
        board.install(id, greenPlateWithGlyph());
        // The key still has coral from the registration above but no tiles, so nothing ties it to
        // that slot. The fallback passed in is coral too, so a result of green can only come from
        // the installed icon.
        QCOMPARE(chooseAppColorSlot(board.model, id, solid(fillOf(coral))), qint64(green));

        // "name:" keys are found among the running applications by their name.
        const QString byName = QStringLiteral("name:Sketch");
        RunningApplication nameless = FakeWorkspace::app(QString(), QStringLiteral("Sketch"));
        // setRunning replaces the whole list, so the first application is passed again. The
        // nameless one has an empty bundle identifier, and its icon is set under its name.
        board.workspace.setRunning({running, nameless});
        board.workspace.setRunningIcon(QStringLiteral("Sketch"), solid(fillOf(blue)));
        QCOMPARE(iconForAppKey(board.model, byName).pixelColor(0, 0), fillOf(blue));
        QCOMPARE(chooseAppColorSlot(board.model, byName), qint64(blue));

        // ...and once it quits, nothing is left but the first free slot.
        board.workspace.setRunning({running});
        QVERIFY(iconForAppKey(board.model, byName).isNull());
        // Coral is still recorded for the editor, but azure is the lowest slot and free, so it is
        // the answer without an icon.
        QCOMPARE(chooseAppColorSlot(board.model, byName), qint64(azure));
    }

    void appKeepsItsSlotOnlyWhileItHasTiles()
    {
        Board board;
        const QString id = QStringLiteral("org.example.Green");
        board.install(id, greenPlateWithGlyph());
        // Slot 3 is not what the icon would lead to. If registering chose again despite the tiles,
        // the result would be green, 10, and the test would notice.
        board.setSlot(id, 3);

        board.addTiles({id});
        registerApp(board.model, id, std::nullopt);
        QCOMPARE(board.model.appColorSlots().value(id), qint64(3));

        board.model.setTiles({});
        // With its tiles gone the application no longer has a claim to slot 3, and registering it
        // again chooses from the icon.
        registerApp(board.model, id, std::nullopt);
        QCOMPARE(board.model.appColorSlots().value(id), qint64(green));

        // The colour order records each key once, in first-seen order.
        registerApp(board.model, QStringLiteral("org.example.Second"), std::nullopt);
        registerApp(board.model, id, std::nullopt);
        QCOMPARE(board.model.colorOrder(), (QStringList{id, QStringLiteral("org.example.Second")}));
    }

    void identicalIconsGetDifferentSlots()
    {
        Board board;
        const QString a = QStringLiteral("org.example.A");
        const QString b = QStringLiteral("org.example.B");
        board.install(a, greenPlateWithGlyph());
        board.install(b, greenPlateWithGlyph());

        registerApp(board.model, a, std::nullopt);
        // Has to come before B is registered. Without a tile A would not hold green, and B would
        // get green as well.
        board.addTiles({a});
        registerApp(board.model, b, std::nullopt);
        QCOMPARE(board.model.appColorSlots().value(a), qint64(green));
        QCOMPARE(board.model.appColorSlots().value(b), qint64(white));
    }

    void rebuildGivesEarlierKeysFirstChoice_data()
    {
        QTest::addColumn<bool>("aFirst");
        QTest::newRow("A then B") << true;
        QTest::newRow("B then A") << false;
    }

    void rebuildGivesEarlierKeysFirstChoice()
    {
        QFETCH(bool, aFirst);
        Board board;
        const QString a = QStringLiteral("org.example.A");
        const QString b = QStringLiteral("org.example.B");
        board.install(a, greenPlateWithGlyph());
        board.install(b, greenPlateWithGlyph());
        board.addTiles({a, b});
        board.model.setColorOrder(aFirst ? QStringList{a, b} : QStringList{b, a});
        // This key has no tiles and is not in the colour order. The rebuild must drop it, hence
        // the size of 2 below.
        board.setSlot(QStringLiteral("org.example.Stale"), 4);

        // Nothing was registered before, so no slot is remembered and the colour order decides:
        // its first key takes green, and the second moves on to white, the icon's other colour.
        rebuildAppColorSlots(board.model);
        const auto &slotsByKey = board.model.appColorSlots();
        QCOMPARE(slotsByKey.size(), 2);
        QCOMPARE(slotsByKey.value(aFirst ? a : b), qint64(green));
        QCOMPARE(slotsByKey.value(aFirst ? b : a), qint64(white));
    }

    // Where the icon comes from at capture and whether it is there after a restart.
    void slotAfterARestart_data()
    {
        // The icon comes from an installed application ("entry") or from a running one ("window").
        // With "none" at launch there is no icon at all, and the slot can come only from the
        // memory.
        QTest::addColumn<QString>("atCapture"); // "entry" or "window"
        QTest::addColumn<QImage>("icon");
        QTest::addColumn<QString>("atLaunch"); // "entry", "window", "none"
        QTest::addColumn<QImage>("launchIcon");
        QTest::addColumn<qint64>("expected");

        const QImage coralIcon = solid(fillOf(coral));
        QTest::newRow("entry icon both times") << "entry" << coralIcon << "entry" << coralIcon << qint64(coral);
        QTest::newRow("window icon, the application running again")
            << "window" << coralIcon << "window" << coralIcon << qint64(coral);
        // Known only while it ran: without a memory the rebuild would fall back to azure.
        QTest::newRow("window icon, the application not running")
            << "window" << coralIcon << "none" << QImage() << qint64(coral);
        QTest::newRow("entry icon no longer found") << "entry" << coralIcon << "none" << QImage() << qint64(coral);
        QTest::newRow("entry icon found, window icon before")
            << "window" << coralIcon << "entry" << coralIcon << qint64(coral);
        // The remembered slot must not win over an icon whose colours have changed: the green
        // plate gives green although coral was stored.
        QTest::newRow("a new icon chooses afresh")
            << "entry" << coralIcon << "entry" << greenPlateWithGlyph() << qint64(green);
    }

    void slotAfterARestart()
    {
        QFETCH(QString, atCapture);
        QFETCH(QImage, icon);
        QFETCH(QString, atLaunch);
        QFETCH(QImage, launchIcon);
        QFETCH(qint64, expected);

        Board board;
        const QString id = QStringLiteral("org.example.Viewer");
        const RunningApplication app = FakeWorkspace::app(id, QStringLiteral("Viewer"));
        // Another application with tiles holds azure, the first free slot.
        const QString other = QStringLiteral("org.example.Other");
        registerApp(board.model, other, std::nullopt);
        board.addTiles({other});
        if (atCapture == "entry")
            board.install(id, icon);
        else
            board.workspace.setRunningIcon(id, icon);
        // The running application is passed in both cases. In the "window" case it is the only way
        // to the icon, since nothing is installed under this key.
        registerApp(board.model, id, app);
        QCOMPARE(board.model.appColorSlots().value(id), qint64(coral));
        board.addTiles({id});

        FakeWorkspace &workspace = board.workspace;
        // Empties the fake in place, removing installed and running applications alike. After this
        // the icon is known only if the atLaunch step puts it back.
        workspace = FakeWorkspace();
        if (atLaunch == "entry")
            board.install(id, launchIcon);
        else if (atLaunch == "window") {
            workspace.setRunning({app});
            workspace.setRunningIcon(id, launchIcon);
        }
        // Tiles have to be on the board before this point, because restarted() copies them from
        // the model as they are now.
        auto next = board.restarted();
        rebuildAppColorSlots(*next);
        QCOMPARE(next->appColorSlots().value(id), expected);
        QCOMPARE(next->appColorSlots().value(other), qint64(azure));

        // And the restart after that, with nothing changed, agrees.
        auto third = board.restarted();
        rebuildAppColorSlots(*third);
        QCOMPARE(third->appColorSlots(), next->appColorSlots());
    }

    // Slots chosen while others were free or taken stay as they were, not as the colour order
    // would hand them out afresh.
    void restartKeepsSlotsWhateverTheOrder()
    {
        Board board;
        const QString a = QStringLiteral("org.example.A");
        const QString b = QStringLiteral("org.example.B");
        board.install(a, greenPlateWithGlyph());
        board.install(b, greenPlateWithGlyph());
        registerApp(board.model, a, std::nullopt);
        board.addTiles({a});
        board.model.setTiles({}); // all of A's tiles deleted: green is free again
        registerApp(board.model, b, std::nullopt);
        board.addTiles({b});
        // B now holds green with a tile, so A, which had it first, has to settle for white.
        registerApp(board.model, a, std::nullopt);
        board.addTiles({a});
        QCOMPARE(board.model.appColorSlots().value(b), qint64(green));
        QCOMPARE(board.model.appColorSlots().value(a), qint64(white));

        auto next = board.restarted();
        // A comes first in the order although B has the better slot. Choosing afresh in this order
        // would give A green and B white, the reverse of what is expected below.
        QCOMPARE(next->colorOrder(), (QStringList{a, b}));
        rebuildAppColorSlots(*next);
        QCOMPARE(next->appColorSlots().value(a), qint64(white));
        QCOMPARE(next->appColorSlots().value(b), qint64(green));

        // A new icon for A, all green, does not take green from B, which kept its icon: A has no
        // other candidate and gets the first free slot.
        board.install(a, solid(fillOf(green)));
        auto after = board.restarted();
        rebuildAppColorSlots(*after);
        QCOMPARE(after->appColorSlots().value(b), qint64(green));
        QCOMPARE(after->appColorSlots().value(a), qint64(azure));
    }

    void aMissingOrDamagedMemoryChoosesAfresh_data()
    {
        // The damaged files that name a valid slot use 5, coral. A has no icon, so azure shows
        // that the file was rejected, while coral would show that it was used.
        QTest::addColumn<QByteArray>("file"); // empty: no file
        QTest::newRow("no memory, as boards from before") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("{\"version\":1,\"apps\":");
        QTest::newRow("another version") << QByteArray(
            R"({"version":2,"apps":{"org.example.A":{"slot":5,"prefers":[]}}})");
        // Slots run from 0 to 13, nearBlack being the last, so 14 is the first value out of range.
        QTest::newRow("slot out of range")
            << QByteArray(R"({"version":1,"apps":{"org.example.A":{"slot":14,"prefers":[5]}}})");
        QTest::newRow("a preference out of range")
            << QByteArray(R"({"version":1,"apps":{"org.example.A":{"slot":5,"prefers":[5,-1]}}})");
        QTest::newRow("a preference twice")
            << QByteArray(R"({"version":1,"apps":{"org.example.A":{"slot":5,"prefers":[5,5]}}})");
        // A link planted in the board folder is neither followed nor written through.
        QTest::newRow("a link") << QByteArray("<link>");
        QTest::newRow("a fractional slot")
            << QByteArray(R"({"version":1,"apps":{"org.example.A":{"slot":5.5,"prefers":[]}}})");
    }

    void aMissingOrDamagedMemoryChoosesAfresh()
    {
        QFETCH(QByteArray, file);
        Board board;
        const QString a = QStringLiteral("org.example.A");
        const QString path = appColorMemoryPath(board.dir.path());
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("memory.json"));
        const QByteArray planted = R"({"version":1,"apps":{"org.example.A":{"slot":5,"prefers":[5]}}})";
        if (file == "<link>") {
            QFile out(target);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(planted);
            out.close();
            QVERIFY(QFile::link(target, path));
        } else if (!file.isEmpty()) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        // Set directly because registerApp would choose a slot and write the memory itself,
        // replacing the file under test before it is read.
        board.model.setColorOrder({a});
        board.addTiles({a});
        rebuildAppColorSlots(board.model);
        QCOMPARE(board.model.appColorSlots().value(a), qint64(azure));

        // What was chosen is remembered from now on, privately.
        const AppColorMemory memory = readAppColorMemory(board.dir.path());
        QCOMPARE(memory.value(a).slot, qint64(azure));
        struct stat info {};
        // lstat describes the path itself, where stat would follow a link and report on its
        // target. The rebuild must leave a regular file here, readable and writable by the owner
        // alone.
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(int(info.st_mode & 0777), 0600);
        // The link has been replaced, and the file it pointed to must still hold exactly the
        // planted bytes.
        if (file == "<link>") {
            QFile left(target);
            QVERIFY(left.open(QIODevice::ReadOnly));
            QCOMPARE(left.readAll(), planted);
        }
    }

    void memoryRoundTrip()
    {
        // One entry has several preferences in an order that must survive, and the other has none,
        // as for an application whose icon was not found.
        const AppColorMemory memory{{QStringLiteral("org.example.A"), {green, {green, white}}},
                                    {QStringLiteral("name:Notes"), {coral, {}}}};
        QCOMPARE(decodeAppColorMemory(encodeAppColorMemory(memory)), std::optional<AppColorMemory>(memory));
        // Keys the colour order no longer has are dropped with the next choice.
        Board board;
        // The model's colour order is empty, so both stored keys are unknown to it. Registering B
        // rewrites the file with B alone, its slot and its icon's single candidate.
        QVERIFY(writeAppColorMemory(board.dir.path(), memory));
        board.install(QStringLiteral("org.example.B"), solid(fillOf(blue)));
        registerApp(board.model, QStringLiteral("org.example.B"), std::nullopt);
        const AppColorMemory after = readAppColorMemory(board.dir.path());
        QCOMPARE(after.keys(), QStringList{QStringLiteral("org.example.B")});
        QCOMPARE(after.value(QStringLiteral("org.example.B")), (RememberedAppColor{blue, {blue}}));
    }
};

QTEST_MAIN(TestAppColorSlots)
#include "test_app_color_slots.moc"
