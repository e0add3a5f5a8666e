// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/storage/BoardDocument.h"
#include "board/storage/BoardSaveQueue.h"
#include "board/storage/BoardStorage.h"
#include "platform/AtomicFile.h"
#include "support/FakeBoard.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <unistd.h>

using namespace tesserine;

namespace {

// Holds the save queue's worker right before its next document until released.
class WriteGate {
public:
    explicit WriteGate(BoardSaveQueue &queue) : m_queue(queue)
    {
        queue.setBeforeWriteForTesting([this] {
            std::unique_lock lock(m_mutex);
            ++m_entered;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
        });
    }
    ~WriteGate()
    {
        open();
        m_queue.flush();
        m_queue.setBeforeWriteForTesting({});
    }
    // Waits until the worker holds at the gate (count times in all).
    bool waitUntilHeld(int count = 1)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_entered >= count; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    BoardSaveQueue &m_queue;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_open = false;
};

// The board of the fake services, saving through a queue.
struct QueuedBoard : test::FakeServices {
    BoardSaveQueue queue;
    std::unique_ptr<BoardModel> model;

    QueuedBoard()
    {
        BoardEnvironment env = environment();
        env.saveQueue = &queue;
        model = std::make_unique<BoardModel>(env);
        model->setBoardSize(QSizeF(1440, 900));
        attachBoardOperations(*model);
    }
    QString document() const { return boardDocumentPath(dir.path()); }
    QString dataFile(const QUuid &id, const QString &extension = QStringLiteral("rtf")) const
    {
        return blobPath(dir.path(), id, extension);
    }
    // The document on disk, or none.
    std::optional<BoardFile> saved() const
    {
        QFile file(document());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return decodeBoardFile(file.readAll());
    }
    QStringList savedTexts() const
    {
        QStringList texts;
        if (const auto file = saved()) {
            for (const TileRecord &record : file->tiles)
                texts.append(record.text.value_or(QString()));
        }
        return texts;
    }
    QUuid addRich(const QByteArray &rtf, const QString &plain)
    {
        addTile(*model, TileContent::rich(rtf, plain, RichFormat::Rtf), std::nullopt, std::nullopt);
        return model->tiles().first().id;
    }
};

int g_failedWrites = 0;
ssize_t failingWrite(int, const void *, size_t)
{
    ++g_failedWrites;
    errno = EIO;
    return -1;
}

} // namespace

class BoardSaveQueueTest : public QObject {
    Q_OBJECT

private slots:
    void onlyTheNewestWaitingDocumentIsWritten();
    void aGivenUpDataFileGoesOnlyOnceADocumentWithoutItIsDurable_data();
    void aGivenUpDataFileGoesOnlyOnceADocumentWithoutItIsDurable();
    void aFailedSaveKeepsTheDataFilesTheDocumentOnDiskNames();
    void aDataFileWrittenAnewIsNotTakenByAWaitingRemoval();
    void savingOffRemovesAtOnce();
    void destroyingTheQueueWritesWhatIsQueued();
};

// Changes made while a document is written are saved as one document, the newest.
void BoardSaveQueueTest::onlyTheNewestWaitingDocumentIsWritten()
{
    QueuedBoard board;
    addTextTile(*board.model, QStringLiteral("first"), std::nullopt);
    board.queue.flush();
    QCOMPARE(board.savedTexts(), QStringList{QStringLiteral("first")});
    const quint64 before = board.queue.documentsWritten();
    {
        WriteGate gate(board.queue);
        addTextTile(*board.model, QStringLiteral("second"), std::nullopt);
        QVERIFY(gate.waitUntilHeld());
        for (const char *text : {"third", "fourth", "fifth"})
            addTextTile(*board.model, QString::fromLatin1(text), std::nullopt);
        // The model never waits for the disk.
        QCOMPARE(board.model->tiles().size(), 5);
        QCOMPARE(board.savedTexts(), QStringList{QStringLiteral("first")});
    }
    QCOMPARE(board.queue.documentsWritten() - before, quint64(2));
    QCOMPARE(board.queue.lastDurable(), board.queue.lastQueued());
    QCOMPARE(board.savedTexts(),
             (QStringList{QStringLiteral("fifth"), QStringLiteral("fourth"), QStringLiteral("third"),
                          QStringLiteral("second"), QStringLiteral("first")}));
}

void BoardSaveQueueTest::aGivenUpDataFileGoesOnlyOnceADocumentWithoutItIsDurable_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("tile removed") << "remove";
    QTest::newRow("content replaced") << "replace";
    QTest::newRow("board cleared") << "clear";
}

