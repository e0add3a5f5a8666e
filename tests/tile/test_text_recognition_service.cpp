// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/storage/BoardStorage.h"
#include "tile/TileViewState.h"
#include "tile/recognition/TextRecognitionService.h"

#include "support/FakeBoard.h"
#include "support/Images.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <condition_variable>
#include <mutex>

using namespace tesserine;

Q_DECLARE_METATYPE(tesserine::TileContent)

namespace {

// What the fake engines share: a gate that holds every recognition until it opens, the answers by
// image data, and counts of what ran.
struct Bench {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int running = 0;
    int mostRunning = 0;
    int started = 0;
    int enginesMade = 0;
    QHash<QByteArray, QString> answers;

    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    int startedCount()
    {
        std::lock_guard lock(mutex);
        return started;
    }
};

class FakeRecognizer final : public TextRecognizer {
public:
    explicit FakeRecognizer(std::shared_ptr<Bench> bench) : m_bench(std::move(bench))
    {
        std::lock_guard lock(m_bench->mutex);
        ++m_bench->enginesMade;
    }

    QString recognize(const QByteArray &imageData, const std::atomic<bool> &cancel) override
    {
        std::unique_lock lock(m_bench->mutex);
        ++m_bench->started;
        m_bench->mostRunning = std::max(m_bench->mostRunning, ++m_bench->running);
        // The service's cancel flag has no condition variable of its own; look at it now and then.
        while (!m_bench->open && !cancel)
            m_bench->changed.wait_for(lock, std::chrono::milliseconds(5));
        --m_bench->running;
        return cancel ? QString() : m_bench->answers.value(imageData);
    }

private:
    std::shared_ptr<Bench> m_bench;
};

QByteArray pngOf(QSize size)
{
    return test::filledPng(size, Qt::white);
}

struct Pool {
    std::shared_ptr<Bench> bench = std::make_shared<Bench>();
    std::unique_ptr<TextRecognitionService> service;

    explicit Pool(std::chrono::milliseconds idle = TextRecognitionService::defaultIdleInterval)
    {
        auto shared = bench;
        service = std::make_unique<TextRecognitionService>(
            [shared] { return std::make_unique<FakeRecognizer>(shared); }, idle);
    }
};

Tile imageTile(const QByteArray &png, const QString &app = QStringLiteral("Screenshot Tool"))
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.content = TileContent::image(png);
    tile.zRank = 1;
    tile.sourceAppName = app;
    tile.sourceBundleIdentifier = QStringLiteral("org.example.Screenshot");
    return tile;
}

// A board with image tiles and a recognition pool whose answers the test chooses.
struct ViewFixture : test::FakeBoard {
    Pool pool;
    QByteArray firstPng = pngOf(QSize(20, 10));
    QByteArray secondPng = pngOf(QSize(30, 10));
    Tile first = imageTile(firstPng);
    Tile second = imageTile(secondPng);

    ViewFixture()
    {
        model->setTiles({first, second});
        pool.bench->answers = {{firstPng, QStringLiteral("text in the first")},
                               {secondPng, QStringLiteral("text in the second")}};
    }

    std::unique_ptr<TileViewState> view(const Tile &tile)
    {
        auto state = std::make_unique<TileViewState>();
        state->setRecognitionService(pool.service.get());
        state->setModel(model.get());
        state->setTileId(tile.id);
        return state;
    }
};

} // namespace

class TestTextRecognitionService : public QObject {
    Q_OBJECT

private slots:
    // Five images queue on two workers: two run at once, each worker keeps one engine for all of
    // its work, and every result arrives on the GUI thread with its tile.
    void twoRecognitionsRunAtATime()
    {
        Pool pool;
        QHash<QUuid, QString> expected;
        for (int i = 0; i < 5; ++i) {
            const QByteArray png = pngOf(QSize(10 + i, 10));
            const QUuid id = QUuid::createUuid();
            pool.bench->answers.insert(png, QStringLiteral("text %1").arg(i));
            expected.insert(id, QStringLiteral("text %1").arg(i));
            QCOMPARE(pool.service->request(id, png), std::nullopt);
        }
        QHash<QUuid, QString> delivered;
        bool onGuiThread = true;
        connect(pool.service.get(), &TextRecognitionService::recognized, this,
                [&](const QUuid &id, const QString &text) {
                    delivered.insert(id, text);
                    onGuiThread = onGuiThread && QThread::currentThread() == thread();
                });
        QTRY_COMPARE(pool.bench->startedCount(), 2);
        QTest::qWait(50);
        QCOMPARE(pool.bench->startedCount(), 2);
        pool.bench->release();
        QTRY_COMPARE(delivered.size(), 5);
        QCOMPARE(delivered, expected);
        QVERIFY(onGuiThread);
        QCOMPARE(pool.bench->mostRunning, 2);
        QCOMPARE(pool.bench->enginesMade, 2);
        QCOMPARE(pool.service->liveEngines(), 2);
    }

