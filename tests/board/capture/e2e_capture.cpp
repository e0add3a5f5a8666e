// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/capture/CaptureQueue.h"
#include "board/capture/CopyBack.h"
#include "board/capture/PasteboardWatcher.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/BoardPreferences.h"
#include "board/storage/BoardDocument.h"
#include "board/storage/BoardStorage.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Workspace.h"
#include "support/EndToEnd.h"
#include "support/Images.h"
#include "support/WatchedBoard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tesserine;
using namespace tesserine::test;

namespace {

const QString terminalId = QStringLiteral("org.example.Terminal");
const QString terminalName = QStringLiteral("Example Terminal");

} // namespace

// The watcher with the real X11 pasteboard and workspace, on a private X server with openbox,
// writing its board into private XDG folders: copies made by other programs become tiles on disk,
// and tiles copied back are served to other programs without being captured again.
class CaptureEndToEnd : public QObject {
    Q_OBJECT

public:
    explicit CaptureEndToEnd(EndToEnd &environment) : m_session(environment.session()) {}

private:
    X11Session &m_session;
    std::unique_ptr<X11Pasteboard> m_pasteboard;
    std::unique_ptr<X11Workspace> m_workspace;
    QtCaptureQueue m_captureQueue;
    std::unique_ptr<WatchedBoard> m_board;
    QString m_terminal;

    std::optional<TileRecord> savedTile(const std::function<bool(const TileRecord &)> &matches) const
    {
        return m_board->savedTile(matches);
    }

    static QByteArray png(const QColor &color) { return filledPng(QSize(40, 30), color); }

    // Another program owning the clipboard with several targets at once.
    QProcess *offer(const QStringList &arguments)
    {
        QProcess *owner =
            m_session.startBackground(X11Session::helperPath(QStringLiteral("helper_clipboard_owner")), arguments);
        if (!owner)
            return nullptr;
        if (!owner->waitForReadyRead(10000) || !owner->readLine().startsWith("ready")) {
            m_session.stopBackground(owner);
            return nullptr;
        }
        return owner;
    }

private slots:
    void initTestCase()
    {
        // The terminal's desktop entry, where the desktop would have it.
        const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        QVERIFY(QDir().mkpath(apps));
        QFile entry(apps + QLatin1Char('/') + terminalId + QStringLiteral(".desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=" + terminalName.toUtf8() + "\nExec=xterm\n");
        entry.close();

        QProcess *xterm = m_session.startBackground(
            QStringLiteral("xterm"), {QStringLiteral("-class"), QStringLiteral("TestTerm"), QStringLiteral("-name"),
                                      QStringLiteral("testterm"), QStringLiteral("-e"), QStringLiteral("sleep 600")});
        QVERIFY(xterm);
        const ToolResult search = xdotool(
            {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--class"), QStringLiteral("TestTerm")},
            10000);
        QVERIFY2(search.ok(), search.err.constData());
        m_terminal = QString::fromLatin1(search.out.split('\n').first().trimmed());
        QVERIFY(xprop({QStringLiteral("-id"), m_terminal, QStringLiteral("-f"), QStringLiteral("_GTK_APPLICATION_ID"),
                       QStringLiteral("8u"), QStringLiteral("-set"), QStringLiteral("_GTK_APPLICATION_ID"), terminalId})
                    .ok());

        m_pasteboard = std::make_unique<X11Pasteboard>();
        QVERIFY(m_pasteboard->isConnected());
        m_workspace = std::make_unique<X11Workspace>();
        QVERIFY(m_workspace->isConnected());
        QVERIFY(defaultBoardDirectory().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        m_board = std::make_unique<WatchedBoard>(*m_pasteboard, *m_workspace, &m_captureQueue);

        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_terminal}, 10000).ok());
        QTRY_COMPARE_WITH_TIMEOUT(m_workspace->frontmostApplication().value_or(RunningApplication{}).bundleIdentifier,
                                  std::optional<QString>(terminalId), 10000);
        QTest::qWait(int(pollInterval * 1000) + 100); // one idle tick with the terminal in front
    }

