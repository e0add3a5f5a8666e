// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/BoardModel.h"
#include "board/storage/BoardStorage.h"
#include "board/storage/ThumbnailStore.h"
#include "support/FakeBoard.h"
#include "support/Images.h"
#include "support/TestEnvironment.h"
#include "tile/ThumbnailCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tesserine;

namespace {

// Checks that a decoded picture is kept on disk from one launch to the next and is used again only
// while it still fits its data. Each row of the main test lets a first cache decode and store a
// picture, then spoils the file, the folder, the data or the board as its Between value says. A
// second cache over the same folder must then read the picture back or decode it anew, as the row
// expects, and a third must find a good one stored, except where the folder is a link. The other
// test saves straight through the store to check permissions, then where the default folder lies.
enum class Between {
    Nothing,
    DataChanged,
    Truncated,
    PixelFlipped,
    HeaderSpoiled,
    FileIsLink,
    FolderIsLink,
    TileDeleted,
    TileGoneAtLaunch,
};

// Twice as wide as high, so in the 200 by 200 bound the width decides: 400 is halved to 200 and
// the height follows from 200 to 100.
const QSize pictureSize(400, 200);
const QSize cardBound(200, 200);

// Uses lstat so that a link is judged itself and not its target. The mask drops the file type and
// keeps the permission bits; a failure gives -1, which equals no real mode.
int mode(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed check returns from this helper only: the test is marked as failed, but its caller runs
// on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestThumbnailCache : public QObject {
    Q_OBJECT

private slots:
    void secondLaunch_data();
    void secondLaunch();
    void privateFolderAndFiles();

private:
    test::IsolatedHome m_home;
};

// A picture is decoded at the first launch and, at the next (a fresh cache over the same store),
// read back from disk only when it was made from the same data and nothing spoiled it.
void TestThumbnailCache::secondLaunch_data()
{
    QTest::addColumn<Between>("between");
    QTest::addColumn<QSize>("secondBound");
    // True expects one read from the store and no decode, false the reverse.
    QTest::addColumn<bool>("fromStore");
    QTest::addColumn<QSize>("shownSize");

    const QSize card(200, 100);
    QTest::newRow("hit") << Between::Nothing << cardBound << true << card;
    // The stored 200 by 100 picture has more pixels than the 100 by 50 needed, so shrinking it is
    // enough.
    QTest::newRow("smaller card: scaled from the stored picture")
        << Between::Nothing << QSize(100, 100) << true << QSize(100, 50);
    // Here 300 by 150 is needed, more than the stored 200 by 100 holds, so the 400 by 200 source
    // must be decoded again.
    QTest::newRow("larger card: decoded again") << Between::Nothing << QSize(300, 300) << false << QSize(300, 150);
    QTest::newRow("stale: data changed") << Between::DataChanged << cardBound << false << card;
    QTest::newRow("damaged: truncated") << Between::Truncated << cardBound << false << card;
    QTest::newRow("damaged: a pixel flipped") << Between::PixelFlipped << cardBound << false << card;
    QTest::newRow("damaged: header") << Between::HeaderSpoiled << cardBound << false << card;
    QTest::newRow("file is a link") << Between::FileIsLink << cardBound << false << card;
    QTest::newRow("folder is a link") << Between::FolderIsLink << cardBound << false << card;
    QTest::newRow("deleted with the tile's data") << Between::TileDeleted << cardBound << false << card;
    QTest::newRow("tile gone at launch") << Between::TileGoneAtLaunch << cardBound << false << card;
}

void TestThumbnailCache::secondLaunch()
{
    QFETCH(Between, between);
    QFETCH(QSize, secondBound);
    QFETCH(bool, fromStore);
    QFETCH(QSize, shownSize);

    QTemporaryDir cacheHome;
    const QString folder = cacheHome.path() + QStringLiteral("/Tesserine/thumbnails");
    const QUuid id = QUuid::createUuid();
    const QByteArray red = test::filledPng(pictureSize, Qt::red);
    const QByteArray blue = test::filledPng(pictureSize, Qt::blue);
    const QString file = folder + QLatin1Char('/') + id.toString(QUuid::WithoutBraces) + QStringLiteral(".thumb");

    {
        ThumbnailCache first;
        first.setStore(ThumbnailStore(folder));
        const QImage decoded = first.image(id, red, cardBound);
        QCOMPARE(decoded.size(), QSize(200, 100));
        QCOMPARE(first.decodeCount(), 1);
        QCOMPARE(first.storedCount(), 0);
        // The file must be there as soon as image() has returned, because the cases below change
        // it without waiting.
        QVERIFY(QFile::exists(file));
    }

    QByteArray secondData = red;
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.path() + QStringLiteral("/outside.thumb");
    QByteArray outsideBytes;
    test::FakeServices services;
    BoardEnvironment environment = services.environment();
    // Deleting and clearing get only the model, so it must name the folder the caches use, and be
    // told before it is built.
    environment.thumbnailDirectory = folder;
    BoardModel model(environment);
    switch (between) {
    case Between::Nothing:
        break;
    case Between::DataChanged:
        // The file is named by the tile's id alone, so the red picture is still found there and
        // only its data can show it is stale.
        secondData = blue;
        break;
    case Between::Truncated: {
        QFile spoiled(file);
        QVERIFY(spoiled.resize(spoiled.size() - 7));
        break;
    }
    case Between::PixelFlipped: {
        QByteArray bytes = readAll(file);
        // Flips one bit near the end. Length and first bytes stay as they were, so checking those
        // alone would not notice.
        bytes[bytes.size() - 2] = char(bytes[bytes.size() - 2] ^ 0x40);
        writeAll(file, bytes);
        break;
    }
    case Between::HeaderSpoiled: {
        QByteArray bytes = readAll(file);
        bytes[0] = 'X';
        writeAll(file, bytes);
        break;
    }
    case Between::FileIsLink:
        // A good picture planted elsewhere must not be read through a link, nor written over.
        QVERIFY(QFile::rename(file, outside));
        QVERIFY(QFile::link(outside, file));
        outsideBytes = readAll(outside);
        break;
    case Between::FolderIsLink:
        // The whole folder moves away with its good picture, and a link takes its place, so the
        // same path still leads to that picture.
        QVERIFY(QDir().rename(folder, elsewhere.path() + QStringLiteral("/planted")));
        QVERIFY(QFile::link(elsewhere.path() + QStringLiteral("/planted"), folder));
        break;
    case Between::TileDeleted:
        deleteBlobs(model, id);
        QVERIFY(!QFile::exists(file));
        break;
    case Between::TileGoneAtLaunch: {
        // Another image tile stays on the board and keeps its picture.
        Tile kept;
        kept.id = QUuid::createUuid();
        kept.content = TileContent::image(blue);
        // Saved straight through the store; a tiny picture will do, since only its file's survival
        // is checked.
        ThumbnailStore(folder).save(kept.id, ThumbnailStore::fingerprint(blue),
                                    QImage(test::filledImage({8, 8}, Qt::blue)));
        model.setTiles({kept});
        // The first picture's tile is not on this board, so its file must go while the kept tile's
        // stays.
        removeStaleThumbnails(model);
        QVERIFY(!QFile::exists(file));
        QVERIFY(QFile::exists(folder + QLatin1Char('/') + kept.id.toString(QUuid::WithoutBraces) + ".thumb"));
        break;
    }
    }

    ThumbnailCache second;
    second.setStore(ThumbnailStore(folder));
    const QImage shown = second.image(id, secondData, secondBound);
    QCOMPARE(shown.size(), shownSize);
    // Size cannot tell a stale picture from a fresh one, as both are 200 by 100; the colour in the
    // middle can.
    QCOMPARE(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)),
             QColor(secondData == red ? Qt::red : Qt::blue));
    QCOMPARE(second.storedCount(), fromStore ? 1 : 0);
    QCOMPARE(second.decodeCount(), fromStore ? 0 : 1);

    if (between == Between::FileIsLink) {
        QCOMPARE(readAll(outside), outsideBytes);
        // The link itself must have given way to a regular file, with its old target unchanged.
        QVERIFY(!QFileInfo(file).isSymLink());
    }
    if (between == Between::FolderIsLink) {
        // Nothing was written through the link: the picture there is still the first one's.
        QCOMPARE(QDir(elsewhere.path() + QStringLiteral("/planted")).entryList(QDir::Files | QDir::Hidden).size(), 1);
        QVERIFY(QFileInfo(folder).isSymLink());
        // The second cache saved nothing here, so the check of a third launch does not apply.
        return;
    }

    // Whatever was wrong, the next launch reads the picture the last one showed.
    ThumbnailCache third;
    third.setStore(ThumbnailStore(folder));
    const QImage again = third.image(id, secondData, secondBound);
    QCOMPARE(again.size(), shownSize);
    // After the larger card this is the new 300 by 150 picture, which has replaced the smaller
    // one.
    QCOMPARE(third.storedCount(), 1);
    QCOMPARE(third.decodeCount(), 0);
}