// At every moment the document on disk names only data files that are there: a crash between
// the two writes loses nothing.
void BoardSaveQueueTest::aGivenUpDataFileGoesOnlyOnceADocumentWithoutItIsDurable()
{
    QFETCH(QString, change);

    QueuedBoard board;
    const QUuid id = board.addRich("{\\rtf1 rich}", QStringLiteral("rich"));
    board.queue.flush();
    QVERIFY(QFileInfo::exists(board.dataFile(id)));
    {
        WriteGate gate(board.queue);
        if (change == QLatin1String("remove"))
            removeTile(*board.model, id);
        else if (change == QLatin1String("replace"))
            QVERIFY(replaceContent(*board.model, id, TileContent::plain(QStringLiteral("plain now"))));
        else
            removeAllTiles(*board.model);
        QVERIFY(gate.waitUntilHeld());
        // The document on disk still names it.
        QCOMPARE(board.savedTexts(), QStringList{QStringLiteral("rich")});
        QVERIFY(QFileInfo::exists(board.dataFile(id)));
    }
    QVERIFY(!QFileInfo::exists(board.dataFile(id)));
    QVERIFY(!board.savedTexts().contains(QStringLiteral("rich")));
}

// A document that cannot be written leaves the one on disk, and the data files it names, as
// they were, and the board in memory too; the next document that is written takes them away.
void BoardSaveQueueTest::aFailedSaveKeepsTheDataFilesTheDocumentOnDiskNames()
{
    QueuedBoard board;
    addTextTile(*board.model, QStringLiteral("plain"), std::nullopt);
    const QUuid id = board.addRich("{\\rtf1 rich}", QStringLiteral("rich"));
    board.queue.flush();
    const QByteArray onDisk = [&] {
        QFile file(board.document());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    g_failedWrites = 0;
    setFileWriteCallsForTesting({failingWrite, nullptr});
    removeTile(*board.model, id);
    board.queue.flush();
    setFileWriteCallsForTesting({});
    QVERIFY(g_failedWrites > 0);
    QFile file(board.document());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), onDisk);
    QVERIFY(QFileInfo::exists(board.dataFile(id)));
    QCOMPARE(board.model->tiles().size(), 1);

    togglePin(*board.model, board.model->tiles().first().id);
    board.queue.flush();
    QCOMPARE(board.savedTexts(), QStringList{QStringLiteral("plain")});
    QVERIFY(!QFileInfo::exists(board.dataFile(id)));
}

// A removal still waiting for its document must not take a file of the same name written
// meanwhile (a tile's content replaced twice in quick succession).
void BoardSaveQueueTest::aDataFileWrittenAnewIsNotTakenByAWaitingRemoval()
{
    QueuedBoard board;
    const QUuid id = board.addRich("{\\rtf1 old}", QStringLiteral("old"));
    board.queue.flush();
    {
        WriteGate gate(board.queue);
        QVERIFY(replaceContent(*board.model, id, TileContent::plain(QStringLiteral("plain"))));
        // The worker holds the document without the file; the file is written anew before the
        // document naming it is queued.
        QVERIFY(gate.waitUntilHeld());
        board.queue.keepDataFile(id, QStringLiteral("rtf"));
        QVERIFY(writeFileAtomically(board.dataFile(id), "{\\rtf1 new}"));
    }
    QVERIFY(QFileInfo::exists(board.dataFile(id)));
    QFile file(board.dataFile(id));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("{\\rtf1 new}"));
}

// With saving off no document comes again, so nothing waits for one.
void BoardSaveQueueTest::savingOffRemovesAtOnce()
{
    QueuedBoard board;
    const QUuid id = board.addRich("{\\rtf1 rich}", QStringLiteral("rich"));
    board.queue.flush();
    const quint64 written = board.queue.documentsWritten();
    board.model->setCanSave(false);
    removeTile(*board.model, id);
    board.queue.flush();
    QVERIFY(!QFileInfo::exists(board.dataFile(id)));
    QCOMPARE(board.queue.documentsWritten(), written);
    QCOMPARE(board.savedTexts(), QStringList{QStringLiteral("rich")});
}

// Quitting ends the queue: what was queued last is on disk, whole.
void BoardSaveQueueTest::destroyingTheQueueWritesWhatIsQueued()
{
    test::FakeServices services;
    BoardEnvironment env = services.environment();
    auto queue = std::make_unique<BoardSaveQueue>();
    env.saveQueue = queue.get();
    {
        BoardModel model(env);
        model.setBoardSize(QSizeF(1440, 900));
        attachBoardOperations(model);
        for (int i = 0; i < 30; ++i)
            addTextTile(model, QStringLiteral("copy %1").arg(i), std::nullopt);
    }
    queue.reset();
    QFile file(boardDocumentPath(services.dir.path()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::optional<BoardFile> saved = decodeBoardFile(file.readAll());
    QVERIFY(saved);
    QVERIFY(!saved->tiles.isEmpty());
    QCOMPARE(saved->tiles.first().text, std::optional<QString>(QStringLiteral("copy 29")));
}

QTEST_MAIN(BoardSaveQueueTest)
#include "test_board_save_queue.moc"