    void cleanupTestCase()
    {
        m_board.reset();
        m_workspace.reset();
        m_pasteboard.reset();
    }

    void textCopiedInATerminalIsSavedWithItsSource()
    {
        QVERIFY(m_session.offerWithXclip("copied in the terminal"));
        const auto isCopy = [](const TileRecord &r) { return r.text == QStringLiteral("copied in the terminal"); };
        QTRY_VERIFY_WITH_TIMEOUT(savedTile(isCopy).has_value(), 5000);
        const TileRecord record = *savedTile(isCopy);
        QCOMPARE(record.sourceBundleIdentifier, std::optional<QString>(terminalId));
        QCOMPARE(record.sourceAppName, std::optional<QString>(terminalName));
        QCOMPARE(record.kind, QStringLiteral("plain"));
    }

    void passwordManagerCopiesLeaveNoTrace()
    {
        const int before = m_board->model().tileCount();
        QProcess *owner =
            offer({QStringLiteral("--text"), QStringLiteral("hunter2 secret"), QStringLiteral("--password-hint")});
        QVERIFY(owner);
        // Long enough for the watcher to see the change and for the content to arrive.
        QTRY_VERIFY_WITH_TIMEOUT(m_board->model().lastChangeCount == m_pasteboard->changeCount() &&
                                     m_pasteboard->types().contains(PasteboardType::concealed),
                                 5000);
        QTest::qWait(int(pollInterval * 3000));
        QCOMPARE(m_board->model().tileCount(), before);

        QFile file(m_board->documentPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains("hunter2"), "the secret never reaches the board document");
        const QDir blobs(boardDirectory(m_board->model()) + QStringLiteral("/blobs"));
        for (const QFileInfo &blob : blobs.entryInfoList(QDir::Files)) {
            QFile data(blob.filePath());
            QVERIFY(data.open(QIODevice::ReadOnly));
            QVERIFY(!data.readAll().contains("hunter2"));
        }
        m_session.stopBackground(owner);
    }

    void aTextTileCopiedBackIsServedAndNotCapturedAgain()
    {
        QVERIFY(m_session.offerWithXclip("first text"));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_board->model().tileCount() > 0 && m_board->model().tiles().first().content.asPlain() &&
                m_board->model().tiles().first().content.asPlain()->text == QStringLiteral("first text"),
            5000);
        QVERIFY(m_session.offerWithXclip("second text"));
        QTRY_VERIFY_WITH_TIMEOUT(m_board->model().tiles().first().content.asPlain() &&
                                     m_board->model().tiles().first().content.asPlain()->text ==
                                         QStringLiteral("second text"),
                                 5000);
        const QList<Tile> before = m_board->model().tiles();
        const QUuid first = before.at(1).id;

