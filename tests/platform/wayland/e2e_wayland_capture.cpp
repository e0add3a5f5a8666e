// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/capture/CopyBack.h"
#include "board/capture/PasteboardWatcher.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/BoardPreferences.h"
#include "board/storage/BoardDocument.h"
#include "board/storage/BoardStorage.h"
#include "platform/wayland/WaylandPasteboard.h"
#include "platform/wayland/WaylandWorkspace.h"
#include "support/Images.h"
#include "support/WatchedBoard.h"
#include "support/WaylandEndToEnd.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace tesserine;
using namespace tesserine::test;

namespace {

// The same identifier names the desktop entry, opens and focuses the window, and is expected as a
// tile's source. The viewer gets no desktop entry because only its identifier is compared.
const QString writerId = QStringLiteral("org.example.Writer");
const QString writerName = QStringLiteral("Example Writer");
const QString viewerId = QStringLiteral("org.example.Viewer");

// Feeds the data to wl-copy on its standard input. Without a --type argument wl-copy guesses the
// type from the bytes, so the image tests name theirs.
ToolResult wlCopy(const QByteArray &data, const QStringList &arguments = {})
{
    return runTool(QStringLiteral("wl-copy"), arguments, data, 10000);
}

// By default wl-paste adds a newline after text, which would break the exact comparisons made on
// the output.
ToolResult wlPaste(const QStringList &arguments = {})
{
    return runTool(QStringLiteral("wl-paste"), QStringList{QStringLiteral("--no-newline")} + arguments, {}, 10000);
}

// One MIME type comes per line; trimming removes the last line end, which would otherwise add an
// empty entry to the list.
QList<QByteArray> pastedTypes()
{
    return runTool(QStringLiteral("wl-paste"), {QStringLiteral("--list-types")}, {}, 10000).out.trimmed().split('\n');
}

// A QVERIFY that fails in here marks the test as failed but returns only from this helper, not
// from its caller. The file is closed when the function ends, which writes out what is still
// buffered.
void writeDesktopEntry(const QString &id, const QString &name)
{
    const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QVERIFY(QDir().mkpath(apps));
    QFile entry(apps + QLatin1Char('/') + id + QStringLiteral(".desktop"));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=true\n");
}

} // namespace

// The watcher with the real Wayland pasteboard and workspace, under a headless sway: copies made
// by other programs become tiles on disk attributed to the focused native window, and tiles
// copied back are served to other programs without being captured again.
class WaylandCaptureEndToEnd : public QObject {
    Q_OBJECT

public:
    explicit WaylandCaptureEndToEnd(WaylandSession &session) : m_session(session) {}

private:
    WaylandSession &m_session;
    // The board is built on the pasteboard and the workspace, so it is declared after them and
    // destroyed before them. All three serve the whole run: tiles pile up from test to test, which
    // is why the tests compare with a count or list taken at their own start.
    std::unique_ptr<WaylandPasteboard> m_pasteboard;
    std::unique_ptr<WaylandWorkspace> m_workspace;
    std::unique_ptr<WatchedBoard> m_board;

    std::optional<TileRecord> savedTile(const std::function<bool(const TileRecord &)> &matches) const
    {
        return m_board->savedTile(matches);
    }

    // The newest tile comes first. The count is tested before first(), which must not be called on
    // an empty list, and asPlain() before it is dereferenced, since it is null for a tile of
    // another kind.
    bool firstTileIsText(const QString &text) const
    {
        return m_board->model().tileCount() > 0 && m_board->model().tiles().first().content.asPlain() &&
               m_board->model().tiles().first().content.asPlain()->text == text;
    }

    // Another program's copy through the data-control helper, once its selection is set.
    QProcess *offer(const QStringList &arguments)
    {
        QProcess *source =
            m_session.startBackground(X11Session::helperPath(QStringLiteral("helper_wayland_source")), arguments);
        if (!source)
            return nullptr;
        // Only the first line is consumed, so that later output, such as the "send" that reports a
        // request for data, is left for the test to read.
        if (!source->waitForReadyRead(10000) || !source->readLine().startsWith("ready")) {
            // The helper is stopped here because the caller gets null and would have no handle
            // left to stop it with.
            m_session.stopBackground(source);
            return nullptr;
        }
        return source;
    }

