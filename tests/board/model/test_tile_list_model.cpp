// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/BoardModel.h"
#include "board/model/TileListModel.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace tesserine;

namespace {

// Tiles named by one letter; a trailing ' marks the same tile (same id) with changed fields.
Tile namedTile(const QString &name)
{
    const QChar letter = name.at(0);
    Tile tile;
    // The letter's code becomes the last two hex digits, so A (0x41) gives an id ending in 0041.
    // The id depends on the letter alone, which is what makes A and A' the same tile.
    tile.id = QUuid::fromString(
        QStringLiteral("00000000-0000-4000-8000-0000000000%1").arg(letter.unicode(), 2, 16, QLatin1Char('0')));
    tile.createdAt = Date{double(letter.unicode())};
    tile.zRank = letter.unicode();
    tile.content = TileContent::plain(QString(letter));
    // The case of the letter chooses one of two applications, which lets the filter test pick
    // tiles by upper and lower case.
    tile.sourceBundleIdentifier = letter.isUpper() ? QStringLiteral("upper.app") : QStringLiteral("lower.app");
    // Only the date and the rank change, so a primed tile is expected to report exactly the roles
    // ZRank and CreatedAt.
    if (name.endsWith(QLatin1Char('\''))) {
        tile.createdAt = Date{1000};
        tile.zRank = 1000;
    }
    return tile;
}

QList<Tile> namedTiles(const QString &names)
{
    // Skipping empty parts makes "" an empty board rather than one tile without a letter.
    QList<Tile> tiles;
    for (const QString &name : names.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        tiles.append(namedTile(name));
    return tiles;
}

QString roleName(int role)
{
    return QString::fromLatin1(QMetaEnum::fromType<TileListModel::Role>().valueToKey(role)).remove("Role");
}

// Records the model's change signals as text and replays them on a shadow list of ids, so a
// test can check both what was said and that it adds up to the new list.
class SignalLog : public QObject {
public:
    // The shadow starts from the rows present now, so the log must be created after the model has
    // its initial content; later changes reach it only through the signals.
    explicit SignalLog(TileListModel &model) : m_model(model)
    {
        for (int row = 0; row < model.rowCount(); ++row)
            m_shadow << id(row);
        // The new rows can already be read when this signal arrives. Taking them in ascending
        // order puts each id at its final place.
        connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            m_log << QStringLiteral("insert %1 %2").arg(first).arg(last);
            for (int row = first; row <= last; ++row)
                m_shadow.insert(row, id(row));
        });
        // The removed rows are gone from the model by now, so the shadow is cut by the reported
        // range alone.
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
            m_log << QStringLiteral("remove %1 %2").arg(first).arg(last);
            m_shadow.remove(first, last - first + 1);
        });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                    m_log << QStringLiteral("move %1 %2 %3").arg(first).arg(last).arg(to);
                    QStringList moving = m_shadow.mid(first, last - first + 1);
                    m_shadow.remove(first, last - first + 1);
                    // The target row is counted before the moved rows are taken out, so a move
                    // downwards has to subtract them. Moving row 0 of A B C to 3 leaves B C and
                    // inserts A at 3 - 1 = 2; a move to 0 needs no correction.
                    const int at = to > first ? to - int(moving.size()) : to;
                    for (int i = 0; i < moving.size(); ++i)
                        m_shadow.insert(at + i, moving[i]);
                });
        // The shadow holds only ids, and a change of fields leaves those alone, so this signal is
        // just logged.
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                    QStringList names;
                    for (int role : roles)
                        names << roleName(role);
                    m_log << QStringLiteral("change %1 %2 %3").arg(from.row()).arg(to.row()).arg(names.join(','));
                });
        // A reset says nothing about what changed, so the shadow is read afresh. It then matches
        // by construction, which is why the random test also rejects resets.
        connect(&model, &QAbstractItemModel::modelReset, this, [this] {
            m_log << QStringLiteral("reset");
            m_shadow.clear();
            for (int row = 0; row < m_model.rowCount(); ++row)
                m_shadow << id(row);
        });
    }

    // Taking the log also empties it, so the next comparison sees only what happened since.
    QStringList take() { return std::exchange(m_log, {}); }
    const QStringList &shadow() const { return m_shadow; }
    QStringList modelIds() const
    {
        QStringList ids;
        for (int row = 0; row < m_model.rowCount(); ++row)
            ids << id(row);
        return ids;
    }

private:
    QString id(int row) const { return m_model.data(m_model.index(row), TileListModel::IdRole).toString(); }

    // Held by reference, so the model has to outlive the log. The tests declare the model first,
    // which destroys it last.
    TileListModel &m_model;
    QStringList m_log;
    QStringList m_shadow;
};

} // namespace

