// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/capture/ContentCapture.h"
#include "board/capture/PasteboardWatcher.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/BoardPreferences.h"
#include "board/storage/BoardDocument.h"
#include "board/storage/BoardStorage.h"
#include "platform/AtomicFile.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWorkspace.h"
#include "support/FakeBoard.h"
#include "support/Images.h"
#include "support/ManualCaptureQueue.h"
#include "support/SmallFileSystem.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <limits>
#include <memory>
#include <unistd.h>

using namespace tesserine;

namespace {

// Two foreign applications that copies can come from. The tests tell them apart by
// bundleIdentifier, and the editor's localizedName must also turn up as the sourceAppName of a
// captured tile.
const RunningApplication editor = FakeWorkspace::app(QStringLiteral("org.example.Editor"), QStringLiteral("Editor"));
const RunningApplication browser = FakeWorkspace::app(QStringLiteral("org.example.Browser"), QStringLiteral("Browser"));

// Puts a model on fake services, so time, the front application and the pasteboard change only
// when a test says so. The usual course is setFrontmost, startWatching, copyText, tick, then a
// look at texts(), sourceOfFirst() and pending(). The accessors dereference model, so they must
// not be called once a test has reset it.
struct Board : test::FakeBoard {

    RunningApplication own() const { return workspace.ownApp(); }

    // Starts a new pasteboard change and then puts a string on it, as another application would.
    // It gives no notice, so a watcher finds the copy only on its next tick unless
    // announceArrival() follows.
    void copyText(const QString &text)
    {
        pasteboard.beginForeignCopy();
        pasteboard.offerString(text);
    }
    // One poll interval (exactly one tick of the watcher's timer).
    void tick(int ticks = 1) { scheduler.advance(pollInterval * ticks); }

    // The tiles' texts in model order, newest copy first: after copying "one" and then "two" the
    // list is two, one. Content that is not plain text shows as <other>, so a picture keeps its
    // place in the compared order.
    QStringList texts() const
    {
        QStringList result;
        for (const Tile &tile : model->tiles())
            result << (tile.content.asPlain() ? tile.content.asPlain()->text : QStringLiteral("<other>"));
        return result;
    }
    // value(0) yields a default tile when the board is empty, so a missing tile makes the
    // comparison fail instead of reading past the end of the list.
    std::optional<QString> sourceOfFirst() const { return model->tiles().value(0).sourceBundleIdentifier; }
    // True while the model has not recorded the pasteboard's current change: the copy is unseen,
    // being read, unreadable so far or waiting for a retry. Capturing, rejecting and giving up all
    // bring the two counts together, so false alone does not prove that a tile was made.
    bool pending() const { return pasteboard.changeCount() != model->lastChangeCount; }
};

// A board whose copies are read on a capture queue the test finishes by hand.
struct QueuedBoard : Board {
    test::ManualCaptureQueue queue;

    // The base has already built a model without this queue, so a second one is built from the
    // altered environment and replaces it. Board size and operations belong to a model and have to
    // be set up again on the new one.
    QueuedBoard()
    {
        BoardEnvironment env = environment();
        env.captureQueue = &queue;
        model = std::make_unique<BoardModel>(env);
        model->setBoardSize(QSizeF(1440, 900));
        attachBoardOperations(*model);
    }
    // Announcing only arranges a poll. The read starts when the scheduler next runs, so callers
    // follow this with runPending().
    void copyAndAnnounce(const QString &text)
    {
        copyText(text);
        pasteboard.announceArrival();
    }
};

QByteArray pngBytes()
{
    return test::filledPng(QSize(20, 10), Qt::darkCyan);
}

// A PNG of about 360 kB: noise does not compress.
QByteArray noisePng()
{
    // 300 x 300 pixels of 4 bytes are 360 000 bytes before encoding, and random values leave PNG
    // almost nothing to squeeze out.
    QImage image(300, 300, QImage::Format_ARGB32);
    // The fixed seed gives the same picture on each call, so a second call yields equal bytes and
    // a test can rely on the size.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate();
    }
    return test::encodedImage(image, "PNG");
}

