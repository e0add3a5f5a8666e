// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/capture/ContentCapture.h"
#include "platform/wayland/WaylandPasteboard.h"
#include "support/Images.h"
#include "support/WaylandEndToEnd.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using namespace tesserine;
using namespace tesserine::test;

namespace {

// Returns the path for use as a helper argument. The file is closed on return, so its bytes are
// written out before the helper is started. It exists only as long as the directory does, so the
// caller must keep that until the source has been read.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Here wl-copy gets the data on its standard input and, without a --type argument, works out the
// type for itself.
ToolResult wlCopy(const QByteArray &data, const QStringList &arguments = {})
{
    return runTool(QStringLiteral("wl-copy"), arguments, data, 10000);
}

// Asks for one exact type and suppresses the newline wl-paste adds to text, so the output can be
// compared byte for byte.
ToolResult wlPaste(const QString &type)
{
    return runTool(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline"), QStringLiteral("--type"), type}, {},
                   10000);
}

// Splits the listing into one MIME type per entry. With an empty clipboard the result is a single
// empty entry, which matches none of the types looked for.
QList<QByteArray> pastedTypes()
{
    return runTool(QStringLiteral("wl-paste"), {QStringLiteral("--list-types")}, {}, 10000).out.trimmed().split('\n');
}

// Waits until the pasteboard has everything it will read of the current selection.
bool settle(const WaylandPasteboard &pasteboard, int timeoutMs = 10000)
{
    // The first 20 ms let the event loop turn, so that a fetch about to begin is seen as running
    // and not mistaken for one that is over. The result is the state at the end, so a fetch that
    // finishes just as the time runs out still counts as settled.
    QDeadlineTimer deadline(timeoutMs);
    QTest::qWait(20);
    while (pasteboard.isFetching() && !deadline.hasExpired())
        QTest::qWait(20);
    return !pasteboard.isFetching();
}

// Own writes reach the compositor after the call that makes them. Tests wait here before running
// wl-paste, which could otherwise be given the previous selection.
bool published(const WaylandPasteboard &pasteboard, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pasteboard.isOwnContentPublished() && !deadline.hasExpired())
        QTest::qWait(10);
    return pasteboard.isOwnContentPublished();
}

} // namespace

// The Wayland pasteboard against a headless sway: what other programs offer arrives under the
// type identifiers capture reads, and what this process writes is served to other programs.
class WaylandPasteboardEndToEnd : public QObject {
    Q_OBJECT

public:
    explicit WaylandPasteboardEndToEnd(WaylandSession &session) : m_session(session) {}

private:
    WaylandSession &m_session;

    // Starts the helper and returns it once it has printed "ready". The result is null when it
    // cannot be started, ends early or says nothing for ten seconds. Output is gathered over many
    // reads because the word may come in pieces, and the short waits let the loop notice a process
    // that has ended.
    QProcess *offer(const QStringList &arguments)
    {
        QProcess *source =
            m_session.startBackground(X11Session::helperPath(QStringLiteral("helper_wayland_source")), arguments);
        if (!source)
            return nullptr;
        QByteArray out;
        QDeadlineTimer deadline(10000);
        while (!out.contains("ready") && !deadline.hasExpired() && source->state() == QProcess::Running) {
            source->waitForReadyRead(100);
            out += source->readAllStandardOutput();
        }
        return out.contains("ready") ? source : nullptr;
    }

private slots:
    void initTestCase()
    {
        // Each test makes its own pasteboard, so this one serves only to check the connection. If
        // it fails, Qt Test skips the rest instead of failing them one by one.
        WaylandPasteboard pasteboard;
        QVERIFY(pasteboard.isConnected());
        // sway 1.7 has only wlroots' protocol; the standard one is preferred where both exist.
        QCOMPARE(pasteboard.protocolName(), QStringLiteral("zwlr_data_control_manager_v1"));
    }

    // Arguments starting with "@" are placeholders: the files they stand for are written when the
    // row runs, since the temporary directory exists only then.
    void readsOtherProgramsOffers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expectedTypes"); // each must be offered
        QTest::addColumn<QString>("kind");              // "rejected", "plain", "rich", "image", "files"
        QTest::addColumn<QString>("text");              // plain or rich text, or the paths joined by "|"
        QTest::addColumn<QSize>("size");