void TestThumbnailCache::privateFolderAndFiles()
{
    QTemporaryDir cacheHome;
    const QString folder = cacheHome.path() + QStringLiteral("/Tesserine/thumbnails");
    const QUuid id = QUuid::createUuid();
    // With no mask, the modes checked below come from the store's own doing. The old mask is put
    // back before the first check, since a failing check returns at once and would leave it
    // cleared for what runs later.
    const mode_t saved = ::umask(0);
    const bool saved0 = ThumbnailStore(folder).save(id, "fingerprint", test::filledImage({4, 4}, Qt::green));
    ::umask(saved);
    QVERIFY(saved0);
    QCOMPARE(mode(cacheHome.path() + QStringLiteral("/Tesserine")), 0700);
    QCOMPARE(mode(folder), 0700);
    // Only the picture itself: no temporary is left behind.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(names, QStringList{id.toString(QUuid::WithoutBraces) + QStringLiteral(".thumb")});
    QCOMPARE(mode(folder + QLatin1Char('/') + names.first()), 0600);

    // The folder follows XDG_CACHE_HOME, and ~/.cache when that is unset or relative.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome.path()));
    QCOMPARE(defaultThumbnailDirectory(), folder);
    qputenv("XDG_CACHE_HOME", "relative/cache");
    // A relative value is passed over, not resolved against the working directory.
    QCOMPARE(defaultThumbnailDirectory(), QDir::homePath() + QStringLiteral("/.cache/Tesserine/thumbnails"));
}

QTEST_GUILESS_MAIN(TestThumbnailCache)
#include "test_thumbnail_cache.moc"
