// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/capture/CopyBack.h"
#include "board/capture/PasteboardWatcher.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/BoardPreferences.h"
#include "board/storage/BoardStorage.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWorkspace.h"
#include "support/FakeBoard.h"
#include "support/Images.h"

#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tesserine;

namespace {

const QString significantActionCountKey = QStringLiteral("TesserineSignificantActionCount");

struct Board : test::FakeBoard {
    Board()
    {
        workspace.setFrontmost(FakeWorkspace::app(QStringLiteral("org.example.Editor"), QStringLiteral("Editor")));
    }

    QUuid put(const TileContent &content, bool archived = false)
    {
        Tile tile;
        tile.id = QUuid::createUuid();
        tile.createdAt = scheduler.now();
        tile.content = content;
        if (archived) {
            model->setArchive(model->archive() + QList<Tile>{tile});
        } else {
            QList<Tile> tiles = model->tiles();
            tiles.prepend(tile);
            model->setTiles(tiles);
        }
        return tile.id;
    }
};

QByteArray pngOf(QSize size)
{
    return test::filledPng(size, Qt::magenta);
}

const QByteArray rtf = QByteArrayLiteral("{\\rtf1\\ansi Bold {\\b text}}");

} // namespace

class CopyBackTest : public QObject {
    Q_OBJECT

private slots:
    void flavoursByContent_data()
    {
        QTest::addColumn<TileContent>("content");
        QTest::addColumn<bool>("copiesPlainText");
        QTest::addColumn<QStringList>("types");

        const QString s = PasteboardType::string;
        QTest::newRow("plain") << TileContent::plain(QStringLiteral(" as copied \n")) << false << QStringList{s};
        QTest::newRow("rtf") << TileContent::rich(rtf, QStringLiteral("Bold text"), RichFormat::Rtf) << false
                             << QStringList{PasteboardType::rtf, s};
        QTest::newRow("rtfd") << TileContent::rich(QByteArrayLiteral("rtfd bytes"), QStringLiteral("Bold text"),
                                                   RichFormat::Rtfd)
                              << false << QStringList{PasteboardType::rtfd, s};
        QTest::newRow("rich as plain text")
            << TileContent::rich(rtf, QStringLiteral("Bold text"), RichFormat::Rtf) << true << QStringList{s};
        QTest::newRow("image") << TileContent::image(pngOf(QSize(30, 20))) << false
                               << QStringList{PasteboardType::png, PasteboardType::tiff};
        // TIFF is made only when asked for; one that cannot be made is then refused.
        QTest::newRow("image that does not decode") << TileContent::image(QByteArrayLiteral("not a png")) << false
                                                    << QStringList{PasteboardType::png, PasteboardType::tiff};
        QTest::newRow("files") << TileContent::files({QStringLiteral("/tmp/a b.txt"), QStringLiteral("/gone/c")},
                                                     {QByteArray(), QByteArray()})
                               << false << QStringList{PasteboardType::fileURL};
        QTest::newRow("files with nothing usable") << TileContent::files({}, {}) << false << QStringList{};
    }

