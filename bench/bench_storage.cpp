// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Times saving and loading the board document against the bare file operations on the same
// bytes, and prints the figures next to their budgets.
//   (a) 48 unpinned + 6 pinned + 60 archived small text tiles
//   (b) the same with ten of the unpinned tiles holding 5 MB of text each
// and what saving through the save queue, as the application does, costs the calling (main)
// thread, beside the whole save it no longer waits for.
#include "board/model/BoardModel.h"
#include "board/storage/BoardSaveQueue.h"
#include "board/storage/BoardStorage.h"
#include "platform/AtomicFile.h"
#include "platform/ParallelJobs.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tesserine;

namespace {

// Returns the element at index size/2 of the sorted times: 50 of 101 runs, 4 of 9, so with an odd
// count just as many runs lie on either side and one slow run does not shift the figure. An even
// count would give the upper of the two middle values. runs must be at least 1, since an empty
// vector has no middle element.
double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// For work that builds something: what it returns is freed after the clock has stopped, on both
// sides of a comparison, since freeing megabytes is not part of reading them.
template <typename Work>
double medianBuiltMs(int runs, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto built = work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Yields exactly bytes characters, as each pass appends one. The seed is the offset into the 77
// characters of words where the text starts, wrapping round: seed 80 starts at offset 3, so
// neighbouring tiles get different texts.
QString text(int bytes, int seed)
{
    // Prose-like ASCII with a line break about every 70 characters (breaks need escaping).
    static const char words[] = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor ";
    QString out;
    out.reserve(bytes);
    int column = 0;
    for (int i = seed; out.size() < bytes; ++i) {
        const char c = words[i % (sizeof words - 1)];
        // A break replaces a space instead of being added, so the length is unaffected. The test
        // sees the column before the increment: with seed 0 the space at column 69 stays and the
        // next one, at 76, becomes the line break.
        if (column++ > 70 && c == ' ') {
            out.append(QLatin1Char('\n'));
            column = 0;
        } else {
            out.append(QLatin1Char(c));
        }
    }
    return out;
}

Tile textTile(const QString &content, int index, bool pinned)
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.createdAt = Date{790000000.0 + index * 13.37};
    tile.centerX = 0.01 * (index % 97) + 0.000123;
    tile.centerY = 0.02 * (index % 43) + 0.000456;
    tile.zRank = index + 1;
    tile.sourceAppName = QStringLiteral("Text Editor");
    tile.sourceBundleIdentifier = QStringLiteral("org.gnome.TextEditor");
    tile.pinned = pinned;
    tile.width = 220;
    tile.height = 140;
    tile.content = TileContent::plain(content);
    return tile;
}

// Makes 48 + 6 = 54 tiles and 60 archived ones; the load check in main expects exactly these
// counts, so change them together. The index ranges 0-47, 100-105 and 200-259 do not overlap,
// which keeps the ranks (index + 1) distinct and the archive's own rank of 300 above them all.
void fillBoard(BoardModel &model, bool large)
{
    QList<Tile> tiles;
    for (int i = 0; i < 48; ++i) {
        // Ten texts of 5 * 1024 * 1024 characters make about 52 million characters, next to which
        // the small tiles hardly count.
        const bool big = large && i < 10;
        tiles.append(textTile(big ? text(5 * 1024 * 1024, i) : text(120 + i, i), i, false));
    }
    for (int i = 0; i < 6; ++i)
        tiles.append(textTile(text(90 + i, 100 + i), 100 + i, true));
    QList<Tile> archive;
    for (int i = 0; i < 60; ++i)
        archive.append(textTile(text(100 + i, 200 + i), 200 + i, false));
    model.setTiles(tiles);
    model.setArchive(archive);
    model.setColorOrder({"org.gnome.TextEditor"});
    model.setArchiveCenter(0.9, 0.85);
    model.setArchiveZRank(300);
}

// The bare operations the budgets compare with.
void writeFsyncRename(const QString &path, const QByteArray &bytes)
{
    // The temporary file lies beside the target, because rename replaces a file in one step only
    // within a single file system.
    const QByteArray temporary = QFile::encodeName(path + ".plain");
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than it was offered, so the loop goes on from where the last
        // call stopped.
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n <= 0)
            break;
        p += n;
        left -= n;
    }
    ::fsync(fd);
    ::close(fd);
    ::rename(temporary.constData(), QFile::encodeName(path).constData());
}