// Every write(2) of the atomic file writes, and optionally a failure for lack of space.
int g_writeCalls = 0;
// An errno value for countedWrite to fail with, or 0 to let writes through. Both globals outlive a
// test function, so a test sets them before it installs the hook and passes {} to
// setFileWriteCallsForTesting afterwards.
int g_writeError = 0;
// Counts the call before deciding its outcome, so failed attempts are counted too. A failure looks
// as it does from write(2): errno is set and -1 is returned.
ssize_t countedWrite(int fd, const void *buffer, size_t count)
{
    ++g_writeCalls;
    if (g_writeError) {
        errno = g_writeError;
        return -1;
    }
    return ::write(fd, buffer, count);
}

// Turns the words of a data row into applications. Any other word, the empty string included,
// means no application, so a misspelt row would quietly test the absent case.
std::optional<RunningApplication> optionalApp(const QString &which, const Board &board)
{
    if (which == QLatin1String("editor"))
        return editor;
    if (which == QLatin1String("browser"))
        return browser;
    if (which == QLatin1String("own"))
        return board.own();
    return std::nullopt;
}

} // namespace

// Follows copies from a new change count on the pasteboard to a tile, a rejection, a retry or
// giving up. Qt Test runs each private slot as a test and calls the slot with the same name plus
// _data first to get its rows. Every test builds its own board, so only the write hook and its two
// globals can carry over from one to the next.
class PasteboardWatcherTest : public QObject {
    Q_OBJECT

private slots:
    // The second start must change nothing: with two timers or two observers, polls and
    // activations would be handled twice. The copy made beforehand shows that starting takes the
    // current change count as already seen.
    void startingTwiceMakesOneTimerAndOneObserver()
    {
        Board board;
        board.copyText(QStringLiteral("copied before launch"));
        startWatching(*board.model);
        startWatching(*board.model);
        QCOMPARE(board.scheduler.repeatingCount(), 1);
        QCOMPARE(board.workspace.observerCount(), 1);

        board.tick(3);
        QVERIFY2(board.model->tiles().isEmpty(), "a copy made before launch is not captured");

        board.copyText(QStringLiteral("after"));
        board.tick();
        QCOMPARE(board.texts(), QStringList{QStringLiteral("after")});
    }

    // The order of choice is the stable front, then the last other application, then the present
    // front. Each row leaves out one more of the earlier candidates, and the last two have nothing
    // usable left.
    void sourceOfAPendingCopy_data()
    {
        QTest::addColumn<QString>("stableFront");
        QTest::addColumn<QString>("lastOtherApp");
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("expected");

        QTest::newRow("the stable front first") << "editor"
                                                << "browser"
                                                << "browser"
                                                << "editor";
        QTest::newRow("then the last other application") << ""
                                                         << "editor"
                                                         << "browser"
                                                         << "editor";
        QTest::newRow("then the front") << ""
                                        << ""
                                        << "browser"
                                        << "browser";
        QTest::newRow("never this application") << ""
                                                << ""
                                                << "own"
                                                << "";
        QTest::newRow("none at all") << ""
                                     << ""
                                     << ""
                                     << "";
    }

    void sourceOfAPendingCopy()
    {
        QFETCH(QString, stableFront);
        QFETCH(QString, lastOtherApp);
        QFETCH(QString, front);
        QFETCH(QString, expected);
        Board board;
        // The fields are set directly and no watcher is started, so the test sees only the choice
        // itself and not how ticks and activations fill the fields.
        board.model->stableFront = optionalApp(stableFront, board);
        board.model->lastOtherApp = optionalApp(lastOtherApp, board);
        const auto source = resolveSourceApplication(*board.model, optionalApp(front, board));
        const auto want = optionalApp(expected, board);
        // Presence is compared first because the identifier can be read only when both sides hold
        // an application.
        QCOMPARE(source.has_value(), want.has_value());
        if (want)
            QCOMPARE(source->bundleIdentifier, want->bundleIdentifier);
    }

    // By the time the tick sees the copy, the board is already in front. The source is still the
    // editor, because the tick before the copy had settled on it and activating this application
    // does not replace it.
    void switchingToTheBoardWithinOneTickKeepsTheSource()
    {
        Board board;
        board.workspace.setFrontmost(editor);
        startWatching(*board.model);
        // An idle tick with the editor in front, so that it is the stable front before anything is
        // copied.
        board.tick();

        board.copyText(QStringLiteral("from the editor"));
        board.workspace.activate(board.own());
        board.tick();
        QCOMPARE(board.texts(), QStringList{QStringLiteral("from the editor")});
        QCOMPARE(board.sourceOfFirst(), editor.bundleIdentifier);
        QCOMPARE(board.model->tiles().first().sourceAppName, editor.localizedName);
    }

