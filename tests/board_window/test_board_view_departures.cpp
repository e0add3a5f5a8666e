// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/BoardModel.h"
#include "board/model/TileListModel.h"
#include "board_window/BoardViewController.h"
#include "platform/ProcessState.h"
#include "tile/ThumbnailCache.h"
#include "tile/TileStyle.h"

#include "support/FakeBoard.h"
#include "support/QuickItems.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// The board window's QML types, registered the way its plugin does in the application.
void qml_register_types_Tesserine_BoardWindow();

using namespace tesserine;
using tesserine::test::itemsNamed;

namespace {

// Tiles named by one upper-case letter, with ids fixed by the letter so a list can name them again.
Tile letterTile(QChar letter)
{
    Tile tile;
    // The letter's code fills the last two hex digits: 'A' is 0x41, so its id ends in 41. A letter
    // has the same id in each list, which lets a later list bring a tile back instead of adding a
    // new one.
    tile.id = QUuid::fromString(
        QStringLiteral("00000000-0000-4000-8000-0000000000%1").arg(letter.unicode(), 2, 16, QLatin1Char('0')));
    tile.content = TileContent::plain(QString(letter));
    tile.zRank = letter.unicode();
    tile.centerX = 0.2 + 0.02 * (letter.unicode() - 'A');
    tile.centerY = 0.5;
    tile.sourceAppName = QStringLiteral("Writer");
    return tile;
}

QList<Tile> letterTiles(const QString &letters)
{
    QList<Tile> tiles;
    // Steps are split at spaces, so an empty board needs a word of its own.
    if (letters != QLatin1String("-")) {
        for (QChar letter : letters)
            tiles.append(letterTile(letter));
    }
    return tiles;
}

// The rows as letters, departing ones in lower case.
QString rowsAsLetters(const TileListModel &rows)
{
    QString letters;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QModelIndex index = rows.index(row);
        const QString text = rows.data(index, TileListModel::PlainTextRole).toString();
        // Letter case carries the state, so one string comparison checks both the order and which
        // rows are departing.
        letters += rows.data(index, TileListModel::DepartingRole).toBool() ? text.toLower() : text;
    }
    return letters;
}

// The base class is built first and destroyed last, so the services outlive the model and
// controller that use them. The tester follows the row signals and fails the running test if the
// list breaks the item model contract.
struct Fixture : test::FakeServices {
    BoardModel model{environment()};
    BoardViewController controller{model};
    QAbstractItemModelTester tester{controller.tiles(), QAbstractItemModelTester::FailureReportingMode::QtTest};
};

constexpr double exitSeconds = BoardViewController::tileDepartureSeconds;

} // namespace

// Each test gives the board a new list and moves a fake clock, so an exit is over without waiting
// for it. Only the last test waits in real time, for the animations of the QML view.
class TestBoardViewDepartures : public QObject {
    Q_OBJECT

private slots:
    // The types must be registered before the last test loads BoardView.qml.
    void initTestCase() { qml_register_types_Tesserine_BoardWindow(); }
    // The flag lives outside the fixture, so a value left by one test would reach the next.
    void init() { activationClickPending = false; }