// Each test changes a BoardModel and watches a TileListModel built on it. The log shows which
// signals were sent, and comparing the shadow with the model's ids shows whether those signals
// lead to the new list, as an attached view would need.
class TestTileListModel : public QObject {
    Q_OBJECT

private slots:
    void changesAreReportedRowByRow_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("add at the front") << "A B"
                                          << "N A B" << QStringList{"insert 0 0"};
        QTest::newRow("add to an empty board") << ""
                                               << "N" << QStringList{"insert 0 0"};
        QTest::newRow("remove") << "A B C"
                                << "A C" << QStringList{"remove 1 1"};
        QTest::newRow("remove the last") << "A"
                                         << "" << QStringList{"remove 0 0"};
        QTest::newRow("remove all") << "A B C"
                                    << "" << QStringList{"remove 0 2"};
        // The move is reported first and the change afterwards, so the change names row 0, where
        // the tile now stands, and not its old row 2.
        QTest::newRow("move to front with a new rank")
            << "A B C"
            << "C' A B" << QStringList{"move 2 2 0", "change 0 0 ZRank,CreatedAt"};
        QTest::newRow("archive the oldest") << "N A B C"
                                            << "N A" << QStringList{"remove 2 3"};
        // Removals come before insertions. Rows 2 and 3 are numbered in the old list, and row 0 of
        // the insertion refers to the list left after them.
        QTest::newRow("add and archive at once") << "A B C D"
                                                 << "N A B" << QStringList{"remove 2 3", "insert 0 0"};
        QTest::newRow("refresh in place") << "A B"
                                          << "A' B" << QStringList{"change 0 0 ZRank,CreatedAt"};
        QTest::newRow("nothing changed") << "A B"
                                         << "A B" << QStringList{};
    }

    void changesAreReportedRowByRow()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, expected);
        BoardModel board(BoardEnvironment{});
        // The first list is set before the model and the log exist, so none of its rows appear
        // among the logged signals.
        board.setTiles(namedTiles(before));
        TileListModel model(board, TileListModel::Source::tiles);
        // The tester follows the model's signals and checks its consistency on each of them; a
        // violation fails the running test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        SignalLog log(model);
        board.setTiles(namedTiles(after));
        QCOMPARE(log.take(), expected);
        QCOMPARE(log.shadow(), log.modelIds());
        // The shadow knows only ids, so the rows themselves are compared with the board's tiles as
        // well.
        QCOMPARE(model.rows(), board.tiles());
    }

    // The archive step of the tile limit: rows leave one model and enter the other.
    void archivingMovesRowsBetweenModels()
    {
        BoardModel board(BoardEnvironment{});
        board.setTiles(namedTiles("N A B C"));
        board.setArchive(namedTiles("Z"));
        TileListModel tiles(board, TileListModel::Source::tiles);
        TileListModel archive(board, TileListModel::Source::archive);
        SignalLog tileLog(tiles);
        SignalLog archiveLog(archive);
        QSignalSpy archiveCount(&archive, &TileListModel::countChanged);
        board.setTiles(namedTiles("N A"));
        // C and B arrive together in front of Z, so one insertion covers rows 0 to 1.
        board.setArchive(namedTiles("C B Z"));
        QCOMPARE(tileLog.take(), QStringList{"remove 2 3"});
        QCOMPARE(archiveLog.take(), QStringList{"insert 0 1"});
        QCOMPARE(archiveLog.shadow(), archiveLog.modelIds());
        // The count signal comes once for the whole step although two rows were added.
        QCOMPARE(archiveCount.count(), 1);
        QCOMPARE(archive.count(), 3);
    }

    void visibleTilesFollowTheFilter()
    {
        BoardModel board(BoardEnvironment{});
        board.setTiles(namedTiles("A b C d"));
        TileListModel visible(board, TileListModel::Source::visibleTiles);
        SignalLog log(visible);
        board.setFilterAppKey(QStringLiteral("upper.app"));
        // The two ranges are removed from the bottom up, so taking out row 3 does not shift row 1.
        QCOMPARE(log.take(), (QStringList{"remove 3 3", "remove 1 1"}));
        QCOMPARE(log.shadow(), log.modelIds());
        board.setTiles(namedTiles("e A b C d"));
        // The new tile e belongs to the application that is filtered out, so the visible list does
        // not change and stays silent.
        QCOMPARE(log.take(), QStringList{});
        board.setFilterAppKey(std::nullopt);
        // Insertions go from the top down, each at its final row: A C becomes e A C, then e A b C,
        // then e A b C d.
        QCOMPARE(log.take(), (QStringList{"insert 0 0", "insert 2 2", "insert 4 4"}));
        QCOMPARE(log.shadow(), log.modelIds());
    }

    void rolesCarryTheTileAndItsColours()
    {
        BoardModel board(BoardEnvironment{});
        Tile tile = namedTile("A");
        tile.width = 200;
        tile.pinned = true;
        tile.sourceAppName = QStringLiteral("Upper");
        Tile files = namedTile("B");
        files.content = TileContent::files({"/a", "/b"}, {});
        files.colorSlot = 13;
        board.setTiles({tile, files});
        // The first tile has no slot of its own, so position 0 in this order gives it the first
        // palette colour.
        board.setColorOrder({"upper.app"});
        TileListModel model(board, TileListModel::Source::tiles);
        auto data = [&](int row, int role) { return model.data(model.index(row), role); };
        QCOMPARE(data(0, TileListModel::IdRole).toString(), QStringLiteral("00000000-0000-4000-8000-000000000041"));
        QCOMPARE(data(0, TileListModel::KindRole).value<TileContent::Kind>(), TileContent::Kind::Plain);
        QCOMPARE(data(0, TileListModel::PlainTextRole).toString(), QStringLiteral("A"));
        QCOMPARE(data(0, TileListModel::PreviewTextRole).toString(), QStringLiteral("A"));
        QCOMPARE(data(0, TileListModel::WidthRole).toDouble(), 200.0);
        // A height that was never set comes out as an invalid variant, which differs from a height
        // of 0.
        QVERIFY(!data(0, TileListModel::HeightRole).isValid());
        QCOMPARE(data(0, TileListModel::PinnedRole).toBool(), true);
        QCOMPARE(data(0, TileListModel::AppKeyRole).toString(), QStringLiteral("upper.app"));
        QCOMPARE(data(0, TileListModel::SourceAppNameRole).toString(), QStringLiteral("Upper"));
        QCOMPARE(data(0, TileListModel::FillColorRole).value<QColor>(), palette()[0].fill);
        QCOMPARE(data(1, TileListModel::KindRole).value<TileContent::Kind>(), TileContent::Kind::Files);
        QCOMPARE(data(1, TileListModel::FilePathsRole).toStringList(), (QStringList{"/a", "/b"}));
        // The files tile carries its own slot 13, which wins over anything its application would
        // give.
        QCOMPARE(data(1, TileListModel::FillColorRole).value<QColor>(), palette()[13].fill);
        QCOMPARE(data(1, TileListModel::InkColorRole).value<QColor>(), lightInk());
        QCOMPARE(model.indexOfId(QStringLiteral("00000000-0000-4000-8000-000000000042")), 1);

        // A new application slot recolours every row without touching the rows themselves.
        SignalLog log(model);
        board.setAppColorSlots({{"upper.app", 4}});
        // One signal covers both rows and names only the three colour roles. Row 1 is included
        // although its own slot keeps its colour the same.
        QCOMPARE(log.take(), QStringList{"change 0 1 FillColor,BorderColor,InkColor"});
        QCOMPARE(data(0, TileListModel::FillColorRole).value<QColor>(), palette()[4].fill);
    }

    // Any sequence of list changes is reported without a reset and adds up to the new list.
    void randomChangesAddUp()
    {
        BoardModel board(BoardEnvironment{});
        TileListModel model(board, TileListModel::Source::tiles);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        SignalLog log(model);
        // The fixed seed makes the sequence repeatable, so a failing step can be run again.
        QRandomGenerator random(7);
        QList<Tile> pool;
        for (int i = 0; i < 40; ++i) {
            // The forty names run from ! to H, so the ids are distinct. The apostrophe is among
            // them and gets the changed date and rank, which does not affect its id.
            Tile tile = namedTile(QString(QChar(u'!' + i)));
            pool.append(tile);
        }
        for (int step = 0; step < 300; ++step) {
            QList<Tile> next = board.tiles();
            switch (random.bounded(5)) {
            case 0:
                // The bound is the size plus one, so the tile can also go to the end and an empty
                // list works. The chosen tile may already be on the board.
                next.insert(random.bounded(int(next.size()) + 1), pool[random.bounded(int(pool.size()))]);
                break;
            case 1:
                if (!next.isEmpty())
                    next.remove(random.bounded(int(next.size())));
                break;
            case 2:
                if (!next.isEmpty())
                    next.move(random.bounded(int(next.size())), random.bounded(int(next.size())));
                break;
            case 3:
                // Only a field changes here, so the model has to report a data change with the ids
                // left in place.
                if (!next.isEmpty())
                    next[random.bounded(int(next.size()))].centerX = random.generateDouble();
                break;
            case 4:
                // A full shuffle brings many moves at once, seeded by the step so that it repeats
                // too.
                std::shuffle(next.begin(), next.end(), std::mt19937(step));
                break;
            }
            // Keep ids unique, as the board does.
            QSet<QUuid> seen;
            // The first occurrence stays. When case 0 inserts a known tile above its old place,
            // the step therefore acts as a move with its fields set back to those in the pool.
            next.removeIf([&](const Tile &tile) {
                const bool repeated = seen.contains(tile.id);
                seen.insert(tile.id);
                return repeated;
            });
            board.setTiles(next);
            // A reset would reload the shadow and let the next comparison pass without proving
            // anything, so it is ruled out first.
            QVERIFY(!log.take().contains("reset"));
            QCOMPARE(log.shadow(), log.modelIds());
            QCOMPARE(model.rows(), board.tiles());
        }
    }
};

// The models need no widgets or windows, so a core application is enough.
QTEST_GUILESS_MAIN(TestTileListModel)
#include "test_tile_list_model.moc"