    // With the stable front cleared, resolution falls to its second choice. A text copied out of a
    // tile is thus credited to the editor, the last foreign application seen, and not to the
    // board.
    void copyInsideTheBoardGoesToTheLastOtherApplication()
    {
        Board board;
        board.workspace.setFrontmost(editor);
        startWatching(*board.model);
        board.tick();
        board.workspace.activate(board.own());
        board.tick(2); // idle ticks with the board in front clear the stable front only
        QVERIFY(!board.model->stableFront);

        board.copyText(QStringLiteral("typed in a tile"));
        board.tick();
        QCOMPARE(board.sourceOfFirst(), editor.bundleIdentifier);
    }

    // All three candidates fail here: there is no stable front, no other application was seen, and
    // the front is this application. The copy still becomes a tile, only without a source.
    void copyInsideTheBoardWithNoOtherApplicationSeenIsUnknown()
    {
        Board board;
        board.workspace.setFrontmost(board.own());
        startWatching(*board.model);
        board.tick();

        board.copyText(QStringLiteral("typed in a tile"));
        board.tick();
        QCOMPARE(board.model->tiles().size(), 1);
        // A tile without a source still needs a key to be grouped or excluded by, and appKey()
        // supplies "unknown" for it.
        QCOMPARE(appKey(board.model->tiles().first()), QStringLiteral("unknown"));
        QVERIFY(!board.model->tiles().first().sourceAppName);
    }

    // An activation may move the stable front only while nothing is pending. Otherwise switching
    // from the editor to the browser right after a copy would credit the editor's text to the
    // browser.
    void activationWhileACopyIsPendingKeepsItsSource()
    {
        Board board;
        board.workspace.setFrontmost(editor);
        startWatching(*board.model);
        board.tick();

        board.copyText(QStringLiteral("from the editor"));
        board.workspace.activate(browser);
        QCOMPARE(board.model->stableFront->bundleIdentifier, editor.bundleIdentifier);
        board.tick();
        QCOMPARE(board.sourceOfFirst(), editor.bundleIdentifier);

        // With nothing pending an activation is taken at once, before the next idle tick.
        board.workspace.setFrontmost(std::nullopt);
        board.workspace.activate(browser);
        // No tick runs between the activation and this copy, so the browser can only have become
        // the source through the activation itself.
        board.copyText(QStringLiteral("from the browser"));
        board.tick();
        QCOMPARE(board.sourceOfFirst(), browser.bundleIdentifier);
    }

    // No tick runs in this test, so both fields got the editor from startWatching(). Neither
    // activation names a foreign application, and both fields must keep it.
    void activationOfNoneOrThisApplicationChangesNothing()
    {
        Board board;
        board.workspace.setFrontmost(editor);
        startWatching(*board.model);
        board.workspace.activate(std::nullopt);
        board.workspace.activate(board.own());
        QCOMPARE(board.model->stableFront->bundleIdentifier, editor.bundleIdentifier);
        QCOMPARE(board.model->lastOtherApp->bundleIdentifier, editor.bundleIdentifier);
    }

    // A marker is a pasteboard type offered next to the text. Its presence alone rejects the copy,
    // as no data is given for it.
    void rejectedCopiesAreConsumed_data()
    {
        QTest::addColumn<QString>("marker"); // empty: the source is excluded instead
        QTest::newRow("concealed") << "org.nspasteboard.ConcealedType";
        QTest::newRow("transient") << "org.nspasteboard.TransientType";
        QTest::newRow("auto-generated") << "org.nspasteboard.AutoGeneratedType";
        QTest::newRow("password manager") << "com.agilebits.onepassword";
        QTest::newRow("excluded application") << "";
    }