    // Everything the board keeps on disk, to look for a secret in.
    QByteArray everythingOnDisk() const
    {
        // Joins the document and the files directly in the blobs folder into one buffer. One that
        // cannot be opened, such as a document not yet saved, adds nothing.
        QByteArray all;
        QFile document(m_board->documentPath());
        if (document.open(QIODevice::ReadOnly))
            all += document.readAll();
        const QDir blobs(boardDirectory(m_board->model()) + QStringLiteral("/blobs"));
        for (const QFileInfo &blob : blobs.entryInfoList(QDir::Files)) {
            QFile data(blob.filePath());
            if (data.open(QIODevice::ReadOnly))
                all += data.readAll();
        }
        return all;
    }

private slots:
    void initTestCase()
    {
        // Must come before the first copy: the window's title is just "Writer", so the name
        // expected as a tile's sourceAppName can come only from this entry.
        writeDesktopEntry(writerId, writerName);
        QVERIFY(m_session.openWindow(writerId, QStringLiteral("Writer")));

        m_pasteboard = std::make_unique<WaylandPasteboard>();
        QVERIFY(m_pasteboard->isConnected());
        m_workspace = std::make_unique<WaylandWorkspace>();
        QVERIFY(m_workspace->isConnected());
        // Checked before the board is built, so a board folder outside the session's own data
        // directory stops the run before anything is written there. A failure in initTestCase
        // makes Qt Test skip the tests.
        QVERIFY(defaultBoardDirectory().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        m_board = std::make_unique<WatchedBoard>(*m_pasteboard, *m_workspace);

        // The compositor reports the focus asynchronously. Until it does, the empty
        // RunningApplication stands in, which has no matching identifier, and the comparison is
        // simply tried again.
        QTRY_COMPARE_WITH_TIMEOUT(m_workspace->frontmostApplication().value_or(RunningApplication{}).bundleIdentifier,
                                  std::optional<QString>(writerId), 10000);
        // The interval is in seconds and qWait takes milliseconds: an interval of 0.5 would give
        // 500 + 100 = 600 ms, just over one tick.
        QTest::qWait(int(pollInterval * 1000) + 100); // one idle tick with the writer in front
    }

    void cleanupTestCase()
    {
        // Taken down in the reverse order of creation, so the board does not outlive the
        // pasteboard and workspace it was given.
        m_board.reset();
        m_workspace.reset();
        m_pasteboard.reset();
    }

    void textCopiedInAFocusedWindowIsSavedWithItsSource()
    {
        QVERIFY(wlCopy("copied in the writer").ok());
        const auto isCopy = [](const TileRecord &r) { return r.text == QStringLiteral("copied in the writer"); };
        QTRY_VERIFY_WITH_TIMEOUT(savedTile(isCopy).has_value(), 5000);
        // Copied out once, so that the checks below all look at the same record.
        const TileRecord record = *savedTile(isCopy);
        QCOMPARE(record.sourceBundleIdentifier, std::optional<QString>(writerId));
        QCOMPARE(record.sourceAppName, std::optional<QString>(writerName));
        QCOMPARE(record.kind, QStringLiteral("plain"));
    }

    void aPngCopyBecomesAnImageTileByteForByte()
    {
        // The exact bytes are kept to compare with later: the stored image must be what was
        // copied, not a fresh encoding of the same pixels.
        const QByteArray png = filledPng(QSize(48, 32), Qt::darkCyan);
        QVERIFY(wlCopy(png, {QStringLiteral("--type"), QStringLiteral("image/png")}).ok());
        QTRY_VERIFY_WITH_TIMEOUT(m_board->model().tileCount() > 0 && m_board->model().tiles().first().content.isImage(),
                                 5000);
        const Tile &tile = m_board->model().tiles().first();
        QCOMPARE(imageBytes(boardDirectory(m_board->model()), tile.id, *tile.content.asImage()), std::optional(png));
        const auto isImage = [](const TileRecord &r) { return r.kind == QStringLiteral("image"); };
        // A second wait, because a tile being in the model does not mean that the document on disk
        // has it already.
        QTRY_VERIFY_WITH_TIMEOUT(savedTile(isImage).has_value(), 5000);
        QCOMPARE(savedTile(isImage)->sourceBundleIdentifier, std::optional<QString>(writerId));
    }

    void aCopyWithThePasswordHintIsNeverRead()
    {
        const int before = m_board->model().tileCount();
        QProcess *source =
            offer({QStringLiteral("--text"), QStringLiteral("hunter2 secret"), QStringLiteral("--password-hint")});
        QVERIFY(source);
        // Waits until the watcher has dealt with this very change. Without that, the unchanged
        // tile count below could merely mean that no poll had happened yet.
        QTRY_VERIFY_WITH_TIMEOUT(m_board->model().lastChangeCount == m_pasteboard->changeCount() &&
                                     m_pasteboard->types().contains(PasteboardType::concealed),
                                 5000);
        // Three more poll intervals, in which a late capture would show itself.
        QTest::qWait(int(pollInterval * 3000));
        QCOMPARE(m_board->model().tileCount(), before);
        // Not one of its types was asked for: the secret never left the password manager.
        QVERIFY2(!source->readAllStandardOutput().contains("send"), "a type of the secret was read");
        QVERIFY2(!everythingOnDisk().contains("hunter2"), "the secret reached the board folder");
        m_session.stopBackground(source);
    }

    void aTextTileCopiedBackIsPastedAndNotCapturedAgain()
    {
        // Two copies, so that the tile copied back is not the newest one: afterwards index 0 holds
        // "second text" and index 1 "first text".
        QVERIFY(wlCopy("first text").ok());
        QTRY_VERIFY_WITH_TIMEOUT(firstTileIsText(QStringLiteral("first text")), 5000);
        QVERIFY(wlCopy("second text").ok());
        QTRY_VERIFY_WITH_TIMEOUT(firstTileIsText(QStringLiteral("second text")), 5000);
        const QList<Tile> before = m_board->model().tiles();

        const qint64 count = m_pasteboard->changeCount();
        QVERIFY(copyTileToPasteboard(m_board->model(), before.at(1).id));
        // The board's own write moves the count like a foreign copy does, so the watcher cannot
        // rely on an unchanged count to leave it alone.
        QCOMPARE_GT(m_pasteboard->changeCount(), count);
        // Retried because the write reaches the compositor some time after the call returns.
        QTRY_COMPARE_WITH_TIMEOUT(wlPaste().out, QByteArray("first text"), 5000);
        const QList<QByteArray> types = pastedTypes();
        QVERIFY2(types.contains("text/plain;charset=utf-8") && types.contains("UTF8_STRING") &&
                     types.contains("text/plain"),
                 types.join(' ').constData());
        QCOMPARE(wlPaste({QStringLiteral("--type"), QStringLiteral("UTF8_STRING")}).out, QByteArray("first text"));
        QTest::qWait(int(pollInterval * 4000));
        // Compares the whole list, so a tile that was captured again fails the test whether it was
        // added as a duplicate or only moved to the front.
        QCOMPARE(m_board->model().tiles(), before);
    }

    void anImageTileCopiedBackOffersPNGAndTIFF()
    {
        const QByteArray png = filledPng(QSize(40, 30), Qt::darkGreen);
        QVERIFY(wlCopy(png, {QStringLiteral("--type"), QStringLiteral("image/png")}).ok());
        // The bytes are compared, not just the kind, so that an image tile left by an earlier test
        // cannot satisfy the wait.
        QTRY_VERIFY_WITH_TIMEOUT(m_board->model().tileCount() > 0 &&
                                     m_board->model().tiles().first().content.asImage() &&
                                     imageBytes(boardDirectory(m_board->model()), m_board->model().tiles().first().id,
                                                *m_board->model().tiles().first().content.asImage()) == png,
                                 5000);
        // Pushes the picture down to index 1 and takes over the clipboard, so the image types
        // found below can come only from copying the tile back.
        QVERIFY(wlCopy("text after the picture").ok());
        QTRY_VERIFY_WITH_TIMEOUT(firstTileIsText(QStringLiteral("text after the picture")), 5000);
        const QList<Tile> before = m_board->model().tiles();

        QVERIFY(copyTileToPasteboard(m_board->model(), before.at(1).id));
        QTRY_VERIFY_WITH_TIMEOUT(pastedTypes().contains("image/png"), 5000);
        QVERIFY(pastedTypes().contains("image/tiff"));
        QCOMPARE(wlPaste({QStringLiteral("--type"), QStringLiteral("image/png")}).out, png);
        // The TIFF is a conversion of the stored PNG, so there are no original bytes to compare it
        // with; it is decoded and its size of 40 by 30 checked.
        const QImage tiff =
            QImage::fromData(wlPaste({QStringLiteral("--type"), QStringLiteral("image/tiff")}).out, "TIFF");
        QCOMPARE(tiff.size(), QSize(40, 30));
        QTest::qWait(int(pollInterval * 4000));
        QCOMPARE(m_board->model().tiles(), before);
    }

    void aSourceThatNeverWritesLeavesTheBoardResponsive()
    {
        const int before = m_board->model().tileCount();
        QProcess *source =
            offer({QStringLiteral("--text"), QStringLiteral("never written"), QStringLiteral("--stall")});
        QVERIFY(source);
        // Collects the output over several tries, since each read empties the process's buffer and
        // the word may arrive in pieces.
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += source->readAllStandardOutput()).contains("send"), 5000);
        // The request has been made and its pipe is still open, which is the state the timing
        // below has to be measured in.
        QVERIFY(m_pasteboard->isFetching());