    void enginesAreFreedAfterTheIdleIntervalAndMadeAgain()
    {
        Pool pool(std::chrono::milliseconds(30));
        pool.bench->release();
        QSignalSpy spy(pool.service.get(), &TextRecognitionService::recognized);
        pool.service->request(QUuid::createUuid(), pngOf(QSize(10, 10)));
        QTRY_COMPARE(spy.size(), 1);
        QTRY_COMPARE(pool.service->liveEngines(), 0);
        pool.service->request(QUuid::createUuid(), pngOf(QSize(11, 10)));
        QTRY_COMPARE(spy.size(), 2);
        QCOMPARE(pool.bench->enginesMade, 2);
    }

    // The same tile and content is recognised once: asking again while it runs adds nothing, and
    // afterwards the answer comes at once. Another content or another tile is recognised anew.
    void resultsAreKeptByTileAndContent()
    {
        Pool pool;
        pool.bench->release();
        const QUuid id = QUuid::createUuid();
        const QByteArray png = pngOf(QSize(10, 10));
        pool.bench->answers.insert(png, QStringLiteral("found"));
        QSignalSpy spy(pool.service.get(), &TextRecognitionService::recognized);
        QCOMPARE(pool.service->request(id, png), std::nullopt);
        QCOMPARE(pool.service->request(id, png), std::nullopt);
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(pool.service->request(id, png), std::optional<QString>(QStringLiteral("found")));
        QCOMPARE(pool.bench->startedCount(), 1);

        QCOMPARE(pool.service->request(id, pngOf(QSize(12, 10))), std::nullopt);
        QCOMPARE(pool.service->request(QUuid::createUuid(), png), std::nullopt);
        QTRY_COMPARE(spy.size(), 3);
        QCOMPARE(pool.bench->startedCount(), 3);
    }

    // Held, the service queues what it is asked and starts nothing, not even on a worker that is
    // already up; a recognition under way when the hold begins still ends. Released, every queued
    // request gets its answer once.
    void heldRequestsRunOnlyOnceReleased()
    {
        Pool pool;
        QSignalSpy spy(pool.service.get(), &TextRecognitionService::recognized);
        const QByteArray running = pngOf(QSize(9, 10));
        pool.bench->answers.insert(running, QStringLiteral("under way"));
        pool.service->request(QUuid::createUuid(), running);
        QTRY_COMPARE(pool.bench->startedCount(), 1);
        pool.service->hold();
        QVERIFY(pool.service->isHeld());
        QSet<QUuid> asked;
        for (int i = 0; i < 4; ++i) {
            const QUuid id = QUuid::createUuid();
            asked.insert(id);
            QCOMPARE(pool.service->request(id, pngOf(QSize(10 + i, 10))), std::nullopt);
        }
        pool.bench->release();
        QTRY_COMPARE(spy.size(), 1);
        QTest::qWait(100);
        QCOMPARE(pool.bench->startedCount(), 1);
        QCOMPARE(spy.size(), 1);

        pool.service->release();
        QVERIFY(!pool.service->isHeld());
        QTRY_COMPARE(spy.size(), 5);
        QSet<QUuid> answered;
        for (int i = 1; i < spy.size(); ++i)
            answered.insert(spy.at(i).at(0).value<QUuid>());
        QCOMPARE(answered, asked);
        QCOMPARE(pool.bench->startedCount(), 5);
    }

    // Quitting does not wait for a long recognition to end: the engines are cancelled.
    void destroyingCancelsWhatRuns()
    {
        Pool pool;
        pool.service->request(QUuid::createUuid(), pngOf(QSize(10, 10)));
        pool.service->request(QUuid::createUuid(), pngOf(QSize(11, 10)));
        pool.service->request(QUuid::createUuid(), pngOf(QSize(12, 10)));
        QTRY_COMPARE(pool.bench->startedCount(), 2);
        pool.service.reset();
        QCOMPARE(pool.bench->running, 0);
        QCOMPARE(pool.bench->started, 2);
    }