    void flavoursByContent()
    {
        QFETCH(TileContent, content);
        QFETCH(bool, copiesPlainText);
        QFETCH(QStringList, types);
        Board board;
        board.preferences.setCopiesPlainText(copiesPlainText);
        const QUuid id = board.put(content);
        const qint64 before = board.pasteboard.changeCount();

        QVERIFY(copyTileToPasteboard(*board.model, id));
        QCOMPARE(board.pasteboard.clearCount(), 1);
        QCOMPARE(board.pasteboard.writtenTypes(), types);
        QCOMPARE(board.model->lastChangeCount, board.pasteboard.changeCount());
        QVERIFY(board.pasteboard.changeCount() != before);

        if (const PlainContent *plain = content.asPlain())
            QCOMPARE(board.pasteboard.stringForType(PasteboardType::string), plain->text);
        if (const RichContent *rich = content.asRich()) {
            QCOMPARE(board.pasteboard.stringForType(PasteboardType::string), rich->plain);
            if (!copiesPlainText)
                QCOMPARE(board.pasteboard.dataForType(types.first()), rich->data);
        }
        if (const ImageContent *image = content.asImage()) {
            QCOMPARE(board.pasteboard.dataForType(PasteboardType::png), image->data);
            const std::optional<QByteArray> tiffData = board.pasteboard.dataForType(PasteboardType::tiff);
            if (QImage::fromData(image->data).isNull()) {
                QVERIFY(!tiffData);
            } else {
                QVERIFY(tiffData);
                QCOMPARE(QImage::fromData(*tiffData, "TIFF").size(), QSize(30, 20));
            }
        }
        if (const FilesContent *files = content.asFiles()) {
            QList<QUrl> expected;
            for (const QString &path : files->paths)
                expected << QUrl::fromLocalFile(path);
            QCOMPARE(board.pasteboard.readURLs(), expected);
        }
    }