    // Rejecting is final: the change count is recorded at once, nothing waits for a retry and no
    // board document is written. If the copy stayed pending, each later poll would look at the
    // secret again.
    void rejectedCopiesAreConsumed()
    {
        QFETCH(QString, marker);
        Board board;
        board.workspace.setFrontmost(editor);
        // The exclusion is in place before watching starts, so the copy meets it on its first
        // poll.
        if (marker.isEmpty())
            board.model->setExcludedAppKeys({appKey(editor)});
        startWatching(*board.model);
        board.tick();

        board.copyText(QStringLiteral("secret"));
        if (!marker.isEmpty())
            board.pasteboard.offer(marker);
        board.tick();
        QVERIFY(board.model->tiles().isEmpty());
        QVERIFY(!board.pending());
        QVERIFY(!board.model->unresolvedChangeCount);
        QVERIFY(!QFile::exists(boardDocumentPath(board.dir.path())));

        // Allowing the application later does not bring the consumed copy back.
        board.model->setExcludedAppKeys({});
        board.tick(3);
        QVERIFY(board.model->tiles().isEmpty());
    }

    // Ticks fall on multiples of 0.4 s and the copy is made at 0.05 s, so the first failed read is
    // at 0.4 s. Data after 2.3 s arrives at 2.35 s and is read at 2.4 s, exactly 2 s after that
    // failure, which still counts. Data after 3.0 s arrives at 3.05 s, when the tick at 2.8 s has
    // already given up.
    void lateDataIsCapturedWithinTheTimeout_data()
    {
        QTest::addColumn<double>("dataAfter"); // seconds after the copy
        QTest::addColumn<bool>("captured");
        QTest::newRow("soon") << 0.5 << true;
        QTest::newRow("just within 2 s of the first failed read") << 2.3 << true;
        QTest::newRow("after the copy was given up") << 3.0 << false;
    }

    // A type can be offered before its data exists, so an empty read does not mean an empty copy.
    // The watcher keeps trying for a while and then records the change, so that it does not poll a
    // dead promise for ever.
    void lateDataIsCapturedWithinTheTimeout()
    {
        QFETCH(double, dataAfter);
        QFETCH(bool, captured);
        Board board;
        board.workspace.setFrontmost(editor);
        startWatching(*board.model);

        // The copy lands just after a tick; the first failed read is one tick later.
        board.scheduler.advance(0.05);
        board.pasteboard.beginForeignCopy();
        board.pasteboard.offer(PasteboardType::string); // promised, not there yet
        // Late data belongs to the same change. The count noted here must be the one recorded at
        // the end, whether the text was captured or given up.
        const qint64 count = board.pasteboard.changeCount();
        board.scheduler.advance(dataAfter);
        board.pasteboard.provideLater(PasteboardType::string, QByteArrayLiteral("late text"));
        board.tick(3);

        QCOMPARE(board.texts(), captured ? QStringList{QStringLiteral("late text")} : QStringList{});
        QCOMPARE(board.model->lastChangeCount, count);
        QVERIFY(!board.model->unresolvedChangeCount);
    }

    // Text of nothing but white space is treated like data that has not arrived: still pending
    // after two ticks (0.8 s) and dropped after eight (3.2 s), past the 2 s limit.
    void whitespaceOnlyCopyIsGivenUp()
    {
        Board board;
        startWatching(*board.model);
        board.copyText(QStringLiteral(" \n\t "));
        board.tick(2);
        QVERIFY(board.pending());
        board.tick(6);
        QVERIFY(!board.pending());
        QVERIFY(board.model->tiles().isEmpty());
    }

    // The time limit belongs to a change count. Were it to run on from the first copy, whose first
    // failed read was at 0.4 s, the second would be dropped before its data is there at 3.2 s.
    void aNewCopyReplacesAPendingOneAndRestartsTheTimeout()
    {
        Board board;
        startWatching(*board.model);
        board.pasteboard.beginForeignCopy();
        board.pasteboard.offer(PasteboardType::string);
        board.tick(4); // 1.6 s unreadable

        board.pasteboard.beginForeignCopy();
        board.pasteboard.offer(PasteboardType::string);
        board.tick(4); // 1.6 s for the new copy: 3.2 s after the first, still within its own 2 s
        board.pasteboard.provideLater(PasteboardType::string, QByteArrayLiteral("second"));
        // This tick is at 3.6 s, 1.6 s after the second copy's first failed read at 2.0 s.
        board.tick();
        QCOMPARE(board.texts(), QStringList{QStringLiteral("second")});
    }