    // Each recognition is logged for developers with its time and length, never with its text.
    void theLogNamesNoRecognisedText()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("tesserine.tile.debug=true"));
        const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        test::LogCapture log;
        Pool pool;
        pool.bench->release();
        const QByteArray png = pngOf(QSize(10, 10));
        pool.bench->answers.insert(png, QStringLiteral("Password: hunter2"));
        QSignalSpy spy(pool.service.get(), &TextRecognitionService::recognized);
        pool.service->request(QUuid::createUuid(), png);
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(log.texts(QtDebugMsg, QStringLiteral("tesserine.tile")).size(), 1);
        QVERIFY(!log.anyContains(QStringLiteral("hunter2")));
    }

    void appearingStartsRecognitionOfImagesOnly_data()
    {
        QTest::addColumn<TileContent>("content");
        QTest::addColumn<int>("recognitions");
        QTest::newRow("image") << TileContent::image(pngOf(QSize(10, 10))) << 1;
        QTest::newRow("plain") << TileContent::plain(QStringLiteral("words")) << 0;
        QTest::newRow("files") << TileContent::files({QStringLiteral("/tmp/a.png")}, {}) << 0;
    }
    void appearingStartsRecognitionOfImagesOnly()
    {
        QFETCH(TileContent, content);
        QFETCH(int, recognitions);
        ViewFixture f;
        f.pool.bench->release();
        Tile tile = f.first;
        tile.content = content;
        f.model->setTiles({tile});
        auto view = f.view(tile);
        QSignalSpy spy(f.pool.service.get(), &TextRecognitionService::recognized);
        view->appeared();
        view->appeared();
        QTRY_COMPARE(spy.size(), recognitions);
        QTest::qWait(20);
        QCOMPARE(f.pool.bench->startedCount(), recognitions);
        QCOMPARE(view->recognizedText().has_value(), recognitions > 0);
    }

    void textArrivesOnlyInTheViewOfItsTile()
    {
        ViewFixture f;
        auto firstView = f.view(f.first);
        auto secondView = f.view(f.second);
        QSignalSpy firstChanged(firstView.get(), &TileViewState::recognizedTextChanged);
        firstView->appeared();
        secondView->appeared();
        QVERIFY(!firstView->recognizedText());
        QCOMPARE(firstView->recognizedTextOrEmpty(), QString());
        f.pool.bench->release();
        QTRY_VERIFY(firstView->recognizedText() && secondView->recognizedText());
        QCOMPARE(*firstView->recognizedText(), QStringLiteral("text in the first"));
        QCOMPARE(*secondView->recognizedText(), QStringLiteral("text in the second"));
        QCOMPARE(firstView->property("recognizedText").toString(), QStringLiteral("text in the first"));
        QCOMPARE(firstChanged.size(), 1);
    }

    // The view moved on to another tile while the first one's image was read: that reading stops,
    // its text is never applied, and the view reads its new tile instead.
    void staleResultIsNotApplied()
    {
        ViewFixture f;
        auto view = f.view(f.first);
        view->appeared();
        QTRY_COMPARE(f.pool.bench->startedCount(), 1);
        QSignalSpy spy(f.pool.service.get(), &TextRecognitionService::recognized);
        view->setTileId(f.second.id);
        f.pool.bench->release();
        QTRY_COMPARE(view->recognizedText(), std::optional<QString>(QStringLiteral("text in the second")));
        QTest::qWait(30);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).value<QUuid>(), f.second.id);
        QCOMPARE(f.pool.bench->startedCount(), 2);
    }

    // Only recognitions someone waits for run: one nobody waits for any more leaves the queue, or
    // stops where it is when under way, and gives no result; another asker keeps it, and asking
    // again after a cancel runs it again.
    void aRecognitionNobodyWaitsForIsDropped_data()
    {
        QTest::addColumn<int>("withdrawn");
        QTest::addColumn<bool>("askedTwice");
        QTest::addColumn<bool>("askedAgain");
        QTest::addColumn<QList<int>>("delivered");
        QTest::addColumn<int>("started");
        // Of three requests, 0 and 1 run at once and 2 waits in the queue.
        QTest::newRow("queued") << 2 << false << false << QList<int>{0, 1} << 2;
        QTest::newRow("under way") << 0 << false << false << QList<int>{1, 2} << 3;
        QTest::newRow("another asker waits") << 2 << true << false << QList<int>{0, 1, 2} << 3;
        QTest::newRow("asked again when queued") << 2 << false << true << QList<int>{0, 1, 2} << 3;
        QTest::newRow("asked again under way") << 0 << false << true << QList<int>{0, 1, 2} << 4;
    }
    void aRecognitionNobodyWaitsForIsDropped()
    {
        QFETCH(int, withdrawn);
        QFETCH(bool, askedTwice);
        QFETCH(bool, askedAgain);
        QFETCH(QList<int>, delivered);
        QFETCH(int, started);
        Pool pool;
        QList<QUuid> ids;
        QList<QByteArray> pngs;
        for (int i = 0; i < 3; ++i) {
            ids.append(QUuid::createUuid());
            pngs.append(pngOf(QSize(10 + i, 10)));
            pool.bench->answers.insert(pngs.last(), QStringLiteral("text %1").arg(i));
            pool.service->request(ids.last(), pngs.last());
        }
        if (askedTwice)
            pool.service->request(ids.at(withdrawn), pngs.at(withdrawn));
        QTRY_COMPARE(pool.bench->startedCount(), 2);
        QSignalSpy spy(pool.service.get(), &TextRecognitionService::recognized);
        pool.service->withdraw(ids.at(withdrawn));
        if (askedAgain)
            QCOMPARE(pool.service->request(ids.at(withdrawn), pngs.at(withdrawn)), std::nullopt);
        // A cancelled run ends at once and frees its worker for what waits.
        if (withdrawn < 2 && !askedTwice)
            QTRY_COMPARE(pool.bench->startedCount(), 3);
        pool.bench->release();
        QTRY_COMPARE(spy.size(), delivered.size());
        QTest::qWait(50);
        QCOMPARE(spy.size(), delivered.size());
        QHash<QUuid, QString> texts;
        for (const QList<QVariant> &signal : std::as_const(spy))
            texts.insert(signal.at(0).value<QUuid>(), signal.at(1).toString());
        QHash<QUuid, QString> expected;
        for (int i : delivered)
            expected.insert(ids.at(i), QStringLiteral("text %1").arg(i));
        QCOMPARE(texts, expected);
        QCOMPARE(pool.bench->startedCount(), started);
        // A cancelled run's empty text is not remembered as the tile's.
        if (!delivered.contains(withdrawn))
            QCOMPARE(pool.service->request(ids.at(withdrawn), pngs.at(withdrawn)), std::nullopt);
    }

    // A burst of copies pushes tiles off the board while their images wait to be read: a tile that
    // left is not read (queued) or stops being read (under way), and the tiles still shown get
    // their text. A tile put back while its view still lives is read after all.
    void aTileThatLeftTheBoardIsNotRead_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("putBack");
        QTest::newRow("moved to the archive") << QStringLiteral("archive") << false;
        QTest::newRow("deleted") << QStringLiteral("delete") << false;
        QTest::newRow("its view went") << QStringLiteral("view") << false;
        QTest::newRow("archived and put back") << QStringLiteral("archive") << true;
    }
    void aTileThatLeftTheBoardIsNotRead()
    {
        QFETCH(QString, how);
        QFETCH(bool, putBack);
        ViewFixture f;
        const QByteArray thirdPng = pngOf(QSize(40, 10));
        const Tile third = imageTile(thirdPng);
        f.pool.bench->answers.insert(thirdPng, QStringLiteral("text in the third"));
        f.model->setTiles({third, f.second, f.first});
        // The first and the second are read at once; the third waits its turn.
        auto firstView = f.view(f.first);
        auto secondView = f.view(f.second);
        auto thirdView = f.view(third);
        firstView->appeared();
        secondView->appeared();
        QTRY_COMPARE(f.pool.bench->startedCount(), 2);
        thirdView->appeared();
        QSignalSpy spy(f.pool.service.get(), &TextRecognitionService::recognized);

        // The first (under way) and the third (queued) leave together.
        if (how == QLatin1String("archive")) {
            f.model->setTiles({f.second});
            archiveTiles(*f.model, {f.first, third});
        } else if (how == QLatin1String("delete")) {
            removeTile(*f.model, third.id);
            removeTile(*f.model, f.first.id);
        } else {
            firstView.reset();
            thirdView.reset();
        }
        if (putBack) {
            f.model->setArchive({});
            f.model->setTiles({third, f.second, f.first});
        }
        f.pool.bench->release();
        QTRY_VERIFY(secondView->recognizedText());
        if (putBack) {
            QTRY_COMPARE(firstView->recognizedText(), std::optional<QString>(QStringLiteral("text in the first")));
            QTRY_COMPARE(thirdView->recognizedText(), std::optional<QString>(QStringLiteral("text in the third")));
            return;
        }
        QTest::qWait(50);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).value<QUuid>(), f.second.id);
        QCOMPARE(f.pool.bench->startedCount(), 2);
        for (const auto *view : {firstView.get(), thirdView.get()})
            QVERIFY(!view || !view->recognizedText());
    }

    // A tile's image is read from its data file on a worker when its turn comes, never on the GUI
    // thread nor held in the queue. A file that cannot be read gives no text, and is not
    // remembered: the next view asks again.
    void imagesAreReadFromTheirDataFileOnAWorker_data()
    {
        QTest::addColumn<bool>("fileGone");
        QTest::addColumn<QString>("text");
        QTest::newRow("data file present") << false << QStringLiteral("text in the first");
        QTest::newRow("data file gone") << true << QString();
    }

    void imagesAreReadFromTheirDataFileOnAWorker()
    {
        QFETCH(bool, fileGone);
        QFETCH(QString, text);
        ViewFixture f;
        Tile onDisk = f.first;
        QVERIFY(writeBlob(*f.model, f.firstPng, onDisk.id, QStringLiteral("png")));
        onDisk.content = f.first.content.asImage()->onDisk();
        f.model->setTiles({onDisk});
        if (fileGone)
            QVERIFY(QFile::remove(blobPath(f.dir.path(), onDisk.id, QStringLiteral("png"))));
        f.pool.bench->release();

        auto view = f.view(onDisk);
        view->appeared();
        QTRY_VERIFY(view->recognizedText());
        QCOMPARE(*view->recognizedText(), text);
        auto again = f.view(onDisk);
        again->appeared();
        QTRY_VERIFY(again->recognizedText());
        QCOMPARE(f.pool.bench->startedCount(), fileGone ? 0 : 1);

        // The service itself: the reader runs on a worker thread, once per recognition.
        QList<QThread *> readers;
        std::mutex mutex;
        QSignalSpy spy(f.pool.service.get(), &TextRecognitionService::recognized);
        const QUuid id = QUuid::createUuid();
        const auto read = [&]() -> std::optional<QByteArray> {
            std::lock_guard lock(mutex);
            readers.append(QThread::currentThread());
            return fileGone ? std::nullopt : std::optional(f.firstPng);
        };
        QCOMPARE(f.pool.service->request(id, f.firstPng.size(), read), std::nullopt);
        QTRY_COMPARE(spy.size(), 1);
        const std::optional<QString> known = f.pool.service->request(id, f.firstPng.size(), read);
        QCOMPARE(known, fileGone ? std::nullopt : std::optional(text));
        QTRY_COMPARE(spy.size(), fileGone ? 2 : 1);
        std::lock_guard lock(mutex);
        QCOMPARE(readers.size(), fileGone ? 2 : 1);
        for (QThread *thread : std::as_const(readers))
            QVERIFY(thread != QThread::currentThread());
    }

    // Filtering or restoring from the archive makes a new view for the same tile: it gets the text
    // without another recognition.
    void aRecreatedViewGetsItsTextWithoutAnotherRun()
    {
        ViewFixture f;
        f.pool.bench->release();
        auto view = f.view(f.first);
        view->appeared();
        QTRY_VERIFY(view->recognizedText());
        view.reset();
        auto again = f.view(f.first);
        again->appeared();
        QCOMPARE(again->recognizedText(), std::optional<QString>(QStringLiteral("text in the first")));
        QCOMPARE(f.pool.bench->startedCount(), 1);
    }

    // The text button adds a plain tile from the image's application; pressing it again finds that
    // tile on the board and refreshes it instead of adding another.
    void addingRecognizedTextMakesOnePlainTile()
    {
        ViewFixture f;
        f.pool.bench->answers.insert(f.firstPng, QStringLiteral("  Meeting at noon\nBring the report \n"));
        f.pool.bench->release();
        auto view = f.view(f.first);
        view->addRecognizedText();
        QCOMPARE(f.model->tiles().size(), 2);
        view->appeared();
        QTRY_VERIFY(view->recognizedText());
        view->addRecognizedText();
        QCOMPARE(f.model->tiles().size(), 3);
        const Tile added = f.model->tiles().first();
        QCOMPARE(added.content, TileContent::plain(QStringLiteral("Meeting at noon\nBring the report")));
        QCOMPARE(added.sourceAppName, f.first.sourceAppName);
        QCOMPARE(added.sourceBundleIdentifier, f.first.sourceBundleIdentifier);
        f.model->setTiles({f.model->tiles().at(1), f.model->tiles().at(2), added});
        view->addRecognizedText();
        QCOMPARE(f.model->tiles().size(), 3);
        QCOMPARE(f.model->tiles().first().id, added.id);
    }
};

QTEST_MAIN(TestTextRecognitionService)
#include "test_text_recognition_service.moc"