    // A tile's image is in its data file only: copy-back offers the file's bytes, read when a
    // program asks. A tile whose file went or changed is refused with the clipboard left as it
    // was, and leaves the board on the next turn, as a launch would drop it.
    void imageBytesComeFromTheDataFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("copied");
        QTest::newRow("file as written") << QStringLiteral("none") << true;
        QTest::newRow("file removed") << QStringLiteral("remove") << false;
        QTest::newRow("file of another size") << QStringLiteral("truncate") << false;
        QTest::newRow("file replaced by a link") << QStringLiteral("link") << false;
        QTest::newRow("file removed before the paste") << QStringLiteral("remove after copy") << true;
    }

    void imageBytesComeFromTheDataFile()
    {
        QFETCH(QString, change);
        QFETCH(bool, copied);
        Board board;
        const QByteArray png = pngOf(QSize(30, 20));
        QVERIFY(addTile(*board.model, TileContent::image(png), std::nullopt, std::nullopt));
        const Tile tile = board.model->tiles().first();
        QVERIFY(!tile.content.asImage()->holdsBytes());
        const QString file = blobPath(board.dir.path(), tile.id, QStringLiteral("png"));
        if (change == QStringLiteral("remove")) {
            QVERIFY(QFile::remove(file));
        } else if (change == QStringLiteral("truncate")) {
            QVERIFY(QFile::resize(file, png.size() - 1));
        } else if (change == QStringLiteral("link")) {
            const QString elsewhere = board.dir.filePath(QStringLiteral("elsewhere.png"));
            QVERIFY(QFile::rename(file, elsewhere));
            QVERIFY(QFile::link(elsewhere, file));
        }
        const qint64 count = board.pasteboard.changeCount();

        QCOMPARE(copyTileToPasteboard(*board.model, tile.id), copied);
        if (change == QStringLiteral("remove after copy"))
            QVERIFY(QFile::remove(file));
        board.scheduler.runPending();
        if (!copied) {
            QCOMPARE(board.pasteboard.changeCount(), count);
            QCOMPARE(board.model->tileIndex(tile.id), -1);
            return;
        }
        QCOMPARE(board.model->tileIndex(tile.id), 0);
        QCOMPARE(board.pasteboard.writtenTypes(), (QStringList{PasteboardType::png, PasteboardType::tiff}));
        if (change == QStringLiteral("remove after copy")) {
            // The program asking gets nothing, never an empty image.
            QCOMPARE(board.pasteboard.dataForType(PasteboardType::png), std::nullopt);
            QCOMPARE(board.pasteboard.dataForType(PasteboardType::tiff), std::nullopt);
            return;
        }
        QCOMPARE(board.pasteboard.dataForType(PasteboardType::png), std::optional(png));
        const std::optional<QByteArray> tiff = board.pasteboard.dataForType(PasteboardType::tiff);
        QVERIFY(tiff);
        QCOMPARE(QImage::fromData(*tiff, "TIFF").size(), QSize(30, 20));
    }

    void copyingBackIsNeverCaptured()
    {
        Board board;
        startWatching(*board.model);
        const QUuid older = board.put(TileContent::plain(QStringLiteral("older")));
        const QUuid image = board.put(TileContent::image(pngOf(QSize(8, 8))));
        board.put(TileContent::plain(QStringLiteral("newest")));
        const QList<Tile> before = board.model->tiles();

        QVERIFY(copyTileToPasteboard(*board.model, older));
        board.scheduler.advance(pollInterval * 5);
        QVERIFY(copyTileToPasteboard(*board.model, image));
        board.scheduler.advance(pollInterval * 5);

        QCOMPARE(board.model->tiles(), before); // same tiles, order, times and ranks
        QVERIFY2(!QFile::exists(boardDocumentPath(board.dir.path())), "copying back saves nothing");
    }

    void onlyBoardTilesAreCopied()
    {
        Board board;
        int prompts = 0;
        setCopyBackPromptHook([&prompts] { ++prompts; });
        const auto unhook = qScopeGuard([] { setCopyBackPromptHook({}); });
        const QUuid archived = board.put(TileContent::plain(QStringLiteral("archived")), true);
        const qint64 count = board.pasteboard.changeCount();

        QVERIFY(!copyTileToPasteboard(*board.model, archived));
        QVERIFY(!copyTileToPasteboard(*board.model, QUuid::createUuid()));
        QCOMPARE(board.pasteboard.clearCount(), 0);
        QCOMPARE(board.pasteboard.changeCount(), count);
        QVERIFY(!board.defaults.writes().contains(significantActionCountKey));
        QCOMPARE(prompts, 0);
    }

    void eachCopyCountsAndAsksThePrompt()
    {
        Board board;
        int prompts = 0;
        setCopyBackPromptHook([&prompts] { ++prompts; });
        const auto unhook = qScopeGuard([] { setCopyBackPromptHook({}); });
        board.defaults.seed(significantActionCountKey, qint64(4));
        const QUuid id = board.put(TileContent::plain(QStringLiteral("text")));
        for (int i = 0; i < 3; ++i)
            QVERIFY(copyTileToPasteboard(*board.model, id));
        QCOMPARE(board.defaults.integerForKey(significantActionCountKey), 7);
        QCOMPARE(prompts, 3);

        Board fresh; // an absent count starts from 0
        QVERIFY(copyTileToPasteboard(*fresh.model, fresh.put(TileContent::plain(QStringLiteral("x")))));
        QCOMPARE(fresh.defaults.integerValue(significantActionCountKey), std::optional<qint64>(1));
    }

    void fileURLsFromStorage_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QList<QByteArray>>("bookmarks");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("empty bookmarks use the paths")
            << QStringList{"/a", "/b"} << QList<QByteArray>{{}, {}} << QStringList{"/a", "/b"};
        QTest::newRow("a bookmark that does not resolve falls back to its path")
            << QStringList{"/a"} << QList<QByteArray>{"opaque bookmark"} << QStringList{"/a"};
        QTest::newRow("fewer bookmarks than paths")
            << QStringList{"/a", "/b"} << QList<QByteArray>{} << QStringList{"/a", "/b"};
        QTest::newRow("a bookmark without a path is skipped")
            << QStringList{"/a"} << QList<QByteArray>{{}, "orphan"} << QStringList{"/a"};
        QTest::newRow("nothing") << QStringList{} << QList<QByteArray>{} << QStringList{};
    }

    void fileURLsFromStorage()
    {
        QFETCH(QStringList, paths);
        QFETCH(QList<QByteArray>, bookmarks);
        QFETCH(QStringList, expected);
        QList<QUrl> urls;
        for (const QString &path : expected)
            urls << QUrl::fromLocalFile(path);
        QCOMPARE(resolveFileURLs(paths, bookmarks), urls);
    }
};

QTEST_MAIN(CopyBackTest)
#include "test_copy_back.moc"