        QTest::newRow("text with password hint")
            << QStringList{QStringLiteral("--text"), QStringLiteral("hunter2"), QStringLiteral("--password-hint")}
            << QStringList{PasteboardType::string, PasteboardType::concealed} << "rejected" << QString() << QSize();
        // HTML is expected to arrive as RTF beside the plain text that was offered with it, and to
        // be captured as rich text.
        QTest::newRow("HTML with text") << QStringList{QStringLiteral("--type"), QStringLiteral("text/html"),
                                                       QStringLiteral("@html"), QStringLiteral("--text"),
                                                       QStringLiteral("Hello bold world")}
                                        << QStringList{PasteboardType::rtf, PasteboardType::string} << "rich"
                                        << "Hello bold world" << QSize();
        QTest::newRow("PNG") << QStringList{QStringLiteral("--type"), QStringLiteral("image/png"),
                                            QStringLiteral("@png")}
                             << QStringList{PasteboardType::png} << "image" << QString() << QSize(64, 48);
        QTest::newRow("TIFF") << QStringList{QStringLiteral("--type"), QStringLiteral("image/tiff"),
                                             QStringLiteral("@tiff")}
                              << QStringList{PasteboardType::tiff} << "image" << QString() << QSize(80, 40);
        // The expected paths are decoded: the URI list says "two%20words.txt", and capture must
        // give "two words.txt".
        QTest::newRow("two files") << QStringList{QStringLiteral("--type"), QStringLiteral("text/uri-list"),
                                                  QStringLiteral("@uris")}
                                   << QStringList{PasteboardType::fileURL} << "files"
                                   << "/tmp/one.txt|/tmp/two words.txt" << QSize();
        // No type identifier is required here, only that capture ends up with an image of 30 by
        // 20.
        QTest::newRow("JPEG as image object")
            << QStringList{QStringLiteral("--type"), QStringLiteral("image/jpeg"), QStringLiteral("@jpeg")}
            << QStringList{} << "image" << QString() << QSize(30, 20);
    }

    void readsOtherProgramsOffers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expectedTypes);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QSize, size);

        // Must outlive the helper's use of the files, so it is made in the test and not in the
        // loop.
        QTemporaryDir dir;
        // QFETCH gave this function its own copy of the list, so replacing entries leaves the
        // row's data as it was.
        for (QString &argument : arguments) {
            if (argument == QLatin1String("@png"))
                argument = writeFile(dir, QStringLiteral("a.png"), filledPng(QSize(64, 48), Qt::darkRed));
            else if (argument == QLatin1String("@tiff"))
                argument = writeFile(dir, QStringLiteral("a.tiff"),
                                     encodedImage(filledImage(QSize(80, 40), Qt::darkBlue), "TIFF"));
            else if (argument == QLatin1String("@jpeg"))
                argument = writeFile(dir, QStringLiteral("a.jpg"),
                                     encodedImage(filledImage(QSize(30, 20), Qt::darkYellow), "JPEG"));
            else if (argument == QLatin1String("@html"))
                argument = writeFile(dir, QStringLiteral("a.html"), "<p>Hello <b>bold</b> world</p>");
            else if (argument == QLatin1String("@uris"))
                argument =
                    writeFile(dir, QStringLiteral("a.uris"), "file:///tmp/one.txt\r\nfile:///tmp/two%20words.txt\r\n");
        }

        // Made before the offer on purpose: content that is already there when a pasteboard starts
        // is not counted as a change.
        WaylandPasteboard pasteboard;
        const qint64 before = pasteboard.changeCount();
        QProcess *source = offer(arguments);
        QVERIFY(source);
        // One step for one copy, however many types it offers; the HTML row, for example, offers
        // two.
        QTRY_COMPARE(pasteboard.changeCount(), before + 1);
        // Knowing of the new selection is not having its data, so the transfers must end before
        // the content is read.
        QVERIFY(settle(pasteboard));

        const QStringList types = pasteboard.types();
        for (const QString &type : expectedTypes)
            QVERIFY2(types.contains(type), qPrintable(types.join(QLatin1Char(' '))));

        if (kind == QLatin1String("rejected")) {
            QVERIFY(carriesIgnoredType(pasteboard));
            // A secret is never even asked for.
            QVERIFY(!pasteboard.dataForType(PasteboardType::string));
            // The helper reports each request for its data with "send", so its silence shows that
            // the text was not transferred at all.
            QVERIFY(!source->readAllStandardOutput().contains("send"));
            m_session.stopBackground(source);
            return;
        }
        const std::optional<TileContent> content = readPasteboardContent(pasteboard, false);
        QVERIFY(content);
        if (kind == QLatin1String("plain")) {
            QVERIFY(content->isPlain());
            QCOMPARE(content->asPlain()->text, text);
        } else if (kind == QLatin1String("rich")) {
            QVERIFY(content->asRich());
            // Trimmed because converting the HTML paragraph may leave line ends around the words,
            // which are not what is tested.
            QCOMPARE(content->asRich()->plain.trimmed(), text);
        } else if (kind == QLatin1String("image")) {
            QVERIFY(content->isImage());
            // Decoding first makes the check hold for whatever image format the captured data is
            // in.
            QCOMPARE(QImage::fromData(content->asImage()->data).size(), size);
        } else if (kind == QLatin1String("files")) {
            QVERIFY(content->asFiles());
            QCOMPARE(content->asFiles()->paths.join(QLatin1Char('|')), text);
        }
        m_session.stopBackground(source);
    }

    void arrivalIsAnnouncedOnceTheCopyIsHere_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("readable"); // the type can be read when announced
        QTest::newRow("text") << QStringList{QStringLiteral("--text"), QStringLiteral("arrived")}
                              << PasteboardType::string << true;
        // Its RTF is made on the converter thread after the transfer.
        QTest::newRow("HTML only") << QStringList{QStringLiteral("--type"), QStringLiteral("text/html"),
                                                  QStringLiteral("@html")}
                                   << PasteboardType::rtf << true;
        // A source that never writes is announced once it is given up, with nothing to read.
        QTest::newRow("stalled source") << QStringList{QStringLiteral("--text"), QStringLiteral("never"),
                                                       QStringLiteral("--stall")}
                                        << PasteboardType::string << false;
    }

    void arrivalIsAnnouncedOnceTheCopyIsHere()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, type);
        QFETCH(bool, readable);
        QTemporaryDir dir;
        // Changes only the HTML row; in the other two the placeholder does not occur and the file
        // goes unused.
        arguments.replaceInStrings(QStringLiteral("@html"),
                                   writeFile(dir, QStringLiteral("copy.html"), "<p><b>arrived</b></p>"));

        WaylandPasteboard pasteboard;
        // Kept short so that the stalled row is given up well within the five seconds QTRY_COMPARE
        // waits by default.
        pasteboard.setRequestTimeout(300);
        // Atomic so that the test can read these values whichever thread the handler runs on.
        std::atomic<int> announced = 0;
        std::atomic<bool> readableWhenAnnounced = false;
        std::atomic<bool> fetchingWhenAnnounced = false;
        pasteboard.setArrivalHandler([&] {
            readableWhenAnnounced = pasteboard.dataForType(type).has_value();
            fetchingWhenAnnounced = pasteboard.isFetching();
            // Counted last: once the test sees 1 here, the two values above have already been
            // stored and can be compared.
            ++announced;
        });
        QProcess *source = offer(arguments);
        QVERIFY(source);
        QTRY_COMPARE(announced.load(), 1);
        QCOMPARE(readableWhenAnnounced.load(), readable);
        // The announcement must come after the fetch has ended, also when it ended by being given
        // up.
        QVERIFY(!fetchingWhenAnnounced);
        // Time for a second announcement of the same copy to show up, for instance one per type or
        // one after the conversion.
        QTest::qWait(300);
        QCOMPARE(announced.load(), 1);

        // This process's own write is no arrival.
        pasteboard.clearContents();
        QVERIFY(pasteboard.setString(QStringLiteral("ours"), PasteboardType::string));
        QVERIFY(published(pasteboard));
        QTest::qWait(200);
        QCOMPARE(announced.load(), 1);

        // Removed, it is called no more.
        pasteboard.setArrivalHandler({});
        // Waiting for the new text below proves that this copy did arrive, so the unchanged count
        // means the handler was not called, not that nothing had happened yet.
        QVERIFY(wlCopy("after removal").ok());
        QTRY_COMPARE(pasteboard.stringForType(PasteboardType::string), QStringLiteral("after removal"));
        QCOMPARE(announced.load(), 1);
        m_session.stopBackground(source);
    }

    void contentPresentAtStartIsNoChange()
    {
        // The copy comes before the pasteboard is constructed, which is the whole point of the
        // test.
        QVERIFY(wlCopy("there before").ok());
        WaylandPasteboard pasteboard;
        const qint64 start = pasteboard.changeCount();
        // The starting count is taken before the content has been fetched, so a count that moved
        // when the fetch finished would be caught below.
        QVERIFY(settle(pasteboard));
        QCOMPARE(pasteboard.stringForType(PasteboardType::string), QStringLiteral("there before"));
        QCOMPARE(pasteboard.changeCount(), start);
    }

    void eachCopyCountsOnce()
    {
        WaylandPasteboard pasteboard;
        const qint64 start = pasteboard.changeCount();
        for (int i = 1; i <= 3; ++i) {
            // wl-copy takes a lone digit for binary data.
            QVERIFY(wlCopy("copy number " + QByteArray::number(i)).ok());
            // Waits for each text before the next copy is made, so that quick copies cannot
            // overtake one another and leave fewer than three changes to count.
            QTRY_COMPARE(pasteboard.stringForType(PasteboardType::string), QStringLiteral("copy number %1").arg(i));
        }
        QCOMPARE(pasteboard.changeCount(), start + 3);
    }

    // Each row names the flavour written, the MIME types other programs must be offered, and the
    // bytes they get for the first of these. For text and RTF those bytes are also the input.
    void ownWritesArePastedInEveryFlavour_data()
    {
        QTest::addColumn<QString>("flavour"); // what is written
        QTest::addColumn<QStringList>("mimeTypes");
        QTest::addColumn<QByteArray>("expected"); // pasted as the first MIME type

        QTest::newRow("text") << "text"
                              << QStringList{QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("UTF8_STRING"),
                                             QStringLiteral("text/plain")}
                              << QByteArray("copied back");
        // The RTF must come back unchanged, while text/html is offered although no HTML is
        // written: it has to be made from the RTF.
        QTest::newRow("rich text") << "rtf"
                                   << QStringList{QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
                                                  QStringLiteral("text/html"), QStringLiteral("text/plain")}
                                   << QByteArray(R"({\rtf1\ansi {\b bold} words})");
        // The space in "a b.txt" is served as %20, and each address ends with a carriage return
        // and a line feed, as the text/uri-list format asks.
        QTest::newRow("files") << "files"
                               << QStringList{QStringLiteral("text/uri-list"),
                                              QStringLiteral("x-special/gnome-copied-files")}
                               << QByteArray("file:///tmp/a%20b.txt\r\nfile:///tmp/c.txt\r\n");
    }

    void ownWritesArePastedInEveryFlavour()
    {
        QFETCH(QString, flavour);
        QFETCH(QStringList, mimeTypes);
        QFETCH(QByteArray, expected);

        WaylandPasteboard pasteboard;
        const qint64 start = pasteboard.changeCount();
        // Starts a new write that the calls below add to. The RTF row makes three calls in all,
        // this one, setData and setString, and they must still count as a single change.
        pasteboard.clearContents();
        if (flavour == QLatin1String("text")) {
            QVERIFY(pasteboard.setString(QString::fromUtf8(expected), PasteboardType::string));
        } else if (flavour == QLatin1String("rtf")) {
            QVERIFY(pasteboard.setData(expected, PasteboardType::rtf));
            QVERIFY(pasteboard.setString(QStringLiteral("bold words"), PasteboardType::string));
        } else {
            QVERIFY(pasteboard.writeURLs({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")),
                                          QUrl::fromLocalFile(QStringLiteral("/tmp/c.txt"))}));
        }
        // The count moves at once and once only, though the write reaches the compositor later.
        QCOMPARE(pasteboard.changeCount(), start + 1);
        QVERIFY(published(pasteboard));

        const QList<QByteArray> offered = pastedTypes();
        for (const QString &type : mimeTypes)
            QVERIFY2(offered.contains(type.toUtf8()), offered.join(' ').constData());
        QCOMPARE(wlPaste(mimeTypes.first()).out, expected);
        // Only the word is looked for, since the exact markup is up to the conversion.
        if (flavour == QLatin1String("rtf"))
            QVERIFY(wlPaste(QStringLiteral("text/html")).out.contains("bold"));
        // This format starts with a line saying whether the files are copied or cut, then has one
        // address per line, with no line end after the last.
        if (flavour == QLatin1String("files"))
            QCOMPARE(wlPaste(QStringLiteral("x-special/gnome-copied-files")).out,
                     QByteArray("copy\nfile:///tmp/a%20b.txt\nfile:///tmp/c.txt"));
        // Checked again after the pastes: neither serving the data nor the compositor's report of
        // this process's own selection may count as another change.
        QCOMPARE(pasteboard.changeCount(), start + 1);
    }

    void laterFlavourIsMadeOnceWhenAskedFor()
    {
        WaylandPasteboard pasteboard;
        // Atomic because the function below may be called on another thread than the one that
        // reads the count.
        std::atomic<int> made = 0;
        pasteboard.clearContents();
        QVERIFY(pasteboard.setData(filledPng(QSize(8, 8), Qt::red), PasteboardType::png));
        // Registers a function in place of data, so that the TIFF is offered without being encoded
        // up front.
        QVERIFY(pasteboard.setDataLater(
            [&made]() -> std::optional<QByteArray> {
                ++made;
                return encodedImage(filledImage(QSize(8, 8), Qt::red), "TIFF");
            },
            PasteboardType::tiff));
        QVERIFY(published(pasteboard));
        // The order of the checks matters: neither publishing nor listing the types may cause the
        // encoding, only a request for the data.
        QCOMPARE(made.load(), 0);
        QVERIFY(pastedTypes().contains("image/tiff"));
        QCOMPARE(made.load(), 0);
        // Pasted twice, so that the count of 1 below shows that the first result is kept and
        // served again.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(QImage::fromData(wlPaste(QStringLiteral("image/tiff")).out, "TIFF").size(), QSize(8, 8));
        QCOMPARE(made.load(), 1);
    }

    void anotherCopyRightAfterAnOwnWriteTakesOver()
    {
        WaylandPasteboard pasteboard;
        pasteboard.clearContents();
        QVERIFY(pasteboard.setString(QStringLiteral("ours"), PasteboardType::string));
        // Read right after the write, so it already includes this process's own change and the
        // other copy must add exactly one.
        const qint64 own = pasteboard.changeCount();
        // No waiting for our write to land: the other program's copy may race it.
        QVERIFY(wlCopy("theirs").ok());
        QTRY_COMPARE(pasteboard.stringForType(PasteboardType::string), QStringLiteral("theirs"));
        QCOMPARE(pasteboard.changeCount(), own + 1);
        // Asks the compositor as well: an own write that landed late must not have taken the
        // selection back from the other program.
        QCOMPARE(wlPaste(QStringLiteral("text/plain")).out, QByteArray("theirs"));
    }

    void aReaderThatStopsEarlyDoesNotHurt()
    {
        WaylandPasteboard pasteboard;
        pasteboard.clearContents();
        // Four MiB is far more than a pipe holds, so this process is still writing when the reader
        // goes away. By default, writing to a pipe without a reader raises a signal that ends the
        // process.
        QVERIFY(pasteboard.setString(QString(4 * 1024 * 1024, QLatin1Char('x')), PasteboardType::string));
        QVERIFY(published(pasteboard));
        // The reader closes its pipe after ten bytes; writing on must not end this process.
        const ToolResult head =
            runTool(QStringLiteral("sh"),
                    {QStringLiteral("-c"), QStringLiteral("wl-paste --type text/plain | head -c 10")}, {}, 10000);
        QCOMPARE(head.out, QByteArray("xxxxxxxxxx"));
        // A complete paste afterwards shows that the content is still served, in full, after the
        // broken transfer.
        QCOMPARE(wlPaste(QStringLiteral("text/plain")).out.size(), 4 * 1024 * 1024);
    }

    void aTransferPastTheLimitIsDroppedAndTheOthersRead()
    {
        QTemporaryDir dir;
        const QByteArray png = filledPng(QSize(20, 20), Qt::darkMagenta);
        QProcess *source = nullptr;
        WaylandPasteboard pasteboard;
        // Set before the offer, since fetching starts as soon as the selection is seen. The text
        // is 300 KiB, three times the 100 KiB allowed, while the small PNG fits.
        pasteboard.setTransferLimits({100 * 1024, 100 * 1024});
        const qint64 before = pasteboard.changeCount();
        source =
            offer({QStringLiteral("--type"), QStringLiteral("text/plain;charset=utf-8"),
                   writeFile(dir, QStringLiteral("big.txt"), QByteArray(300 * 1024, 'y')), QStringLiteral("--type"),
                   QStringLiteral("image/png"), writeFile(dir, QStringLiteral("small.png"), png)});
        QVERIFY(source);
        QTRY_COMPARE(pasteboard.changeCount(), before + 1);
        QVERIFY(settle(pasteboard));
        // The oversized type gives no data at all, not its first 100 KiB, which could pass for the
        // complete text.
        QVERIFY(!pasteboard.dataForType(PasteboardType::string));
        QCOMPARE(pasteboard.dataForType(PasteboardType::png), std::optional<QByteArray>(png));
        m_session.stopBackground(source);
    }

    // A PNG is checked as it comes through the pipe, with the verdict the whole-file check gives;
    // one capture would redraw is left to capture.
    void pngIsCheckedAsItArrives_data()
    {
        QTest::addColumn<QByteArray>("png");
        QTest::addColumn<int>("verdict"); // a PngVerdict, or -1 for none made on arrival
        const ArrivingPngs pngs = arrivingPngs(QSize(300, 200), 5);
        QTest::newRow("photo") << pngs.photo << int(PngVerdict::whole);
        QTest::newRow("damaged in the middle") << pngs.damaged << int(PngVerdict::damaged);
        QTest::newRow("cut short") << pngs.cutShort << int(PngVerdict::damaged);
        // The data itself is still delivered; only the check on arrival is expected to be absent.
        QTest::newRow("more pixels than are kept") << pngs.tooManyPixels << -1;
    }
    void pngIsCheckedAsItArrives()
    {
        QFETCH(QByteArray, png);
        QFETCH(int, verdict);
        QTemporaryDir dir;
        WaylandPasteboard pasteboard;
        // The limits capture itself uses, set before the copy arrives so that they apply to its
        // transfer.
        pasteboard.setTransferLimits(captureTransferLimits(false));
        const qint64 before = pasteboard.changeCount();
        QProcess *source = offer(
            {QStringLiteral("--type"), QStringLiteral("image/png"), writeFile(dir, QStringLiteral("copy.png"), png)});
        QVERIFY(source);
        QTRY_COMPARE(pasteboard.changeCount(), before + 1);
        QVERIFY(settle(pasteboard));
        const std::optional<QByteArray> data = pasteboard.dataForType(PasteboardType::png);
        // The bytes must be complete and unaltered for the damaged rows too: the check gives a
        // verdict but does not withhold the data.
        QVERIFY(data && *data == png);
        const std::optional<PngVerdict> check = pasteboard.arrivalPngCheck(PasteboardType::png, *data);
        // Turns an absent verdict into -1, so that one column can hold both outcomes.
        QCOMPARE(check ? int(*check) : -1, verdict);
        // Holds the piecewise check to the one made on the whole file, so the two cannot drift
        // apart unnoticed.
        if (check)
            QCOMPARE(*check, checkPngStructure(png));
        m_session.stopBackground(source);
    }

    void aSourceThatNeverWritesIsGivenUp()
    {
        WaylandPasteboard pasteboard;
        // Shortened so that giving up happens within the test; settle below allows 3000 ms, ten
        // times as long.
        pasteboard.setRequestTimeout(300);
        const qint64 before = pasteboard.changeCount();
        QProcess *source = offer({QStringLiteral("--text"), QStringLiteral("never"), QStringLiteral("--stall")});
        QVERIFY(source);
        // The count moves when the selection is offered, without waiting for data that in this
        // case does not come.
        QTRY_COMPARE(pasteboard.changeCount(), before + 1);
        QVERIFY(pasteboard.types().contains(PasteboardType::string));
        // The type is listed but reads as nothing, both here, right after the offer, and again
        // once the fetch has been given up. An offered type is therefore no promise of data, and
        // readers must handle an empty result.
        QVERIFY(!pasteboard.stringForType(PasteboardType::string));
        QVERIFY(settle(pasteboard, 3000));
        QVERIFY(!pasteboard.stringForType(PasteboardType::string));
        m_session.stopBackground(source);
    }
};

TESSERINE_WAYLAND_E2E_MAIN(WaylandPasteboardEndToEnd, QGuiApplication, {})

#include "e2e_wayland_pasteboard.moc"