QByteArray readBytes(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QByteArray bytes;
    // Seeking to the end gives the file's size, so the buffer is allocated once. The seek also
    // moves the read position, which has to go back to 0 before the first read.
    bytes.resize(::lseek(fd, 0, SEEK_END));
    ::lseek(fd, 0, SEEK_SET);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Reading the document alone: with the default tile limit the re-check after loading would
    // archive most of these tiles and save again.
    boardLoadSteps() = {};
    // The folder is deleted when root goes out of scope. The fsync figures belong to the file
    // system that holds the temporary folder; on one kept in memory a sync costs next to nothing.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/bench_storage-XXXXXX"));
    std::printf("board document benchmark (medians; files in %s)\n", qPrintable(root.path()));
    std::printf("long texts use the calling thread and up to %zu workers (%u cores)\n",
                ParallelJobs::workersFor(ParallelJobs::defaultMaxWorkers), std::thread::hardware_concurrency());

    // "a" or "b" as the argument runs one board only.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const bool large : {false, true}) {
        // With "a" the large pass is skipped, with "b" the small one. Any other argument, like
        // none at all, runs both.
        if ((large && only == QLatin1String("a")) || (!large && only == QLatin1String("b")))
            continue;
        const QString dir = root.path() + (large ? "/b" : "/a");
        BoardEnvironment environment;
        environment.boardDirectory = dir;
        BoardModel model(environment);
        fillBoard(model, large);
        const int runs = large ? 9 : 101;
        const QString document = boardDocumentPath(dir);
        // This save comes before the measurements because bytes is the reference for what follows:
        // the bare write stores it, both encoders must match its size and the decoder reads it.
        saveBoard(model);
        const QByteArray bytes = readBytes(document);

        const double save = medianMs(runs, [&] { saveBoard(model); });
        const double bare = medianMs(runs, [&] { writeFsyncRename(dir + "/bare.json", bytes); });
        // The second replacement returns 0 at once instead of syncing, so the gap between save and
        // saveNoSync is the cost of the sync. The calls must be put back right after, or the
        // queued saves and the next board would be timed without it too.
        setFileWriteCallsForTesting({nullptr, [](int) { return 0; }});
        const double saveNoSync = medianMs(runs, [&] { saveBoard(model); });
        setFileWriteCallsForTesting({});
        // Called inside the timed work below, so building the records counts towards both encoding
        // figures.
        auto records = [&] {
            BoardFile file;
            file.colorOrder = model.colorOrder();
            file.excludedAppKeys = model.excludedAppKeys();
            for (const Tile &tile : model.tiles())
                file.tiles.append(makeRecord(tile));
            // The archive is optional and has to exist before the loop appends through it.
            file.archive.emplace();
            for (const Tile &tile : model.archive())
                file.archive->append(makeRecord(tile));
            file.archiveCenterX = model.archiveCenterX();
            file.archiveCenterY = model.archiveCenterY();
            file.archiveZRank = model.archiveZRank();
            return file;
        };
        const double encode = medianMs(runs, [&] {
            // A size other than the saved document's means that something else was encoded, and
            // the timing would compare unlike work.
            if (encodeBoardFile(records())->size() != bytes.size())
                std::abort();
        });
        // What saving does: pieces handed over in order, long texts encoded on workers.
        const double encodePieces = medianMs(runs, [&] {
            qsizetype size = 0;
            // Adds up the sizes and keeps none of the pieces, so the figure leaves out the cost of
            // joining them into one document.
            const bool written = writeBoardFile(records(), [&](QByteArrayView piece) {
                size += piece.size();
                return true;
            });
            if (!written || size != bytes.size())
                std::abort();
        });
        // The caller's part of a queued save, each one a new document the worker writes whole.
        BoardSaveQueue queue;
        BoardEnvironment queuedEnvironment = environment;
        // The model reaches the queue through this pointer. The queue is declared before
        // queuedModel and is therefore destroyed after it.
        queuedEnvironment.saveQueue = &queue;
        BoardModel queuedModel(queuedEnvironment);
        queuedModel.setTiles(model.tiles());
        queuedModel.setArchive(model.archive());
        queuedModel.setColorOrder(model.colorOrder());
        std::vector<double> callerTimes;
        for (int i = 0; i < runs; ++i) {
            // Waits for the previous save before the clock starts, so work left over from it does
            // not fall into the caller's time.
            queue.flush();
            const auto start = std::chrono::steady_clock::now();
            saveBoard(queuedModel);
            callerTimes.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(callerTimes.begin(), callerTimes.end());
        const double queued = callerTimes[callerTimes.size() / 2];
        // Each run ends with a flush, so no save is pending when the read and load measurements
        // below open the same document.
        const double queuedToDurable = medianMs(runs, [&] {
            saveBoard(queuedModel);
            queue.flush();
        });
        const double read = medianBuiltMs(runs, [&] { return readBytes(document); });
        const double decode = medianBuiltMs(runs, [&] {
            std::optional<BoardFile> file = decodeBoardFile(bytes);
            if (!file)
                std::abort();
            return file;
        });
        const double load = medianBuiltMs(runs, [&] {
            // A new model for each run makes every load start from an empty board. The pointer
            // hands it out of the lambda, so it is freed after the clock has stopped.
            auto fresh = std::make_unique<BoardModel>(environment);
            loadBoard(*fresh);
            // 54 is the 48 unpinned plus the 6 pinned tiles. The check also catches a load that
            // moved tiles to the archive, which would time different work.
            if (fresh->tiles().size() != 54 || fresh->archive().size() != 60)
                std::abort();
            return fresh;
        });

        const char *name = large ? "(b)" : "(a)";
        std::printf("\nboard %s: %lld bytes of JSON\n", name, static_cast<long long>(bytes.size()));
        std::printf("  save                         %9.3f ms\n", save);
        std::printf("  save without fsync           %9.3f ms\n", saveNoSync);
        std::printf("  queued save, caller's part   %9.3f ms   (main thread)\n", queued);
        std::printf("  queued save until durable    %9.3f ms   (save queue's worker)\n", queuedToDurable);
        std::printf("  records + encoding only      %9.3f ms\n", encode);
        std::printf("  records + encoding in pieces %9.3f ms\n", encodePieces);
        std::printf("  write+fsync+rename same bytes %8.3f ms\n", bare);
        std::printf("  load                         %9.3f ms\n", load);
        std::printf("  read same bytes              %9.3f ms\n", read);
        std::printf("  decoding only                %9.3f ms\n", decode);
        if (!large) {
            // The small board is judged by a difference, as the sync can outweigh the rest of so
            // small a save: 5 ms against a bare 4 ms prints 1.000. The large one is judged by
            // ratios, since its cost grows with the bytes.
            std::printf("  save - (write+fsync+rename)  %9.3f ms   budget <= 2 ms plus the fsync\n", save - bare);
        } else {
            std::printf("  save / (write+fsync+rename)  %9.2f x    budget <= 1.5 x\n", save / bare);
            std::printf("  load / read                  %9.2f x    budget <= 2 x\n", load / read);
        }
    }
    // Budgets are only printed, so the exit status is 0 even when a figure exceeds its budget.
    return 0;
}