    // Here the data is readable and only storing it fails, so the 2 s limit does not apply. The
    // clipboard still holds the picture, and giving up would lose a copy that can be kept once the
    // obstacle is gone.
    void aTileThatCannotBeMadeIsRetriedUntilItCanBe()
    {
        Board board;
        board.workspace.setFrontmost(editor);
        startWatching(*board.model);
        // Nothing can be written under blobs/ while a plain file stands in its place.
        const QString blobs = board.dir.path() + QStringLiteral("/blobs");
        {
            QFile blocker(blobs);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        board.pasteboard.beginForeignCopy();
        board.pasteboard.offer(PasteboardType::png, pngBytes());
        // 10 ticks are 4 s, twice the limit for unreadable copies.
        board.tick(10); // far beyond the timeout for unreadable copies
        QVERIFY(board.model->tiles().isEmpty());
        QVERIFY(board.pending());
        QCOMPARE(board.model->unresolvedChangeCount, board.pasteboard.changeCount());

        QVERIFY(QFile::remove(blobs));
        // One tick is enough, because this kind of failure is retried on every poll. The growing
        // waits are kept for a lack of space.
        board.tick();
        QCOMPARE(board.model->tiles().size(), 1);
        QVERIFY(board.model->tiles().first().content.isImage());
        QVERIFY(!board.pending());
    }

    // An image that does not fit on the disk and stays on the clipboard: tried again less and
    // less often instead of on every poll, and not written at all while the disk shows no room.
    void aCopyThatFindsNoRoomIsTriedLessAndLessOften_data()
    {
        QTest::addColumn<bool>("fullTmpfs");
        QTest::addColumn<int>("writesIn10s");
        // The free space shows it cannot fit: nothing is written.
        QTest::newRow("full 1 MiB tmpfs") << true << 0;
        // Only the write finds out (a quota): at 0.4, 0.8, 1.6, 3.2 and 6.4 s.
        QTest::newRow("writes fail for lack of space") << false << 5;
    }

    // Both rows run the same course: no tile while there is no room, a tile once there is, and
    // then a fresh failure to show that the waits start over. The rows differ in who notices the
    // shortage, the check of free space or the write itself.
    void aCopyThatFindsNoRoomIsTriedLessAndLessOften()
    {
        QFETCH(bool, fullTmpfs);
        QFETCH(int, writesIn10s);
        const QByteArray png = noisePng();
        // The picture has to be larger than the room left on the small file system, or the first
        // row would succeed at once.
        QVERIFY(png.size() > 300'000);
        test::SmallFileSystem fs("1m");
        if (fullTmpfs && !fs.mounted())
            QSKIP("cannot mount a small tmpfs here; the other row covers the back-off");
        if (fullTmpfs)
            QVERIFY(fs.fill(100 * 1024));

        Board board;
        BoardEnvironment environment = board.environment();
        if (fullTmpfs)
            environment.boardDirectory = fs.path() + QStringLiteral("/Tesserine");
        // The board directory comes from the environment at construction, so the model is rebuilt
        // to move it onto the small file system.
        board.model = std::make_unique<BoardModel>(environment);
        board.model->setBoardSize(QSizeF(1440, 900));
        attachBoardOperations(*board.model);
        board.workspace.setFrontmost(editor);
        startWatching(*board.model);

        g_writeCalls = 0;
        g_writeError = fullTmpfs ? 0 : EDQUOT;
        setFileWriteCallsForTesting({countedWrite, nullptr});
        board.pasteboard.beginForeignCopy();
        board.pasteboard.offer(PasteboardType::png, png);
        board.tick(25); // 10 s
        // Taken now, because the successful write further down goes through the same hook and adds
        // its own calls.
        const int writes = g_writeCalls;
        QVERIFY(board.model->tiles().isEmpty());
        QVERIFY(board.pending());

        // Room again: the copy is taken at its next try, within the longest wait.
        g_writeError = 0;
        if (fullTmpfs)
            QVERIFY(QFile::remove(fs.path() + QStringLiteral("/filler")));
        // The wait doubles up to fullDiskRetryLimit, so that many ticks plus one must include a
        // try, wherever in the current wait the room came back.
        board.tick(int(fullDiskRetryLimit / pollInterval) + 1);
        setFileWriteCallsForTesting({});
        QCOMPARE(writes, writesIn10s);
        QCOMPARE(board.model->tiles().size(), 1);
        QCOMPARE(board.model->tiles().first().content, TileContent::image(png));
        QVERIFY(!board.pending());

        // A later copy that fails gets its first retry after one interval again.
        g_writeCalls = 0;
        g_writeError = EDQUOT;
        setFileWriteCallsForTesting({countedWrite, nullptr});
        board.pasteboard.beginForeignCopy();
        board.pasteboard.offer(PasteboardType::png, pngBytes());
        // The first tick reads and fails, the second retries 0.4 s later, which makes two writes.
        // Had the long wait of the earlier copy been kept, there would be only one.
        board.tick(2);
        setFileWriteCallsForTesting({});
        QCOMPARE(g_writeCalls, 2);
    }

    // The pasteboard fetches nothing bigger than capture could keep, as the preference stands.
    void transfersAreLimitedToWhatCaptureKeeps()
    {
        Board board;
        // Zero limits to begin with, so the next comparison can only hold if startWatching() has
        // set them.
        board.pasteboard.setTransferLimits({0, 0});
        startWatching(*board.model);
        const TransferLimits withoutHugeCopies{hugeCopyByteLimit, defaultPictureTransferLimit};
        QCOMPARE(board.pasteboard.transferLimits(), withoutHugeCopies);
        board.preferences.setAcceptsHugeCopies(true);
        // The preference is read again on each poll, so a change takes effect one tick later
        // without restarting the watcher.
        board.tick();
        QCOMPARE(board.pasteboard.transferLimits(),
                 (TransferLimits{hugeCopyTransferLimit, hugeCopyTransferLimit, std::numeric_limits<qint64>::max()}));
        board.preferences.setAcceptsHugeCopies(false);
        board.tick();
        QCOMPARE(board.pasteboard.transferLimits(), withoutHugeCopies);
    }

    // Content equal to an existing tile makes no second tile; the tile moves to the front instead.
    // After one, two, one there are two tiles, with "one" leading.
    void aCopyOfATileRefreshesIt()
    {
        Board board;
        board.workspace.setFrontmost(editor);
        startWatching(*board.model);
        board.copyText(QStringLiteral("one"));
        board.tick();
        board.copyText(QStringLiteral("two"));
        board.tick();
        board.copyText(QStringLiteral("one"));
        board.tick();
        QCOMPARE(board.texts(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QVERIFY(QFile::exists(boardDocumentPath(board.dir.path())));
    }

    // A notice is only a shortcut to an earlier poll. The timer remains the means that finds
    // copies for which no notice comes.
    void aChangeNoticePollsAtOnce()
    {
        Board board;
        board.workspace.setFrontmost(editor);
        startWatching(*board.model);
        board.copyText(QStringLiteral("noticed"));
        board.pasteboard.announceArrival();
        // Runs what is due without moving the clock, so the timer cannot be what found this copy.
        board.scheduler.runPending();
        QCOMPARE(board.texts(), QStringList{QStringLiteral("noticed")});
        QCOMPARE(board.sourceOfFirst(), editor.bundleIdentifier);

        // Without a notice the timer still finds the copy.
        board.copyText(QStringLiteral("ticked"));
        board.scheduler.runPending();
        QCOMPARE(board.model->tileCount(), 1);
        board.tick();
        QCOMPARE(board.texts(), (QStringList{QStringLiteral("ticked"), QStringLiteral("noticed")}));
    }

    // Two notices before the read and more during it must add up to one read. The change stays
    // unrecorded while it is being read, so pending() alone could not keep a tick from starting
    // another.
    void noticesDuringAReadDoNotReadTheCopyTwice()
    {
        QueuedBoard board;
        startWatching(*board.model);
        board.copyAndAnnounce(QStringLiteral("one"));
        board.pasteboard.announceArrival();
        board.scheduler.runPending();
        QCOMPARE(board.queue.startedCount(), 1);

        // Notices and ticks while the copy is read start nothing of their own.
        board.pasteboard.announceArrival();
        board.scheduler.runPending();
        board.tick(2);
        QCOMPARE(board.queue.startedCount(), 1);
        QVERIFY(board.model->tiles().isEmpty());

        QVERIFY(board.queue.finishNext());
        // Gives a poll left over from the notices its chance to run. The started count below shows
        // that it found nothing new.
        board.scheduler.runPending();
        QCOMPARE(board.texts(), QStringList{QStringLiteral("one")});
        QCOMPARE(board.queue.startedCount(), 1);
        QVERIFY(!board.pending());
    }

    // One read runs at a time. This keeps the tiles in copy order, since a quick second read could
    // otherwise overtake a slow first one.
    void copiesMadeWhileOneIsReadBecomeTilesInOrder()
    {
        QueuedBoard board;
        startWatching(*board.model);
        board.copyAndAnnounce(QStringLiteral("first"));
        board.scheduler.runPending();
        board.copyAndAnnounce(QStringLiteral("second"));
        board.scheduler.runPending();
        QCOMPARE(board.queue.pendingCount(), 1);

        // The first copy's content is what was on the pasteboard when it was read.
        QVERIFY(board.queue.finishNext());
        QCOMPARE(board.texts(), QStringList{QStringLiteral("first")});
        // Finishing the first read starts the next at once, with no notice, tick or runPending()
        // in between.
        QCOMPARE(board.queue.pendingCount(), 1);
        QVERIFY(board.queue.finishNext());
        QCOMPARE(board.texts(), (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
        QVERIFY(!board.pending());
    }

    // The data file of a new tile is written durably with the read, off the main thread; the
    // tile is added once it is there, under the file's id.
    void aNewTilesDataFileIsWrittenWithTheRead_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("extension");
        QTest::newRow("PNG") << PasteboardType::png << noisePng() << QStringLiteral("png");
        QTest::newRow("RTF") << PasteboardType::rtf << QByteArray("{\\rtf1\\ansi styled words}")
                             << QStringLiteral("rtf");
    }
    // workNext() does the queue's part and holds back the result, and finishNext() hands it over.
    // Stopping between the two shows the complete file on disk while the board has no tile yet, so
    // a tile never refers to a file still to be written.
    void aNewTilesDataFileIsWrittenWithTheRead()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, extension);
        QueuedBoard board;
        startWatching(*board.model);
        board.pasteboard.beginForeignCopy();
        board.pasteboard.offer(type, bytes);
        board.pasteboard.announceArrival();
        board.scheduler.runPending();
        QVERIFY(board.queue.workNext());
        const QDir blobs(board.dir.path() + QStringLiteral("/blobs"));
        const QStringList files = blobs.entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first().endsWith(QLatin1Char('.') + extension));
        QFile written(blobs.filePath(files.first()));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), bytes);
        QVERIFY(board.model->tiles().isEmpty());

        QVERIFY(board.queue.finishNext());
        QCOMPARE(board.model->tiles().size(), 1);
        const Tile &tile = board.model->tiles().first();
        // The id is chosen before the tile exists, to name the file, and the tile must take over
        // that same id or it would not find its data.
        QCOMPARE(files.first(), canonicalIdString(tile.id) + QLatin1Char('.') + extension);
        QCOMPARE(blobs.entryList(QDir::Files), files);
        QVERIFY(!board.pending());

        // The same copy again refreshes that tile and writes nothing.
        board.pasteboard.beginForeignCopy();
        board.pasteboard.offer(type, bytes);
        board.pasteboard.announceArrival();
        board.scheduler.runPending();
        QVERIFY(board.queue.finishNext());
        QCOMPARE(board.model->tiles().size(), 1);
        QCOMPARE(blobs.entryList(QDir::Files), files);
    }