    // Steps are board lists ("-" for none) or "+t": t exit lengths of time pass.
    void rowsFollowTheBoardWithDepartingRowsInPlace_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("rows");
        QTest::newRow("a removed tile stays, marked") << "ABC AC"
                                                      << "AbC";
        QTest::newRow("still there just before its exit ends") << "ABC AC +0.9"
                                                               << "AbC";
        QTest::newRow("gone once its exit ends") << "ABC AC +1.1"
                                                 << "AC";
        QTest::newRow("first row departs") << "ABC BC"
                                           << "aBC";
        QTest::newRow("a run departs together") << "ABCD AD +1.1"
                                                << "AD";
        QTest::newRow("everything departs") << "ABC -"
                                            << "abc";
        QTest::newRow("everything gone") << "ABC - +1.1"
                                         << "";
        // B is listed again while its row is still there; that row must turn live, not gain a
        // twin.
        QTest::newRow("revived, not duplicated") << "ABC AC +0.5 ABC"
                                                 << "ABC";
        // The clock ends at 2.5, well past 1.0, where the abandoned exit would have ended.
        QTest::newRow("a revived tile stays") << "ABC AC +0.5 ABC +2"
                                              << "ABC";
        // The first exit's end must not cut the second one short.
        QTest::newRow("leaving again restarts the exit") << "ABC AC +0.6 ABC AC +0.6"
                                                         << "AbC";
        // The second exit starts at 0.6 and ends at 1.6. The case above looks at 1.2 and still has
        // B; this one looks at 1.7.
        QTest::newRow("second exit ends") << "ABC AC +0.6 ABC AC +1.1"
                                          << "AC";
        // B stood right after A, so when A moves behind C the departing row goes with it.
        QTest::newRow("departing row follows its neighbour") << "ABC CA"
                                                             << "CAb";
        QTest::newRow("arrival beside a departing row") << "AB B BC"
                                                        << "aBC";
        // B leaves at 0 and A at 0.5, so their exits end at 1.0 and 1.5. This case and the next
        // two look at 0.9, 1.1 and 1.6.
        QTest::newRow("staggered exits, both pending") << "ABC AC +0.5 C +0.4"
                                                       << "abC";
        QTest::newRow("staggered exits, first over") << "ABC AC +0.5 C +0.6"
                                                     << "aC";
        QTest::newRow("staggered exits, both over") << "ABC AC +0.5 C +1.1"
                                                    << "C";
        // B departs behind A but comes back ahead of it, so its revival has to move the row too.
        QTest::newRow("revived in another place") << "AB A +0.3 BA"
                                                  << "BA";
    }
    void rowsFollowTheBoardWithDepartingRowsInPlace()
    {
        QFETCH(QString, steps);
        QFETCH(QString, rows);
        Fixture f;
        // The steps share one fixture, so an exit begun by one step is still running in the next.
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            if (step.startsWith(QLatin1Char('+')))
                f.scheduler.advance(step.mid(1).toDouble() * exitSeconds);
            else
                f.model.setTiles(letterTiles(step));
        }
        QCOMPARE(rowsAsLetters(*f.controller.tiles()), rows);
        // The rows that are not departing are always the board's list, in its order.
        QString listed;
        for (const Tile &tile : f.model.visibleTiles())
            listed += tile.content.asPlain()->text;
        QString live = rowsAsLetters(*f.controller.tiles());
        live.remove(QRegularExpression(QStringLiteral("[a-z]")));
        QCOMPARE(live, listed);
    }

    void revivalIsAChangeOfTheRowNotAnInsertion()
    {
        Fixture f;
        f.model.setTiles(letterTiles(QStringLiteral("ABC")));
        TileListModel &rows = *f.controller.tiles();
        QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
        QList<int> departingChanges;
        connect(&rows, &QAbstractItemModel::dataChanged, this,
                [&departingChanges](const QModelIndex &first, const QModelIndex &, const QList<int> &roles) {
                    // One signal gives one entry, whatever the length of its range, so the lists
                    // compared below count signals as well as rows.
                    if (roles.contains(TileListModel::DepartingRole))
                        departingChanges.append(first.row());
                });
        f.model.setTiles(letterTiles(QStringLiteral("AC")));
        QCOMPARE(removed.count(), 0);
        QCOMPARE(departingChanges, QList<int>{1});
        departingChanges.clear();
        f.scheduler.advance(0.5 * exitSeconds);
        f.model.setTiles(letterTiles(QStringLiteral("ABC")));
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(departingChanges, QList<int>{1});
        QVERIFY(!rows.isDeparting(1));
        // This runs past the end of the first exit, whose timer may still fire but must not take
        // the revived row.
        f.scheduler.advance(2 * exitSeconds);
        QCOMPARE(removed.count(), 0);
    }

    void deleteAllKeepsEveryTileForItsExitThenEmptiesInOneGo()
    {
        Fixture f;
        QList<Tile> many;
        for (int i = 0; i < 300; ++i) {
            Tile tile = letterTile(QLatin1Char('A'));
            // letterTile gives each 'A' the same id, so every tile needs a new one to count as a
            // separate tile.
            tile.id = QUuid::createUuid();
            tile.zRank = i;
            many.append(tile);
        }
        f.model.setTiles(many);
        TileListModel &rows = *f.controller.tiles();
        QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy count(&rows, &TileListModel::countChanged);
        f.controller.deleteAll();
        // The board and the welcome state change at once; only the rows wait for the exit.
        QVERIFY(f.model.tiles().isEmpty());
        QVERIFY(f.controller.welcomeVisible());
        QCOMPARE(rows.rowCount(), 300);
        for (int row = 0; row < rows.rowCount(); ++row)
            QVERIFY(rows.isDeparting(row));
        QCOMPARE(removed.count(), 0);
        // Exactly one exit length is enough, because a task due at the very moment reached is run.
        f.scheduler.advance(exitSeconds);
        QCOMPARE(rows.rowCount(), 0);
        // The 300 rows go as one range, so a view handles one removal and not 300.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(count.count(), 1);
    }

    // The queue never cancels: a list model destroyed mid-exit must not be reached by its timer.
    void aListModelDestroyedDuringAnExitIsNotTouchedLater()
    {
        test::FakeServices services;
        auto model = std::make_unique<BoardModel>(services.environment());
        auto rows = std::make_unique<TileListModel>(*model, TileListModel::Source::tiles);
        rows->keepDepartingRows(services.scheduler, exitSeconds);
        model->setTiles(letterTiles(QStringLiteral("AB")));
        model->setTiles(letterTiles(QStringLiteral("A")));
        // The list goes before the model it was built on, and both go while the scheduler lives
        // on.
        rows.reset();
        model.reset();
        // advance returns how many tasks ran. At least one shows that the timer did fire after the
        // list was gone, so the test cannot pass without reaching that case.
        QVERIFY(services.scheduler.advance(exitSeconds) >= 1);
    }

    void otherListsStillDropRowsAtOnce()
    {
        Fixture f;
        f.model.setTiles(letterTiles(QStringLiteral("ABC")));
        f.model.setArchive(letterTiles(QStringLiteral("XYZ")));
        f.model.setArchive(letterTiles(QStringLiteral("XZ")));
        // No time has passed, and a row kept for an exit would show as "XyZ".
        QCOMPARE(rowsAsLetters(*f.controller.archiveTiles()), QStringLiteral("XZ"));
    }

    void theTileViewFadesAndShrinksWithoutInputThenGoes()
    {
        Fixture f;
        f.model.setTiles(letterTiles(QStringLiteral("AB")));
        // Declared after the fixture, so the engine and the image providers it owns are destroyed
        // before the model they refer to.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.addImageProvider(ThumbnailImageProvider::providerId, new ThumbnailImageProvider(f.model));
        engine.addImageProvider(ShadowImageProvider::providerId, new ShadowImageProvider);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tesserine/BoardWindow/BoardView.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{QStringLiteral("controller"), QVariant::fromValue(&f.controller)}}));
        auto *view = qobject_cast<QQuickItem *>(object.get());
        QVERIFY2(view, qPrintable(component.errorString()));
        // QUuid writes its hex digits in lower case, so the id is raised to match tileId. Each
        // call searches afresh, since slots come and go with the rows.
        const auto slotFor = [view](const Tile &tile) -> QQuickItem * {
            const QString id = tile.id.toString(QUuid::WithoutBraces).toUpper();
            for (QQuickItem *slot : itemsNamed(view, QStringLiteral("tileSlot"))) {
                if (slot->property("tileId").toString() == id)
                    return slot;
            }
            return nullptr;
        };
        const Tile leaving = letterTile(QLatin1Char('B'));
        QPointer<QQuickItem> slot = slotFor(leaving);
        QVERIFY(slot);
        // The opacity moves in real time but the row's removal waits for the fake clock, so the
        // faded view stays until the test advances the scheduler.
        QTRY_COMPARE_WITH_TIMEOUT(slot->opacity(), 1.0, 2000);

        f.model.setTiles(letterTiles(QStringLiteral("A")));
        QCOMPARE(slotFor(leaving), slot.data());
        // Input stops as soon as the exit starts, before the fade has had time to run.
        QVERIFY(!slot->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(slot->opacity(), 0.0, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(slot->scale(), 0.92, 2000);

        // Coming back during the exit grows the same view back in.
        f.model.setTiles(letterTiles(QStringLiteral("AB")));
        QCOMPARE(slotFor(leaving), slot.data());
        QVERIFY(slot->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(slot->opacity(), 1.0, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(slot->scale(), 1.0, 2000);

        f.model.setTiles(letterTiles(QStringLiteral("A")));
        f.scheduler.advance(exitSeconds);
        QVERIFY(!slotFor(leaving));
        QCOMPARE(itemsNamed(view, QStringLiteral("tileSlot")).size(), 1);
    }
};

// The Quick items need the GUI application that QTEST_MAIN creates.
QTEST_MAIN(TestBoardViewDepartures)
#include "test_board_view_departures.moc"
