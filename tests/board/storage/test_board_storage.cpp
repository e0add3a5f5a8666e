// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/capture/CopyBack.h"
#include "board/model/BoardModel.h"
#include "board/storage/BoardStorage.h"
#include "platform/AtomicFile.h"
#include "platform/Pasteboard.h"
#include "support/FakeBoard.h"
#include "support/Images.h"
#include "support/LogCapture.h"
#include "support/SmallFileSystem.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tesserine;
using tesserine::test::SmallFileSystem;

namespace {

// The fixed time of the fake clock. Set-aside files carry the clock's seconds in their names, so a
// constant start lets corruptName() predict those names exactly.
constexpr double startSeconds = 800000000.0; // since 2001

// A model over a board folder of its own, with the fake clock.
struct Board : test::FakeServices {
    // Takes the environment of the fake services and replaces only the board folder, then builds
    // the model on it. Construction makes no folder. Tests build several of these over one folder
    // to stand for a restart: one saves, the next loads and knows only what is on disk.
    explicit Board(const QString &directory) : FakeServices({}, Date{startSeconds})
    {
        BoardEnvironment env = environment();
        env.boardDirectory = directory;
        model = std::make_unique<BoardModel>(env);
    }
    // Declared here and not in the base, so the model is destroyed before the fake services whose
    // environment it was given.
    std::unique_ptr<BoardModel> model;
};

// Gives each tile a fresh random id, so two tiles with equal content still compare as different.
// Tests on duplicates rely on this to tell which copy was kept.
Tile makeTile(TileContent content, double createdAt, qint64 zRank = 1)
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.createdAt = Date{createdAt};
    tile.centerX = 0.25;
    tile.centerY = 0.75;
    tile.zRank = zRank;
    tile.content = std::move(content);
    return tile;
}

// A file that is missing or can't be opened gives the same empty result as an empty file, so
// compare against expected bytes that are not empty. Links are followed, as with any plain open.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes in place with plain QFile calls and not through the atomic writer, so the write hooks
// don't touch it and the mode of an existing file is kept. A fixture that can't be written aborts
// the whole run, since a test without it would prove nothing.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Follows links and drops the file type bits, keeping the set-id and sticky bits next to the usual
// nine. The -1 for a path that can't be examined equals no mode, so a missing file fails the
// comparison.
int permissions(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Hidden names are included on purpose: temporaries of the atomic writer start with a dot, and the
// tests for leftovers would miss them otherwise. The result is sorted by name, so it can be
// compared with a literal list.
QStringList entries(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The name expected for a damaged document: Unix seconds, with a counter only from the second one
// on. Counter 1 gives "board.corrupt-<seconds>.json" and counter 3 gives
// "board.corrupt-<seconds>-3.json". Fractions of a second are cut off.
QString corruptName(double secondsSince2001 = startSeconds, int counter = 1)
{
    const qint64 seconds = qint64(secondsSince2001 + Date::referenceUnixSeconds);
    return counter == 1 ? QStringLiteral("board.corrupt-%1.json").arg(seconds)
                        : QStringLiteral("board.corrupt-%1-%2.json").arg(seconds).arg(counter);
}

// Every open, read, write, change of mode and new or removed entry in a folder, and in the files
// right inside it, from construction on.
class AccessWatch {
public:
    // The descriptor is non-blocking so that events() can drain the queue and return instead of
    // waiting for the next event. Only what happens after this line is seen, so a test must finish
    // its own access to the folder first.
    explicit AccessWatch(const QString &folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd < 0 || ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_ALL_EVENTS) < 0)
            qFatal("cannot watch %s", qPrintable(folder));
    }
    // Closing the descriptor also ends the watch. Copies are deleted because two owners would
    // close the same descriptor twice.
    ~AccessWatch() { ::close(m_fd); }
    AccessWatch(const AccessWatch &) = delete;
    AccessWatch &operator=(const AccessWatch &) = delete;

    // "<mask in hex> <name>" for each event so far.
    QStringList events()
    {
        // Reading takes the events off the queue, so a second call reports only what has happened
        // since the first.
        QStringList seen;
        // The alignment lets the bytes be read as inotify_event records. The size leaves room for
        // many records, each a header and at most one file name.
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            // With an empty queue the non-blocking read fails with -1, which is the normal way out
            // of the loop.
            if (got <= 0)
                return seen;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // An event on the folder itself has a length of 0 and no name, so the name may be
                // read only when the length is not 0.
                seen << QStringLiteral("%1 %2").arg(event->mask, 0, 16).arg(event->len ? event->name : "");
                // Records vary in size: a 16-byte header, then a name field whose length includes
                // its padding. With a field of 16 bytes, the next record starts 32 bytes further
                // on.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
};

// One plain board tile, valid in every respect, for documents written by hand.
QByteArray plainDocument(const QString &text = QStringLiteral("kept"))
{
    // Each call makes a new id, and the text goes in without JSON escaping, so it must hold no
    // quotes or backslashes. Tests rely on the zRank of 4: after loading, the next rank is 5.
    return QStringLiteral("{\"version\":1,\"colorOrder\":[],\"tiles\":[{\"id\":\"%1\",\"createdAt\":1,\"centerX\":0.5,"
                          "\"centerY\":0.5,\"zRank\":4,\"kind\":\"plain\",\"text\":\"%2\"}]}")
        .arg(canonicalIdString(QUuid::createUuid()), text)
        .toUtf8();
}

// Calls of failingWrite() so far. Plain global state, so a test must reset it before each
// operation in which it wants the failure to happen.
int g_writeCalls = 0;
// Zero-based index of the call that fails. The counter starts at 0 and only grows, so -1 is never
// reached and no write fails.
int g_failWriteAt = -1;
ssize_t failingWrite(int fd, const void *buffer, size_t count)
{
    // The counter moves on even when the call fails, so there is one failure for each reset. With
    // 5, calls 0 to 4 write, the sixth fails and a seventh would write again.
    if (g_writeCalls++ == g_failWriteAt) {
        errno = ENOSPC;
        return -1;
    }
    // Short writes exercise the partial-write loop.
    return ::write(fd, buffer, std::min<size_t>(count, 1000));
}
// Fails after the bytes have been accepted, which is the last point where the writer can still
// give up the new file and keep the old one.
int failingFsync(int)
{
    errno = EIO;
    return -1;
}

} // namespace

// Drives the storage code against real folders, mostly by saving from one model and loading into a
// second one over the same folder. The write hooks and the load steps are global to the process,
// so init() and cleanup() reset both around each test. By default no load steps run, and tests of
// those steps install what they need.
class TestBoardStorage : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // The board folder of the current test. init() only picks the path and doesn't create it or
    // its parent, so tests can check when storage makes the folder and with which mode.
    QString m_dir;