    // A data file that cannot be written leaves no tile and nothing half-written, and the copy
    // is tried again; one written for a read whose model is gone is removed.
    void aDataFileNoTileTakesIsNotLeftBehind()
    {
        // One picture serves both blocks, each with its own board: in the first the write fails,
        // in the second the model is gone before the result is delivered.
        const QByteArray png = noisePng();
        {
            QueuedBoard board;
            startWatching(*board.model);
            g_writeCalls = 0;
            g_writeError = EIO;
            setFileWriteCallsForTesting({countedWrite, nullptr});
            board.pasteboard.beginForeignCopy();
            board.pasteboard.offer(PasteboardType::png, png);
            board.pasteboard.announceArrival();
            board.scheduler.runPending();
            QVERIFY(board.queue.finishNext());
            setFileWriteCallsForTesting({});
            // Without this check the test would also pass if the failing hook had never been
            // reached.
            QVERIFY(g_writeCalls > 0);
            QVERIFY(board.model->tiles().isEmpty());
            QVERIFY(board.pending());
            const QDir blobs(board.dir.path() + QStringLiteral("/blobs"));
            // Hidden files are listed as well, so a leftover temporary file with a leading dot
            // would show up.
            QCOMPARE(blobs.entryList(QDir::Files | QDir::Hidden), QStringList());

            // The hook is gone and the copy still pending, so the next tick starts a second read,
            // which succeeds.
            board.tick();
            QVERIFY(board.queue.finishNext());
            QCOMPARE(board.model->tiles().size(), 1);
            QCOMPARE(blobs.entryList(QDir::Files | QDir::Hidden).size(), 1);
        }
        {
            QueuedBoard board;
            startWatching(*board.model);
            board.pasteboard.beginForeignCopy();
            board.pasteboard.offer(PasteboardType::png, png);
            board.pasteboard.announceArrival();
            board.scheduler.runPending();
            QVERIFY(board.queue.workNext());
            const QDir blobs(board.dir.path() + QStringLiteral("/blobs"));
            QCOMPARE(blobs.entryList(QDir::Files).size(), 1);
            board.model.reset();
            // The result finds no model to take it. Nothing would ever refer to the file, so
            // delivering the result has to remove it.
            QVERIFY(board.queue.finishNext());
            QCOMPARE(blobs.entryList(QDir::Files | QDir::Hidden), QStringList());
        }
    }