        // The GUI thread keeps turning while the source holds its pipe: a 20 ms timer is never
        // held up for anything near the seconds a blocking read would take.
        QElapsedTimer sinceTick;
        // Each tick records the time since the one before. A free event loop gives gaps of about
        // 20 ms, while a read that blocked for 1200 ms would give a gap of at least that and fail
        // the limit of 1000.
        qint64 longestGap = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        // Started before the ticker because restart() on an elapsed timer that was never started
        // is undefined.
        sinceTick.start();
        ticker.start(20);
        QTest::qWait(1500);
        ticker.stop();
        QCOMPARE_LT(longestGap, 1000);
        QCOMPARE(m_board->model().tileCount(), before);

        QVERIFY(wlCopy("the next copy").ok());
        QTRY_VERIFY_WITH_TIMEOUT(firstTileIsText(QStringLiteral("the next copy")), 5000);
        // Exactly one more: the new copy is captured even though the stalled one was still being
        // fetched, and the stalled one leaves no tile.
        QCOMPARE(m_board->model().tileCount(), before + 1);
        m_session.stopBackground(source);
    }

    void activationsAreObservedAndOwnWindowsRecognised()
    {
        // Optional entries, because an activation may come with no application at all, or with one
        // that has no identifier.
        QList<std::optional<QString>> activated;
        const int token = m_workspace->addActivationObserver([&](const std::optional<RunningApplication> &app) {
            activated.append(app ? app->bundleIdentifier : std::nullopt);
        });
        QVERIFY(m_session.openWindow(viewerId, QStringLiteral("Viewer")));
        QTRY_VERIFY_WITH_TIMEOUT(activated.contains(std::optional<QString>(viewerId)), 5000);
        QVERIFY(m_session.focus(writerId));
        // value() returns an empty optional for an index outside the list, so this is valid to
        // evaluate even with no entries. The last entry is compared because the writer must be the
        // latest to be activated, not just one of them.
        QTRY_COMPARE_WITH_TIMEOUT(activated.value(activated.size() - 1), std::optional<QString>(writerId), 5000);

        // A window of this application, as Qt names it natively, is this application.
        QVERIFY(m_session.openWindow(m_workspace->ownBundleIdentifier(), QStringLiteral("Board")));
        QTRY_VERIFY_WITH_TIMEOUT(m_workspace->isOwnApplication(m_workspace->frontmostApplication()), 5000);
        const QList<RunningApplication> running = m_workspace->runningApplications();
        // The writer has been focused repeatedly by now, yet it must be listed once, not once per
        // activation.
        QCOMPARE(std::count_if(running.begin(), running.end(),
                               [](const RunningApplication &app) { return app.bundleIdentifier == writerId; }),
                 1);
        // Puts the writer back in front, the state initTestCase set up.
        QVERIFY(m_session.focus(writerId));
        m_workspace->removeActivationObserver(token);
    }
};

TESSERINE_WAYLAND_E2E_MAIN(WaylandCaptureEndToEnd, QApplication, {})

#include "e2e_wayland_capture.moc"