private slots:
    // Qt runs this before each test function and again for each data row. The random part of the
    // path keeps rows from finding the files of earlier ones under the same temporary root.
    void init()
    {
        m_dir = m_root.path() + QStringLiteral("/") + QString::number(QRandomGenerator::global()->generate()) +
                QStringLiteral("/Tesserine");
        setFileWriteCallsForTesting({});
        // Storage on its own; loadRunsTheBoardOperations checks the real steps.
        boardLoadSteps() = {};
    }

    // Runs after failed tests too. A failing QVERIFY or QCOMPARE returns from the test at once, so
    // a hook or a load step the test installed would otherwise leak into the next one.
    void cleanup()
    {
        setFileWriteCallsForTesting({});
        boardLoadSteps() = defaultBoardLoadSteps();
    }

    // Only an absolute XDG_DATA_HOME counts. A relative value is treated like an unset one, and
    // both fall back to .local/share under the home folder.
    void defaultBoardDirectoryFollowsXdgDataHome()
    {
        test::IsolatedHome home;
        QCOMPARE(defaultBoardDirectory(), home.dataHome() + QStringLiteral("/Tesserine"));
        qputenv("XDG_DATA_HOME", "relative/path");
        QCOMPARE(defaultBoardDirectory(), home.path() + QStringLiteral("/.local/share/Tesserine"));
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(defaultBoardDirectory(), home.path() + QStringLiteral("/.local/share/Tesserine"));
    }

    // The data files have to be written before the document. saveBoard() writes only records, and
    // loading drops a record whose data file isn't there, so the caller is responsible for both
    // halves.
    void savedBoardLoadsBackWithItsDataFiles()
    {
        Board board(m_dir);
        BoardModel &model = *board.model;
        const QByteArray rtf("{\\rtf1 hi}");
        // The length is given because the text holds a zero byte, where a plain C string would
        // end: 11 characters, then the bytes 0 and 1, make 13.
        const QByteArray rtfd("rtfd bytes \x00\x01", 13);
        const QByteArray png("\x89PNG fake", 9);
        // The blanks and the newline must come back unchanged. The duplicate rule ignores them
        // when comparing, but storage must not trim them.
        Tile plain = makeTile(TileContent::plain(QStringLiteral(" spaced \n")), 500, 7);
        plain.sourceAppName = QStringLiteral("Notes");
        plain.colorSlot = 3;
        plain.pinned = true;
        plain.width = 240;
        plain.height = 120.5;
        Tile rich = makeTile(TileContent::rich(rtf, QStringLiteral("hi"), RichFormat::Rtf), 400, 9);
        rich.customColor = TileColor{1, 0.5, 0};
        // U+FFFC is the character that stands for an embedded object in rich text, so the plain
        // text of an RTFD tile has to keep it.
        Tile flat = makeTile(TileContent::rich(rtfd, QStringLiteral("a\uFFFC"), RichFormat::Rtfd), 300);
        Tile image = makeTile(TileContent::image(png), 200);
        image.sourceBundleIdentifier = QStringLiteral("org.gimp.GIMP");
        Tile files = makeTile(TileContent::files({"/tmp/a", "/tmp/b"}, {}), 100);
        Tile oldArchived = makeTile(TileContent::plain(QStringLiteral("old")), 10, 50);
        Tile newArchived = makeTile(TileContent::plain(QStringLiteral("new")), 20, 60);
        QVERIFY(writeBlob(model, rtf, rich.id, QStringLiteral("rtf")));
        QVERIFY(writeBlob(model, rtfd, flat.id, QStringLiteral("rtfd")));
        QVERIFY(writeBlob(model, png, image.id, QStringLiteral("png")));
        model.setTiles({plain, rich, flat, image, files});
        // Already newest first, dates 20 and 10, because loading sorts the archive that way and
        // the comparison further down expects the same order.
        model.setArchive({newArchived, oldArchived});
        model.setColorOrder({"name:Notes", "org.gimp.GIMP"});
        model.setExcludedAppKeys({"org.example.Secret"});
        model.setArchiveCenter(0.9, 0.1);
        model.setArchiveZRank(8);
        QVERIFY(saveBoard(model));

        // Private on disk, nothing left over from the atomic writes.
        QCOMPARE(permissions(m_dir), 0700);
        QCOMPARE(permissions(m_dir + "/blobs"), 0700);
        QCOMPARE(permissions(m_dir + "/board.json"), 0600);
        QCOMPARE(permissions(blobPath(m_dir, image.id, "png")), 0600);
        QCOMPARE(entries(m_dir), (QStringList{"blobs", "board.json"}));
        // One file each for the RTF, RTFD and image tiles. Plain text and file lists live in the
        // document alone.
        QCOMPARE(entries(m_dir + "/blobs").size(), 3);

        const QJsonObject json = QJsonDocument::fromJson(readAll(m_dir + "/board.json")).object();
        const QJsonArray tiles = json["tiles"].toArray();
        // Records keep the order of the tile list, so index 1 is the RTF tile, 2 the RTFD tile, 3
        // the image and 4 the file list.
        QCOMPARE(tiles[1].toObject()["kind"].toString(), QStringLiteral("rtf"));
        QCOMPARE(tiles[2].toObject()["kind"].toString(), QStringLiteral("rtfd"));
        QCOMPARE(tiles[3].toObject()["kind"].toString(), QStringLiteral("image"));
        // Fields without a value are left out, not written empty: the image has no text and the
        // file list has no bookmarks.
        QVERIFY(!tiles[3].toObject().contains("text"));
        QVERIFY(!tiles[4].toObject().contains("fileBookmarks"));
        QVERIFY(!readAll(m_dir + "/board.json").contains("PNG"));

        Board loaded(m_dir);
        loadBoard(*loaded.model);
        QCOMPARE(loaded.model->tiles(), model.tiles());
        QCOMPARE(loaded.model->archive(), (QList<Tile>{newArchived, oldArchived}));
        QCOMPARE(loaded.model->colorOrder(), model.colorOrder());
        QCOMPARE(loaded.model->excludedAppKeys(), model.excludedAppKeys());
        QCOMPARE(loaded.model->archiveCenterX(), 0.9);
        QCOMPARE(loaded.model->archiveCenterY(), 0.1);
        QCOMPARE(loaded.model->archiveZRank(), 8);
        // One above the highest of the board ranks 7, 9 and 1 and the archive's own rank 8, so 9 +
        // 1. The archived tiles have 50 and 60.
        QCOMPARE(loaded.model->nextZRank(), 10); // archived ranks do not count
        QVERIFY(loaded.model->canSave());
    }

    // Texts of megabytes take the parallel paths: encoded in pieces while the file is written,
    // read in chunks, decoded and checked for duplicates on worker threads.
    void longTextsRoundTrip()
    {
        // Mixes what makes encoding and decoding hard: two- and three-byte characters, a surrogate
        // pair, quotes, backslashes and control characters that need escapes. The running number
        // makes each line different, so a piece lost, repeated or swapped would show.
        QString mixed;
        for (int i = 0; mixed.size() < 3 << 20; ++i)
            mixed +=
                QString::fromUtf16(u"line \u00e9\u6f22 \"q\" \\ \U0001F600 tab\t\u0001 ") + QString::number(i) + "\n";
        const QString ascii(3 << 20, QLatin1Char('a'));
        Board board(m_dir);
        Tile plain = makeTile(TileContent::plain(mixed), 3);
        plain.sourceAppName = mixed.left(300000);
        const Tile rich = makeTile(TileContent::rich("{\\rtf1 x}", ascii, RichFormat::Rtf), 2);
        // The tile takes its bytes from this file when loaded, so they must equal the data given
        // to the tile above.
        writeFile(blobPath(m_dir, rich.id, "rtf"), "{\\rtf1 x}");
        const Tile files = makeTile(TileContent::files({"/short", "/" + ascii.left(400000)}, {}), 1);
        board.model->setTiles({plain, rich, files, makeTile(TileContent::plain("small"), 0)});
        board.model->setArchive({makeTile(TileContent::plain(ascii + "b"), -1)});
        QVERIFY(saveBoard(*board.model));

        // Builds the same document by hand and encodes it in one go. saveBoard() writes its long
        // texts in pieces, and the comparison shows that the two ways give the same bytes.
        BoardFile file;
        file.colorOrder = board.model->colorOrder();
        file.excludedAppKeys = board.model->excludedAppKeys();
        for (const Tile &tile : board.model->tiles())
            file.tiles.append(makeRecord(tile));
        // The archive is optional in the file format and has to be given a value before records
        // can be appended.
        file.archive.emplace();
        for (const Tile &tile : board.model->archive())
            file.archive->append(makeRecord(tile));
        file.archiveZRank = board.model->archiveZRank();
        const QByteArray written = readAll(m_dir + "/board.json");
        // Makes sure the document is as large as the test needs. The two all-ASCII texts and the
        // mixed one have at least 3 MiB each, so 9 MiB is the least to expect.
        QVERIFY(written.size() > 8 << 20);
        QCOMPARE(written, *encodeBoardFile(file));
        QCOMPARE(readRegularFile(m_dir + "/board.json"), written);

        Board loaded(m_dir);
        loadBoard(*loaded.model);
        QCOMPARE(loaded.model->tiles(), board.model->tiles());
        QCOMPARE(loaded.model->archive(), board.model->archive());
    }

    // The next rank is one above the highest of the board tiles and the archive itself: ranks 3,
    // 12 and 5 with archive 4 give 13. The negative row shows that the search doesn't start from
    // 0: the highest of -7, -3 and -9 is -3, which gives -2.
    void loadingSortsTheArchiveAndComputesTheNextRank_data()
    {
        QTest::addColumn<QList<qint64>>("boardRanks");
        QTest::addColumn<qint64>("archiveRank");
        QTest::addColumn<qint64>("nextRank");
        QTest::newRow("empty board") << QList<qint64>{} << qint64(0) << qint64(1);
        QTest::newRow("board tile highest") << QList<qint64>{3, 12, 5} << qint64(4) << qint64(13);
        QTest::newRow("archive highest") << QList<qint64>{3} << qint64(20) << qint64(21);
        QTest::newRow("negative ranks") << QList<qint64>{-7, -3} << qint64(-9) << qint64(-2);
    }

    // The archived tiles all have rank 100, far above each row, so counting them by mistake would
    // fail the check. Their dates 5, 9, 5 and 7 for a, b, c and d sort to b, d, a, c, with a still
    // before c.
    void loadingSortsTheArchiveAndComputesTheNextRank()
    {
        QFETCH(QList<qint64>, boardRanks);
        QFETCH(qint64, archiveRank);
        QFETCH(qint64, nextRank);
        Board board(m_dir);
        QList<Tile> tiles;
        for (qint64 rank : boardRanks)
            tiles.append(makeTile(TileContent::plain(QString::number(rank)), 1, rank));
        board.model->setTiles(tiles);
        // Equal dates keep their document order (a stable sort).
        const Tile a = makeTile(TileContent::plain("a"), 5, 100);
        const Tile b = makeTile(TileContent::plain("b"), 9, 100);
        const Tile c = makeTile(TileContent::plain("c"), 5, 100);
        const Tile d = makeTile(TileContent::plain("d"), 7, 100);
        board.model->setArchive({a, b, c, d});
        board.model->setArchiveZRank(archiveRank);
        QVERIFY(saveBoard(*board.model));

        Board loaded(m_dir);
        loadBoard(*loaded.model);
        QCOMPARE(loaded.model->archive(), (QList<Tile>{b, d, a, c}));
        QCOMPARE(loaded.model->nextZRank(), nextRank);
    }

    // A first start is not an error. Loading finds no document, leaves the board empty and doesn't
    // even create the folder, and the first rank handed out is 1.
    void missingDocumentLeavesTheBoardEmptyAndWritesNothing()
    {
        Board board(m_dir);
        loadBoard(*board.model);
        QVERIFY(board.model->tiles().isEmpty());
        QCOMPARE(board.model->nextZRank(), 1);
        QVERIFY(!QFileInfo::exists(m_dir));
    }

    // Most rows change one thing in a document that is otherwise valid, so the refusal can only
    // come from that change. An empty file counts as damaged, unlike a missing one.
    void damagedDocumentIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray valid = plainDocument();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << valid.left(valid.size() / 2);
        // The byte 0xFF can't occur anywhere in UTF-8, so decoding must fail even though the JSON
        // around it is intact.
        QTest::newRow("invalid UTF-8") << QByteArray(valid).replace("kept", "ke\xfft");
        QTest::newRow("version 2") << QByteArray(valid).replace("\"version\":1", "\"version\":2");
        QTest::newRow("wrong type") << QByteArray(valid).replace("\"zRank\":4", "\"zRank\":\"4\"");
        // The id starts 6 bytes after the start of its key and is 36 characters long. Ids become
        // file names in the data folder, so one made of path steps must never be accepted.
        QTest::newRow("path in id") << QByteArray(valid).replace(valid.mid(valid.indexOf("\"id\":\"") + 6, 36),
                                                                 "../../../../../../../../../../../../");
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\x03", 4);
    }

    // Saving is switched off first so that the check after loading shows loading switched it on.
    // That is allowed only because the damaged file has been moved away and a save can no longer
    // overwrite it.
    void damagedDocumentIsSetAside()
    {
        QFETCH(QByteArray, bytes);
        writeFile(m_dir + "/board.json", bytes);
        Board board(m_dir);
        board.model->setCanSave(false); // setting aside allows saving again
        loadBoard(*board.model);
        QVERIFY(board.model->tiles().isEmpty());
        QVERIFY(board.model->canSave());
        // Exactly one entry: the document was moved, not copied, and its bytes are kept unchanged
        // under the new name.
        QCOMPARE(entries(m_dir), QStringList{corruptName()});
        QCOMPARE(readAll(m_dir + "/" + corruptName()), bytes);

        // The next change writes a fresh document.
        board.model->setTiles({makeTile(TileContent::plain("fresh"), 1)});
        QVERIFY(saveBoard(*board.model));
        Board again(m_dir);
        loadBoard(*again.model);
        QCOMPARE(again.model->tiles().size(), 1);
    }

    // A folder in the document's place can't be read as one, but it is moved aside like a damaged
    // file, with the folder kept as it is.
    void documentThatIsAFolderIsSetAside()
    {
        QVERIFY(QDir().mkpath(m_dir + "/board.json"));
        Board board(m_dir);
        loadBoard(*board.model);
        QVERIFY(board.model->tiles().isEmpty());
        QVERIFY(QFileInfo(m_dir + "/" + corruptName()).isDir());
    }

    // The fake clock stands still, so all three documents want the same name. The first two names
    // are taken and must stay untouched, so the new one gets counter 3.
    void settingAsideNeverReplacesAnEarlierDamagedDocument()
    {
        writeFile(m_dir + "/board.json", "damaged twice");
        writeFile(m_dir + "/" + corruptName(), "damaged once");
        writeFile(m_dir + "/" + corruptName(startSeconds, 2), "damaged before");
        Board board(m_dir);
        board.model->setCanSave(false);
        loadBoard(*board.model);
        QVERIFY(board.model->canSave());
        QCOMPARE(readAll(m_dir + "/" + corruptName()), QByteArray("damaged once"));
        QCOMPARE(readAll(m_dir + "/" + corruptName(startSeconds, 2)), QByteArray("damaged before"));
        QCOMPARE(readAll(m_dir + "/" + corruptName(startSeconds, 3)), QByteArray("damaged twice"));
        // The next change writes a fresh document beside the three kept.
        board.model->setTiles({makeTile(TileContent::plain("fresh"), 1)});
        QVERIFY(saveBoard(*board.model));
        QVERIFY(readAll(m_dir + "/board.json").contains("fresh"));
        // Three set-aside documents and the fresh board.json.
        QCOMPARE(entries(m_dir).size(), 4);
    }

    // A folder that is read-only at start and writable later: the document that could not be
    // moved is still there to recover, changes stay in memory.
    void aDocumentThatCannotBeSetAsideIsNeverReplaced()
    {
        SmallFileSystem fs("64k");
        // Mounting needs rights that not every machine grants, so the test is skipped there and
        // not failed.
        if (!fs.mounted())
            QSKIP("cannot mount a small tmpfs here to make the folder read-only");
        const QString dir = fs.path() + "/Tesserine";
        writeFile(dir + "/board.json", "damaged");
        QVERIFY(fs.makeReadOnly());
        Board board(dir);
        loadBoard(*board.model);
        QVERIFY(board.model->tiles().isEmpty());
        QVERIFY(!board.model->canSave());

        // Making the folder writable doesn't switch saving back on. The damaged document is still
        // in place and a save would now succeed in replacing it, so canSave() has to stay false
        // for this model.
        QVERIFY(fs.makeWritable());
        board.model->setTiles({makeTile(TileContent::plain("fresh"), 1)});
        QVERIFY(!saveBoard(*board.model));
        QCOMPARE(readAll(dir + "/board.json"), QByteArray("damaged"));
        QCOMPARE(entries(dir), QStringList{"board.json"});
    }

    // Links planted in the board folder lead no read and no write outside it.
    void linksInTheBoardFolderAreNeverFollowed_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("data file to /etc/passwd") << "passwd";
        QTest::newRow("data file to a picture outside") << "picture";
        QTest::newRow("board.json to a document outside") << "document";
        QTest::newRow("blobs to a folder outside") << "blobs";
    }

    // Everything outside carries the names and the image id that the board inside would look for.
    // If a link were followed, a readable tile would appear, so a failure shows in the texts, on
    // the clipboard or in the watch.
    void linksInTheBoardFolderAreNeverFollowed()
    {
        QFETCH(QString, link);
        // Beside the board folder and under the same temporary root, so it is removed with it. The
        // random number keeps the rows apart.
        const QString outside = m_root.path() + "/outside-" + QString::number(QRandomGenerator::global()->generate());
        const QUuid imageId = QUuid::createUuid();
        const QString imageFile = canonicalIdString(imageId) + ".png";
        const QByteArray picture = test::filledPng(QSize(8, 8), Qt::red);
        // A plain tile and an image tile.
        const auto document = [&](const QString &text) {
            const QJsonObject plain{{"id", canonicalIdString(QUuid::createUuid())},
                                    {"createdAt", 2},
                                    {"centerX", 0.5},
                                    {"centerY", 0.5},
                                    {"zRank", 2},
                                    {"kind", "plain"},
                                    {"text", text}};
            const QJsonObject image{{"id", canonicalIdString(imageId)},
                                    {"createdAt", 1},
                                    {"centerX", 0.5},
                                    {"centerY", 0.5},
                                    {"zRank", 1},
                                    {"kind", "image"}};
            const QJsonObject board{{"version", 1}, {"colorOrder", QJsonArray()}, {"tiles", QJsonArray{plain, image}}};
            return QJsonDocument(board).toJson(QJsonDocument::Compact);
        };
        writeFile(outside + "/picture.png", picture);
        writeFile(outside + "/board.json", document("outside"));
        writeFile(outside + "/" + imageFile, picture);
        QVERIFY(QDir().mkpath(m_dir));
        if (link == "document")
            QVERIFY(QFile::link(outside + "/board.json", m_dir + "/board.json"));
        else
            writeFile(m_dir + "/board.json", document("inside"));
        // The blobs link leads to the folder that already holds a picture under the image tile's
        // file name, so following it would find a match. In the document row nothing in blobs is a
        // link, only board.json is.
        if (link == "blobs") {
            QVERIFY(QFile::link(outside, m_dir + "/blobs"));
        } else {
            QVERIFY(QDir().mkpath(m_dir + "/blobs"));
            const QString blob = m_dir + "/blobs/" + imageFile;
            if (link == "passwd")
                QVERIFY(QFile::link("/etc/passwd", blob));
            else if (link == "picture")
                QVERIFY(QFile::link(outside + "/picture.png", blob));
            else
                writeFile(blob, picture);
        }
        // Read before the watch starts, because these reads would be recorded as access to the
        // outside folder too.
        const QByteArray passwd = readAll("/etc/passwd");
        const QByteArray outsideDocument = readAll(outside + "/board.json");
        const QStringList outsideEntries = entries(outside);

        AccessWatch watch(outside);
        Board board(m_dir);
        BoardModel &model = *board.model;
        loadBoard(model);
        QStringList texts;
        for (const Tile &tile : model.tiles()) {
            // An image tile that was kept by mistake shows up as "<other>" in the comparison
            // below. Copying each tile checks the second way out, from a data file to the
            // clipboard.
            texts << (tile.content.isPlain() ? tile.content.asPlain()->text : QStringLiteral("<other>"));
            copyTileToPasteboard(model, tile.id);
        }
        // What the link stood for never reaches the board or the clipboard.
        QCOMPARE(texts, link == "document" ? QStringList() : QStringList{"inside"});
        QVERIFY(!board.pasteboard.dataForType(PasteboardType::png));

        // What was set aside.
        const QString aside =
            m_dir + "/" +
            (link == "blobs" ? QStringLiteral("blobs.corrupt-%1").arg(qint64(startSeconds + Date::referenceUnixSeconds))
                             : corruptName());
        // The link itself is renamed and still points to its old target. Moving the target instead
        // would have changed the outside folder.
        if (link == "document" || link == "blobs") {
            QVERIFY(QFileInfo(aside).isSymLink());
            QCOMPARE(QFileInfo(aside).symLinkTarget(),
                     QFileInfo(outside + (link == "blobs" ? "" : "/board.json")).absoluteFilePath());
        } else {
            QVERIFY(QFileInfo(m_dir + "/blobs/" + imageFile).isSymLink()); // dropped, not removed
        }
        // In the blobs row, loading has to leave a real folder where the link was, so that the
        // data files written below have a place inside the board folder.
        QVERIFY(QFileInfo(m_dir + "/blobs").isDir() || link == "document");
        QVERIFY(!QFileInfo(m_dir + "/blobs").isSymLink());

        // New data files and documents land inside; removing a tile's files removes a link only.
        const QUuid fresh = QUuid::createUuid();
        QVERIFY(writeBlob(model, picture, fresh, "png"));
        QVERIFY(!QFileInfo(blobPath(m_dir, fresh, "png")).isSymLink());
        QCOMPARE(readAll(blobPath(m_dir, fresh, "png")), picture);
        QCOMPARE(permissions(m_dir + "/blobs"), 0700);
        // The image tile was dropped while loading, but its file name may still be a link here.
        // Deleting has to work on the link, which the unchanged outside files confirm further
        // down.
        deleteBlobs(model, imageId);
        model.setTiles({makeTile(TileContent::plain("fresh"), 1)});
        QVERIFY(saveBoard(model));
        QVERIFY(!QFileInfo(m_dir + "/board.json").isSymLink());

        // Nothing outside was opened, read, written, moved or changed.
        QCOMPARE(watch.events(), QStringList());
        // These reads come after the watch has been asked, since they would add events of their
        // own.
        QCOMPARE(entries(outside), outsideEntries);
        QCOMPARE(readAll(outside + "/board.json"), outsideDocument);
        QCOMPARE(readAll(outside + "/" + imageFile), picture);
        QCOMPARE(readAll("/etc/passwd"), passwd);
    }

    // Whatever modes a restore or another program left, the folders are 0700 and the files
    // 0600 once Tesserine has started, the set-aside document included.
    void loadingMakesTheFolderAndItsFilesPrivate_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        QTest::newRow("open to everyone") << 0777 << 0666;
        QTest::newRow("readable by everyone") << 0755 << 0644;
    }

    // Runs loading twice: once on a sound document, which must load and be tightened, and once on
    // a damaged one, whose set-aside copy must be tightened as well.
    void loadingMakesTheFolderAndItsFilesPrivate()
    {
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        Board board(m_dir);
        const Tile image = makeTile(TileContent::image("png bytes"), 1);
        QVERIFY(writeBlob(*board.model, "png bytes", image.id, "png"));
        board.model->setTiles({image});
        QVERIFY(saveBoard(*board.model));
        const QString blob = blobPath(m_dir, image.id, "png");
        // Sets the modes with chmod, which the process's umask doesn't reduce, so the rows get
        // exactly the modes they name.
        const auto loosen = [&] {
            QCOMPARE(::chmod(QFile::encodeName(m_dir).constData(), mode_t(folderMode)), 0);
            QCOMPARE(::chmod(QFile::encodeName(m_dir + "/blobs").constData(), mode_t(folderMode)), 0);
            QCOMPARE(::chmod(QFile::encodeName(m_dir + "/board.json").constData(), mode_t(fileMode)), 0);
            QCOMPARE(::chmod(QFile::encodeName(blob).constData(), mode_t(fileMode)), 0);
        };
        loosen();

        Board loaded(m_dir);
        loadBoard(*loaded.model);
        QCOMPARE(loaded.model->tiles(), board.model->tiles());
        QCOMPARE(permissions(m_dir), 0700);
        QCOMPARE(permissions(m_dir + "/blobs"), 0700);
        QCOMPARE(permissions(m_dir + "/board.json"), 0600);
        QCOMPARE(permissions(blob), 0600);

        // Overwriting in place keeps the mode, and the first load has already tightened it to
        // 0600. Loosening again is needed for the second check to mean anything.
        writeFile(m_dir + "/board.json", "{");
        loosen();
        Board damaged(m_dir);
        loadBoard(*damaged.model);
        QCOMPARE(permissions(m_dir + "/" + corruptName()), 0600);
        QCOMPARE(permissions(m_dir), 0700);
    }

    // Other writers use lower-case ids; the board keeps its tiles and writes them upper case.
    void lowerCaseIdsAreReadAndWrittenUpperCase()
    {
        const QUuid plainId = QUuid::createUuid();
        const QUuid imageId = QUuid::createUuid();
        // The file has the upper-case name while the document below spells the same id in lower
        // case. It is found only if the path comes from the parsed id and not from the text in the
        // document.
        writeFile(blobPath(m_dir, imageId, "png"), "png bytes");
        const QJsonObject plain{{"id", canonicalIdString(plainId).toLower()},
                                {"createdAt", 2},
                                {"centerX", 0.5},
                                {"centerY", 0.5},
                                {"zRank", 2},
                                {"kind", "plain"},
                                {"text", "lower"}};
        const QJsonObject image{{"id", canonicalIdString(imageId).toLower()},
                                {"createdAt", 1},
                                {"centerX", 0.5},
                                {"centerY", 0.5},
                                {"zRank", 1},
                                {"kind", "image"}};
        const QJsonObject document{{"version", 1}, {"colorOrder", QJsonArray()}, {"tiles", QJsonArray{plain, image}}};
        writeFile(m_dir + "/board.json", QJsonDocument(document).toJson(QJsonDocument::Compact));

        Board board(m_dir);
        loadBoard(*board.model);
        QCOMPARE(board.model->tiles().size(), 2);
        QCOMPARE(board.model->tiles()[0].id, plainId);
        QCOMPARE(board.model->tiles()[1].content, TileContent::image("png bytes"));
        // No set-aside document: lower-case ids are valid input, not damage.
        QCOMPARE(entries(m_dir), (QStringList{"blobs", "board.json"}));

        QVERIFY(saveBoard(*board.model));
        const QByteArray saved = readAll(m_dir + "/board.json");
        QVERIFY(saved.contains(canonicalIdString(plainId).toLatin1()));
        QVERIFY(saved.contains(canonicalIdString(imageId).toLatin1()));
        QVERIFY(!saved.contains(canonicalIdString(plainId).toLower().toLatin1()));
    }

    // Each row leaves one record without usable content, through its data file, a field it needs
    // or a kind that isn't known. The expected result is the same for all of them.
    void recordsWhoseContentIsGoneAreDropped_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("damage");
        QTest::newRow("image without its file") << "image"
                                                << "missing";
        QTest::newRow("rtf without its file") << "rtf"
                                              << "missing";
        QTest::newRow("rtfd file is a folder") << "rtfd"
                                               << "folder";
        QTest::newRow("png is a dangling link") << "image"
                                                << "dangling";
        QTest::newRow("rtf is a link loop") << "rtf"
                                            << "loop";
        QTest::newRow("png is a fifo") << "image"
                                       << "fifo";
        QTest::newRow("plain without text") << "plain"
                                            << "noText";
        QTest::newRow("files without paths") << "files"
                                             << "noPaths";
        QTest::newRow("files with an empty list") << "files"
                                                  << "emptyPaths";
        QTest::newRow("unknown kind") << "video"
                                      << "none";
    }

    // The bad record comes first and a good image record second. One bad record must cost only its
    // own tile: the other still loads, and the document as a whole is not treated as damaged.
    void recordsWhoseContentIsGoneAreDropped()
    {
        QFETCH(QString, kind);
        QFETCH(QString, damage);
        const QUuid keptId = QUuid::createUuid();
        const QUuid droppedId = QUuid::createUuid();
        QJsonObject dropped{{"id", canonicalIdString(droppedId)},
                            {"createdAt", 2},
                            {"centerX", 0.5},
                            {"centerY", 0.5},
                            {"zRank", 2},
                            {"kind", kind}};
        if (damage == "emptyPaths")
            dropped["filePaths"] = QJsonArray();
        // Gives the record its text where it has a use, so that the damage named by the row is the
        // only thing wrong with it.
        if (damage != "noText" && kind != "files")
            dropped["text"] = "t";
        const QJsonObject kept{{"id", canonicalIdString(keptId)},
                               {"createdAt", 1},
                               {"centerX", 0.5},
                               {"centerY", 0.5},
                               {"zRank", 1},
                               {"kind", "image"}};
        // Also creates the blobs folder, which the links and the fifo made below need.
        writeFile(blobPath(m_dir, keptId, "png"), "png bytes");
        const QString ext = kind == "image" ? QStringLiteral("png") : kind;
        const QString path = blobPath(m_dir, droppedId, ext);
        // Opening a fifo for reading normally waits until somebody writes to it, so loading must
        // refuse it without hanging at start. The loop is a link to itself, which can't be
        // resolved to any file. Rows with other damage leave the path empty.
        if (damage == "folder")
            QVERIFY(QDir().mkpath(path));
        else if (damage == "dangling")
            QVERIFY(QFile::link(m_dir + "/nowhere", path));
        else if (damage == "loop")
            QVERIFY(QFile::link(path, path));
        else if (damage == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const QJsonObject document{{"version", 1}, {"colorOrder", QJsonArray()}, {"tiles", QJsonArray{dropped, kept}}};
        writeFile(m_dir + "/board.json", QJsonDocument(document).toJson(QJsonDocument::Compact));

        Board board(m_dir);
        loadBoard(*board.model);
        QCOMPARE(board.model->tiles().size(), 1);
        QCOMPARE(board.model->tiles()[0].id, keptId);
        QCOMPARE(board.model->tiles()[0].content, TileContent::image("png bytes"));
        QVERIFY(QFileInfo::exists(m_dir + "/board.json")); // not set aside
        QCOMPARE(entries(m_dir), (QStringList{"blobs", "board.json"}));
    }

    // List position decides, not the date: "later" has the newer date 40 against 30 but comes
    // second, so it goes. A board tile beats an archived one even when the archived one is older.
    // "Same text" differs in case and stays.
    void duplicatesAreRemovedAtLoadWithTheirFiles()
    {
        Board board(m_dir);
        BoardModel &model = *board.model;
        const Tile first = makeTile(TileContent::plain("same text"), 30, 3);
        const Tile later = makeTile(TileContent::plain("  same text\n"), 40, 4);
        const Tile other = makeTile(TileContent::plain("Same text"), 20, 2);
        const Tile archivedCopy = makeTile(TileContent::plain("other"), 50, 1);
        const Tile archivedOriginal = makeTile(TileContent::plain("other"), 10, 1);
        const Tile image = makeTile(TileContent::image("png"), 5);
        const Tile imageCopy = makeTile(TileContent::image("png"), 4);
        // The plain tile gets data files it has no use for. Removing a duplicate has to clear
        // every kind of file under its id, not just the one its content would suggest.
        for (const Tile &tile : {later, image, imageCopy})
            writeFile(blobPath(m_dir, tile.id, "png"), "png");
        writeFile(blobPath(m_dir, later.id, "rtf"), "stray");
        model.setTiles({first, later, other, archivedCopy, image});
        model.setArchive({imageCopy, archivedOriginal});
        QVERIFY(saveBoard(model));

        Board loaded(m_dir);
        loadBoard(*loaded.model);
        // Board tiles win over archived ones, newer list positions over older.
        QCOMPARE(loaded.model->tiles(), (QList<Tile>{first, other, archivedCopy, image}));
        QVERIFY(loaded.model->archive().isEmpty());
        QVERIFY(!QFileInfo::exists(blobPath(m_dir, later.id, "png")));
        QVERIFY(!QFileInfo::exists(blobPath(m_dir, later.id, "rtf")));
        QVERIFY(!QFileInfo::exists(blobPath(m_dir, imageCopy.id, "png")));
        QVERIFY(QFileInfo::exists(blobPath(m_dir, image.id, "png")));
        // The clean-up was saved.
        Board again(m_dir);
        QVERIFY(!removeDuplicateTiles(*again.model));
        loadBoard(*again.model);
        QCOMPARE(again.model->tiles(), loaded.model->tiles());
    }

    // "kept" lists the indexes that remain, and the first of equal texts is the one that does.
    // Equal means the same after trimming white space at both ends and after Unicode
    // normalisation, with case still counting.
    void duplicateRuleMatchesSameContent_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("kept");
        QTest::newRow("surrounding whitespace") << QStringList{"a b", "\n a b \t"} << QList<int>{0};
        QTest::newRow("case differs") << QStringList{"Text", "text"} << QList<int>{0, 1};
        QTest::newRow("composed and decomposed")
            << QStringList{QString::fromUtf16(u"caf\u00e9"), QString::fromUtf16(u"cafe\u0301")} << QList<int>{0};
        // The Kelvin sign and the Greek question mark decompose to a plain "K" and ";". An
        // all-ASCII text can therefore equal one that isn't, and a shortcut must not rule that
        // out.
        QTest::newRow("decomposes to ASCII") << QStringList{"K;", QString::fromUtf16(u"\u212a\u037e")} << QList<int>{0};
        // "abd" has the length of "abc" but other text and stays. "abc " is longer but trims to
        // "abc" and goes.
        QTest::newRow("same length, other text") << QStringList{"abc", "abd", "abc "} << QList<int>{0, 1};
        // Both trim to nothing and so count as the same text.
        QTest::newRow("empty and blank") << QStringList{"", "  \n"} << QList<int>{0};
        // Texts of this length get their keys on worker threads, next to short ones.
        const QString longText(300000, QLatin1Char('x'));
        QTest::newRow("long, surrounding whitespace")
            << QStringList{"short", longText + "a b", "\n" + longText + "a b \t", " short"} << QList<int>{0, 1};
        QTest::newRow("long, composed and decomposed")
            << QStringList{longText + QString::fromUtf16(u"caf\u00e9"), longText + QString::fromUtf16(u"cafe\u0301")}
            << QList<int>{0};
        // Normalised in pieces (the rule itself is slow on long texts of this kind, hence the
        // shorter length): accents, reordered marks, Hangul, marks outside the BMP.
        QString composed;
        QString decomposed;
        // Adds whole groups, so no character is cut in half at the end. A composed group is 11
        // UTF-16 units, so the loop stops after 1819 rounds at 20009 units. The other text gets
        // the same number of groups and is longer.
        while (composed.size() < 20000) {
            composed += QString::fromUtf16(u"caf\u00e9 \u00f1\u0323\ud55c\U0001D15F\u0f73");
            decomposed +=
                QString::fromUtf16(u"cafe\u0301 n\u0323\u0303\u1112\u1161\u11ab\U0001D158\U0001D165\u0f71\u0f72");
        }
        // The added "x" makes the third text differ only at its very end, so it stays: a
        // comparison that stopped early would drop it.
        QTest::newRow("accented, composed and decomposed")
            << QStringList{composed, decomposed, composed + "x"} << QList<int>{0, 2};
        QTest::newRow("long, same length, other text")
            << QStringList{longText + "abc", longText + "abd", longText + "abc"} << QList<int>{0, 1};
    }

    // Works on the model in memory, without a document. The tiles share one date and differ in
    // their ids, so the comparison also proves which copy was kept.
    void duplicateRuleMatchesSameContent()
    {
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, kept);
        Board board(m_dir);
        QList<Tile> tiles;
        for (const QString &text : texts)
            tiles.append(makeTile(TileContent::plain(text), 1));
        board.model->setTiles(tiles);
        removeDuplicateTiles(*board.model);
        QList<Tile> expected;
        for (int index : kept)
            expected.append(tiles[index]);
        QCOMPARE(board.model->tiles(), expected);
        // The same verdicts as the rule used when capturing.
        for (int i = 0; i < texts.size(); ++i) {
            // Looks at each pair once. If the capture rule calls an earlier text the same, the
            // later one must not be among those kept.
            for (int j = 0; j < i; ++j) {
                if (sameContent(tiles[j].content, tiles[i].content))
                    QVERIFY(!kept.contains(i));
            }
        }
    }

    // A hand-edited document may give two records the same id; the copy that goes must not take
    // the files of the one that stays.
    void duplicateWithARepeatedIdKeepsTheSharedFile()
    {
        // The two records differ only in their dates and share one data file. Deleting files by
        // the id of the dropped copy would leave the remaining tile without its image at the next
        // start.
        const QString id = canonicalIdString(QUuid::createUuid());
        const QString record = QStringLiteral("{\"id\":\"%1\",\"createdAt\":%2,\"centerX\":0.5,\"centerY\":0.5,"
                                              "\"zRank\":1,\"kind\":\"image\"}");
        writeFile(m_dir + "/board.json", QStringLiteral("{\"version\":1,\"colorOrder\":[],\"tiles\":[%1,%2]}")
                                             .arg(record.arg(id).arg(2), record.arg(id).arg(1))
                                             .toUtf8());
        writeFile(m_dir + "/blobs/" + id + ".png", "png");
        Board board(m_dir);
        loadBoard(*board.model);
        QCOMPARE(board.model->tiles().size(), 1);
        QVERIFY(QFileInfo::exists(m_dir + "/blobs/" + id + ".png"));
    }

    // Saving makes the folder again, with mode 0700, but has only the records to write. The data
    // file of the rich tile is gone for good, so its record is dropped at the next load.
    void folderRemovedBehindOurBackIsRecreated()
    {
        Board board(m_dir);
        BoardModel &model = *board.model;
        const Tile rich = makeTile(TileContent::rich("{\\rtf1}", "", RichFormat::Rtf), 2);
        QVERIFY(writeBlob(model, "{\\rtf1}", rich.id, "rtf"));
        model.setTiles({rich, makeTile(TileContent::plain("text"), 1)});
        QVERIFY(saveBoard(model));
        QVERIFY(QDir(m_dir).removeRecursively());
        QVERIFY(saveBoard(model));
        QCOMPARE(permissions(m_dir), 0700);
        Board loaded(m_dir);
        loadBoard(*loaded.model);
        QCOMPARE(loaded.model->tiles().size(), 1); // the rich tile lost its file
        QVERIFY(loaded.model->tiles()[0].content.isPlain());
    }

    // A writer that is killed leaves a hidden file: a dot, the name of the target, another dot and
    // six random characters. Loading removes those in both folders, and the target files stay as
    // they are.
    void loadingRemovesTemporariesOfAKilledWriter()
    {
        Board board(m_dir);
        BoardModel &model = *board.model;
        const Tile image = makeTile(TileContent::image("\x89PNG"), 1);
        QVERIFY(writeBlob(model, "\x89PNG", image.id, "png"));
        model.setTiles({image});
        QVERIFY(saveBoard(model));
        const QString blob = QFileInfo(blobPath(m_dir, image.id, "png")).fileName();
        for (const QString &leftover : {m_dir + "/.board.json.a1B2c3", m_dir + "/blobs/." + blob + ".Zz9Yy8"}) {
            QFile file(leftover);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("half written");
        }
        // Hidden too, but not named after a target, so it must stay. The clean-up may not take
        // each file that starts with a dot.
        QFile unrelated(m_dir + "/.keep");
        QVERIFY(unrelated.open(QIODevice::WriteOnly));
        unrelated.close();

        Board loaded(m_dir);
        loadBoard(*loaded.model);
        QCOMPARE(loaded.model->tiles(), model.tiles());
        QCOMPARE(entries(m_dir), (QStringList{".keep", "blobs", "board.json"}));
        QCOMPARE(entries(m_dir + "/blobs"), QStringList{blob});
    }

    // The refusal comes before any disk access: saveBoard() returns false and the folder isn't
    // even created.
    void savingIsSkippedWhileNotAllowed()
    {
        Board board(m_dir);
        board.model->setTiles({makeTile(TileContent::plain("x"), 1)});
        board.model->setCanSave(false);
        QVERIFY(!saveBoard(*board.model));
        QVERIFY(!QFileInfo::exists(m_dir));
    }

    void unwritableNumbersLeaveThePreviousDocument()
    {
        Board board(m_dir);
        board.model->setTiles({makeTile(TileContent::plain("x"), 1)});
        QVERIFY(saveBoard(*board.model));
        const QByteArray before = readAll(m_dir + "/board.json");
        Tile broken = makeTile(TileContent::plain("y"), 1);
        // JSON has no way to write NaN, so the save has to fail. The document saved before must
        // still be there byte for byte.
        broken.centerX = qQNaN();
        board.model->setTiles({broken});
        QVERIFY(!saveBoard(*board.model));
        QCOMPARE(readAll(m_dir + "/board.json"), before);
    }

    void readOnlyFolderFailsQuietly()
    {
        SmallFileSystem fs("1m");
        const QString dir = fs.path() + "/Tesserine";
        // Root may write regardless of permission bits, so for root only a read-only mount gives
        // the situation tested here. Other users can do without the mount.
        if (::geteuid() == 0 && !fs.mounted())
            QSKIP("running as root without the right to mount: permissions cannot make a folder read-only");
        Board board(fs.mounted() ? dir : m_dir);
        const QString used = board.model->environment().boardDirectory;
        board.model->setTiles({makeTile(TileContent::plain("before"), 1)});
        QVERIFY(saveBoard(*board.model));
        const QByteArray before = readAll(used + "/board.json");
        if (fs.mounted())
            QVERIFY(fs.makeReadOnly());
        else
            QVERIFY(QFile::setPermissions(used, QFile::ReadOwner | QFile::ExeOwner));

        const QList<Tile> changed{makeTile(TileContent::plain("after"), 2)};
        // A failed save changes neither the tiles in memory nor canSave(), so a later save can
        // succeed once the folder is writable again. Compare this with a damaged document that
        // couldn't be moved, which does switch saving off.
        board.model->setTiles(changed);
        QVERIFY(!saveBoard(*board.model));
        QVERIFY(!writeBlob(*board.model, "png", changed[0].id, "png"));
        deleteBlobs(*board.model, changed[0].id);
        QCOMPARE(board.model->tiles(), changed);
        QCOMPARE(readAll(used + "/board.json"), before);
        QVERIFY(board.model->canSave());
        // Without write permission the temporary root couldn't delete what is in this folder at
        // the end of the run.
        QFile::setPermissions(used, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void fullDiskKeepsTheOldDocument()
    {
        SmallFileSystem fs("64k");
        if (!fs.mounted())
            QSKIP("cannot mount a small tmpfs here; the injected write failures below cover the same path");
        const QString dir = fs.path() + "/Tesserine";
        Board board(dir);
        board.model->setTiles({makeTile(TileContent::plain("small"), 1)});
        QVERIFY(saveBoard(*board.model));
        const QByteArray before = readAll(dir + "/board.json");

        // 200000 characters can't fit on a 64 KiB file system, so the write runs out of space
        // partway. The old document stays intact, and the half-written temporary must be removed.
        board.model->setTiles({makeTile(TileContent::plain(QString(200000, QLatin1Char('x'))), 2)});
        QVERIFY(!saveBoard(*board.model));
        QVERIFY(!writeBlob(*board.model, QByteArray(200000, 'p'), QUuid::createUuid(), "png"));
        QCOMPARE(readAll(dir + "/board.json"), before);
        QCOMPARE(entries(dir), (QStringList{"blobs", "board.json"}));
        QVERIFY(entries(dir + "/blobs").isEmpty());
    }

    // failingWrite() takes at most 1000 bytes a call, which turns the indexes into positions. In
    // the long rows call 0 writes the bytes before the first text, whose 600000 bytes then take
    // about 600 calls. So 1 is its start, 400 lies inside it and 700 falls in the second text of
    // 300000 bytes.
    void failedWritesLeaveTheOldFileAndNoTemporary_data()
    {
        QTest::addColumn<int>("failWriteAt");
        QTest::addColumn<bool>("failFsync");
        QTest::addColumn<int>("textLength");
        QTest::newRow("first write") << 0 << false << 20000;
        QTest::newRow("write in the middle") << 5 << false << 20000;
        QTest::newRow("fsync") << -1 << true << 20000;
        // Long texts are written as pieces of their own, after the bytes before them.
        QTest::newRow("long text, its first write") << 1 << false << 600000;
        QTest::newRow("long text, a later write") << 400 << false << 600000;
        QTest::newRow("long text, the second one") << 700 << false << 600000;
        QTest::newRow("long text, fsync") << -1 << true << 600000;
    }

    void failedWritesLeaveTheOldFileAndNoTemporary()
    {
        QFETCH(int, failWriteAt);
        QFETCH(bool, failFsync);
        QFETCH(int, textLength);
        Board board(m_dir);
        board.model->setTiles({makeTile(TileContent::plain("before"), 1)});
        QVERIFY(saveBoard(*board.model));
        const QByteArray before = readAll(m_dir + "/board.json");

        // Reset only after the first save, which ran without the hooks and gave the old document
        // that has to survive.
        g_writeCalls = 0;
        g_failWriteAt = failWriteAt;
        setFileWriteCallsForTesting({failingWrite, failFsync ? failingFsync : nullptr});
        board.model->setTiles({makeTile(TileContent::plain(QString(textLength, QLatin1Char('y'))), 2),
                               makeTile(TileContent::plain(QString(textLength / 2, QLatin1Char('z'))), 3)});
        QVERIFY(!saveBoard(*board.model));
        // Starts the count again so that the data file meets the same failure as the document did.
        g_writeCalls = 0;
        // Sized so that the failing call is reached: index 400 gives 402000 bytes and so 402
        // calls. For small indexes 20000 bytes, or 20 calls, are enough.
        QVERIFY(!writeBlob(*board.model, QByteArray(std::max(20000, (failWriteAt + 2) * 1000), 'p'),
                           board.model->tiles()[0].id, "png"));
        setFileWriteCallsForTesting({});
        QCOMPARE(readAll(m_dir + "/board.json"), before);
        QCOMPARE(entries(m_dir), (QStringList{"blobs", "board.json"}));
        QVERIFY(entries(m_dir + "/blobs").isEmpty());
    }

    void aFailedSaveWarnsDevelopersWithoutTheContent_data()
    {
        QTest::addColumn<bool>("folderIsAFile");
        QTest::newRow("the write fails") << false;
        QTest::newRow("the folder cannot be made") << true;
    }

    // Fails the save in one of two places, at the first write or earlier, when the folder can't be
    // made because a plain file has its name. Both must give exactly one warning that names the
    // folder.
    void aFailedSaveWarnsDevelopersWithoutTheContent()
    {
        QFETCH(bool, folderIsAFile);
        Board board(m_dir);
        const QString secret = QStringLiteral("a copied password 7f3a");
        board.model->setTiles({makeTile(TileContent::plain(secret), 1)});
        if (folderIsAFile) {
            writeFile(m_dir, "not a folder");
        } else {
            g_writeCalls = 0;
            g_failWriteAt = 0;
            setFileWriteCallsForTesting({failingWrite, nullptr});
        }
        // Started after the setup, so the single warning counted below can only come from the
        // save.
        test::LogCapture log;
        QVERIFY(!saveBoard(*board.model));
        setFileWriteCallsForTesting({});
        const QStringList warnings = log.texts(QtWarningMsg, QStringLiteral("tesserine.storage"));
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains(m_dir), qPrintable(warnings[0]));
        // Tiles hold whatever was copied, passwords included, so their text must not reach any
        // captured message, not just the warning.
        QVERIFY(!log.anyContains(secret));
    }

    // Kills a writer at random moments: the document is always the old or the new one.
    void killedWriterLeavesOldOrNewDocument()
    {
        QVERIFY(makePrivateDirectory(m_dir));
        const QString path = m_dir + "/board.json";
        // The two contents differ in both letter and length, so a short, mixed or half-replaced
        // file equals neither of them.
        const QByteArray a(3 << 20, 'a');
        const QByteArray b(2 << 20, 'b');
        // Puts a whole document in place first. If the child dies before it has finished a single
        // write, there is still an old document to find.
        QVERIFY(writeFileAtomically(path, a));
        for (int round = 0; round < 12; ++round) {
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            // The child never leaves this loop, so it can't return into the test run. It ends only
            // by the signal below.
            if (child == 0) {
                for (int i = 0;; ++i)
                    writeFileAtomically(path, i % 2 ? a : b);
            }
            ::usleep(useconds_t(QRandomGenerator::global()->bounded(2000, 40000)));
            ::kill(child, SIGKILL);
            // Waiting for the child makes sure that the writer is gone before the file is read,
            // and leaves no zombie behind.
            int status = 0;
            ::waitpid(child, &status, 0);
            const QByteArray now = readAll(path);
            QVERIFY2(now == a || now == b, qPrintable(QString::number(now.size())));
        }
    }

    // Each file holds its own extension as content, so a mix-up between them would show.
    void blobsAreWrittenAndDeletedByExtension()
    {
        Board board(m_dir);
        BoardModel &model = *board.model;
        const QUuid id = QUuid::createUuid();
        for (const QString &ext : blobExtensions())
            QVERIFY(writeBlob(model, ext.toUtf8(), id, ext));
        // Only the extensions in blobExtensions() are accepted. The extension becomes part of a
        // path, so "../x" has to be refused, and "json" is refused simply for not being on the
        // list.
        QVERIFY(!writeBlob(model, "x", id, "../x"));
        QVERIFY(!writeBlob(model, "x", id, "json"));
        QCOMPARE(readAll(blobPath(m_dir, id, "rtfd")), QByteArray("rtfd"));

        // The extension given here is the one to keep: the files of the same id with other
        // extensions go. Without it, all of them go.
        deleteBlobs(model, id, QStringLiteral("rtf"));
        QCOMPARE(entries(m_dir + "/blobs"), QStringList{canonicalIdString(id) + ".rtf"});
        deleteBlobs(model, id);
        QVERIFY(entries(m_dir + "/blobs").isEmpty());
        deleteBlobs(model, id); // nothing left: no error
    }

    // The tile limit, colour slots and archive corner are re-checked after reading, and what
    // they change is saved.
    void loadRunsTheBoardOperations()
    {
        boardLoadSteps() = defaultBoardLoadSteps();
        Board board(m_dir);
        QList<Tile> tiles;
        // Seventy tiles, newest first, with distinct texts so that none is removed as a duplicate.
        // The count is above the tile limit, as the check after loading confirms.
        for (int i = 0; i < 70; ++i) {
            Tile tile = makeTile(TileContent::plain(QString::number(i)), 1000 - i, i + 1);
            tile.sourceBundleIdentifier = QStringLiteral("org.example.Editor");
            tiles.append(tile);
        }
        board.model->setTiles(tiles);
        board.model->setColorOrder({"org.example.Editor"});
        QVERIFY(saveBoard(*board.model));

        Board loaded(m_dir);
        loadBoard(*loaded.model);
        // The limit itself isn't repeated here. The test takes the count it finds and checks that
        // the first tiles of the list stayed and that the others went to the archive, with none
        // lost.
        const qsizetype onBoard = loaded.model->tiles().size();
        QVERIFY(onBoard < 70);
        QCOMPARE(onBoard + loaded.model->archive().size(), 70);
        QCOMPARE(loaded.model->tiles(), tiles.mid(0, onBoard));
        QVERIFY(loaded.model->appColorSlots().contains("org.example.Editor"));
        QVERIFY(loaded.model->archiveCenterX() && loaded.model->archiveCenterY());

        // Loads once more with the steps switched off, so what this model shows can only come from
        // the file. That proves the first load saved its changes.
        Board again(m_dir);
        boardLoadSteps() = {};
        loadBoard(*again.model);
        QCOMPARE(again.model->tiles().size(), onBoard);
        QCOMPARE(again.model->archive(), loaded.model->archive());
        QCOMPARE(again.model->archiveCenterX(), loaded.model->archiveCenterX());
    }

    void loadCallsTheRemainingStepsInOrder()
    {
        writeFile(m_dir + "/board.json", plainDocument());
        QStringList calls;
        // The lambdas refer to the local list of calls, so they mustn't outlive this test.
        // cleanup() puts the default steps back.
        boardLoadSteps().rebuildAppColorSlots = [&](BoardModel &m) {
            // By the first step the tiles are already loaded, and by the second the next rank is
            // set: 4 in the document, so 5. If either check fails, its lambda returns early and
            // the missing entry also fails the comparison of the order.
            QCOMPARE(m.tiles().size(), 1);
            calls << "slots";
        };
        boardLoadSteps().applyTileLimitChange = [&](BoardModel &m) {
            QCOMPARE(m.nextZRank(), 5);
            calls << "limit";
        };
        boardLoadSteps().placeArchiveAtDefaultCorner = [&](BoardModel &) { calls << "corner"; };
        Board board(m_dir);
        loadBoard(*board.model);
        QCOMPARE(calls, (QStringList{"slots", "limit", "corner"}));

        // A damaged document ends loading before them.
        calls.clear();
        // Replaces the sound document with a cut-off one. With nothing loaded, the steps must not
        // run on the empty board.
        writeFile(m_dir + "/board.json", "{");
        Board damaged(m_dir);
        loadBoard(*damaged.model);
        QVERIFY(calls.isEmpty());
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestBoardStorage)
#include "test_board_storage.moc"