    // A text copied while a large picture's file is still being written comes after it.
    void aCopyMadeWhileAPictureIsWrittenComesAfterIt()
    {
        QueuedBoard board;
        startWatching(*board.model);
        board.pasteboard.beginForeignCopy();
        board.pasteboard.offer(PasteboardType::png, noisePng());
        board.pasteboard.announceArrival();
        board.scheduler.runPending();
        // The picture's file is written but its tile not yet added, which is the moment when a
        // second copy could slip in ahead of it.
        QVERIFY(board.queue.workNext());
        board.copyAndAnnounce(QStringLiteral("after the picture"));
        board.scheduler.runPending();
        QCOMPARE(board.queue.pendingCount(), 1);
        QVERIFY(board.queue.finishNext());
        QVERIFY(board.queue.finishNext());
        QCOMPARE(board.texts(), (QStringList{QStringLiteral("after the picture"), QStringLiteral("<other>")}));
        QVERIFY(board.model->tiles().last().content.isImage());
        QVERIFY(!board.pending());
    }

    // Two changes overlap: the foreign text being read and the application's own write. The read
    // already holds its content and still makes a tile, while the own write is recorded as seen
    // and never read.
    void ownWriteWhileACopyIsReadIsNotCaptured()
    {
        QueuedBoard board;
        startWatching(*board.model);
        board.copyAndAnnounce(QStringLiteral("theirs"));
        board.scheduler.runPending();

        board.pasteboard.clearContents();
        board.pasteboard.setString(QStringLiteral("ours"), PasteboardType::string);
        // Comes after the write, because the write changes the count that has to be recorded as
        // the application's own.
        noteOwnPasteboardWrite(*board.model);
        QVERIFY(board.queue.finishNext());
        board.tick(2);
        QCOMPARE(board.texts(), QStringList{QStringLiteral("theirs")});
        QCOMPARE(board.queue.startedCount(), 1);
        QVERIFY(!board.pending());
    }

    // A result may arrive after the model is destroyed. There is no board left to compare, so the
    // test is passed by reaching the end: the delivery must not touch the model.
    void aReadThatOutlivesItsModelIsDropped()
    {
        QueuedBoard board;
        startWatching(*board.model);
        QVERIFY(board.pasteboard.hasArrivalHandler());
        board.copyAndAnnounce(QStringLiteral("late"));
        board.scheduler.runPending();
        board.model.reset();
        QVERIFY(!board.pasteboard.hasArrivalHandler());
        QVERIFY(board.queue.finishNext());
        board.scheduler.runPending();
    }

    // Destroying the model must take away the timer and the observer, since both would call into
    // it. The copy, activation and ticks afterwards would set off any callback left behind.
    void theWatcherStopsWithItsModel()
    {
        Board board;
        startWatching(*board.model);
        board.model.reset();
        QCOMPARE(board.scheduler.repeatingCount(), 0);
        QCOMPARE(board.workspace.observerCount(), 0);
        board.copyText(QStringLiteral("after the model"));
        board.workspace.activate(editor);
        board.tick(3);
    }
};

// Defines main(). The .moc include after it is needed because a class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_MAIN(PasteboardWatcherTest)
#include "test_pasteboard_watcher.moc"