        QVERIFY(copyTileToPasteboard(m_board->model(), first));
        QCOMPARE(readClipboard().out, QByteArray("first text"));
        QTest::qWait(int(pollInterval * 4000));
        QCOMPARE(m_board->model().tiles(), before);
    }

    // The TIFF takes a good while to become a PNG; the text copied meanwhile waits its turn.
    void aLargeTiffAndATextRightAfterItBecomeTilesInOrder()
    {
        const QTemporaryDir dir;
        const QString tiffFile = dir.filePath(QStringLiteral("photo.tiff"));
        QImage photo(3840, 2160, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x)
                line[x] = qRgb(x * 255 / photo.width(), y * 255 / photo.height(), (x ^ y) & 0x3f);
        }
        QVERIFY(photo.save(tiffFile, "TIFF"));
        const int before = m_board->model().tileCount();
        QProcess *owner = offer({QStringLiteral("--tiff"), tiffFile});
        QVERIFY(owner);
        // X11 keeps only the latest owner's data: the text may take over once the TIFF is being
        // read, by a read that began after it had arrived (one begun by a tick while it was on its
        // way is followed by another).
        const auto readingTheTiff = [&] {
            QCoreApplication::processEvents();
            const bool arrived = !m_pasteboard->isFetching() && m_pasteboard->dataForType(PasteboardType::tiff);
            return arrived && ((m_board->model().captureInFlight && !m_board->model().pollAfterCapture) ||
                               m_board->model().tileCount() > before);
        };
        QTRY_VERIFY_WITH_TIMEOUT(readingTheTiff(), 10000);
        QVERIFY(m_session.offerWithXclip("copied after the photo"));
        m_session.stopBackground(owner);

        QTRY_VERIFY2_WITH_TIMEOUT(
            m_board->model().tileCount() == before + 2,
            qPrintable(QStringLiteral("%1 tiles, %2 before").arg(m_board->model().tileCount()).arg(before)), 20000);
        const QList<Tile> tiles = m_board->model().tiles();
        QVERIFY(tiles.at(0).content.asPlain());
        QCOMPARE(tiles.at(0).content.asPlain()->text, QStringLiteral("copied after the photo"));
        QVERIFY(tiles.at(1).content.isImage());
        const std::optional<QByteArray> stored =
            imageBytes(boardDirectory(m_board->model()), tiles.at(1).id, *tiles.at(1).content.asImage());
        QVERIFY(stored);
        QCOMPARE(QImage::fromData(*stored, "PNG").size(), photo.size());
        QVERIFY(tiles.at(0).zRank > tiles.at(1).zRank);
        QTRY_VERIFY_WITH_TIMEOUT(m_board->model().lastChangeCount == m_pasteboard->changeCount(), 5000);
    }

    void anImageTileCopiedBackOffersPNGAndTIFF()
    {
        // A screenshot tool's copy: the same picture as PNG and as TIFF.
        const QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("shot.png"));
        const QString tiffFile = dir.filePath(QStringLiteral("shot.tiff"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(png(Qt::darkGreen));
        }
        QVERIFY(QImage::fromData(png(Qt::darkGreen)).save(tiffFile, "TIFF"));
        QProcess *owner = offer({QStringLiteral("--png"), file, QStringLiteral("--tiff"), tiffFile});
        QVERIFY(owner);
        QTRY_VERIFY_WITH_TIMEOUT(m_board->model().tileCount() > 0 && m_board->model().tiles().first().content.isImage(),
                                 5000);
        const auto isImage = [](const TileRecord &r) { return r.kind == QStringLiteral("image"); };
        QTRY_VERIFY_WITH_TIMEOUT(savedTile(isImage).has_value(), 5000);
        QCOMPARE(savedTile(isImage)->sourceBundleIdentifier, std::optional<QString>(terminalId));
        m_session.stopBackground(owner);

        const QList<Tile> before = m_board->model().tiles();
        QVERIFY(copyTileToPasteboard(m_board->model(), before.first().id));
        const QList<QByteArray> targets = readClipboard(QStringLiteral("TARGETS")).out.split('\n');
        QVERIFY(targets.contains("image/png"));
        QVERIFY(targets.contains("image/tiff"));
        // Read from the data file on the serving thread: the model holds no bytes.
        QVERIFY(!before.first().content.asImage()->holdsBytes());
        QCOMPARE(readClipboard(QStringLiteral("image/png")).out, png(Qt::darkGreen));
        const QImage tiff = QImage::fromData(readClipboard(QStringLiteral("image/tiff")).out, "TIFF");
        QCOMPARE(tiff.size(), QSize(40, 30));
        QTest::qWait(int(pollInterval * 4000));
        QCOMPARE(m_board->model().tiles(), before);
    }
};

// The model needs no window; the pasteboard and workspace open connections of their own.
TESSERINE_E2E_MAIN(CaptureEndToEnd, QApplication, {.platform = "offscreen"})

#include "e2e_capture.moc"
