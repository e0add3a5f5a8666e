// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The tile editor and control bar on the real board window: hover to the bar drawn, entering
// edit mode on a 10 KB rich tile, committing it (the codec and the save), the longest frame while
// typing into a 100 KB rich tile, and opening and committing 5 MB texts (plain and rich) with the
// longest frame meanwhile and the memory the open text takes. Run under an X server (Xvfb).
#include "app/SceneGraphBackend.h"
#include "board/model/BoardOperations.h"
#include "board/storage/BoardStorage.h"
#include "platform/richtext/RichText.h"
#include "tile/RichTextController.h"

#include "BoardBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tesserine;
using bench::residentKilobytes;
using bench::wait;

namespace {

// A rich text of about the given size: paragraphs with bold, italic and coloured runs.
TileContent richText(qsizetype bytes)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat normal;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat red;
    red.setForeground(QColor(200, 30, 30));
    QTextCharFormat italic;
    italic.setFontItalic(true);
    int paragraphs = 0;
    const auto addParagraphs = [&](int count) {
        for (int end = paragraphs + count; paragraphs < end; ++paragraphs) {
            if (paragraphs > 0)
                cursor.insertBlock();
            cursor.insertText(QStringLiteral("Paragraph %1 of a copied report, with ").arg(paragraphs), normal);
            cursor.insertText(QStringLiteral("a bold part"), bold);
            cursor.insertText(QStringLiteral(", a few words in "), normal);
            cursor.insertText(QStringLiteral("red"), red);
            cursor.insertText(QStringLiteral(" and an "), normal);
            cursor.insertText(QStringLiteral("italic remark"), italic);
            cursor.insertText(QStringLiteral(" to close it."), normal);
        }
    };
    // A sample tells the RTF bytes a paragraph takes; then the rest in one go.
    addParagraphs(20);
    const qsizetype perParagraph = writeRtf(document).size() / paragraphs;
    addParagraphs(std::max<int>(0, int(bytes / perParagraph) - paragraphs));
    return TileContent::rich(writeRtf(document), plainRendering(document), RichFormat::Rtf);
}

QString plainText(qsizetype characters)
{
    QString text;
    for (int i = 0; text.size() < characters; ++i)
        text += QStringLiteral("%1 2024-05-06 12:00:%2 INFO worker: request served in %3 ms\n")
                    .arg(i)
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 97);
    return text;
}

Tile boardTile(int index, TileContent content)
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.content = std::move(content);
    tile.zRank = index + 1;
    tile.sourceAppName = QStringLiteral("App %1").arg(index % 3);
    return tile;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void key(QQuickItem *item, int code, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(item, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(item, &release);
}

// The time of one durable write of a small file: the floor under every save.
double fsyncFloorMs(const QString &directory)
{
    QElapsedTimer clock;
    clock.start();
    QSaveFile file(directory + QStringLiteral("/floor.json"));
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(2048, 'x'));
    file.commit();
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (!bench::hasDisplay("bench_editor"))
        return 1;
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qml_register_types_Tesserine_BoardWindow();
    QStringList sections = {QStringLiteral("hover"), QStringLiteral("edit"), QStringLiteral("typing"),
                            QStringLiteral("textedit"), QStringLiteral("large")};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (qstrcmp(argv[i], "--only") == 0)
            sections = QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char(','));
    }

    bench::BenchBoard board;
    BoardModel &model = board.model;

    const TileContent small = TileContent::plain(QStringLiteral("Hover over me"));
    const TileContent rich10k = richText(10 * 1024);
    const TileContent rich100k = richText(100 * 1024);
    const TileContent plain5m = TileContent::plain(plainText(5 * 1024 * 1024));
    const TileContent rich5m = richText(5 * 1024 * 1024);
    QList<Tile> tiles;
    const auto addTiles = [&](const QList<TileContent> &contents) {
        for (const TileContent &content : contents) {
            tiles.append(boardTile(int(tiles.size()), content));
            // Rich tiles have their data file, as on a board in use.
            if (const RichContent *rich = content.asRich())
                writeBlob(model, rich->data, tiles.last().id, QStringLiteral("rtf"));
        }
    };
    addTiles({small, rich10k, rich100k});
    for (int i = 0; i < 20; ++i)
        addTiles({TileContent::plain(QStringLiteral("Copied text %1").arg(i))});
    model.setTiles(tiles);
    model.setBoardSize(QSizeF(1920, 1080));
    arrangeTiles(model);
    saveBoard(model);

    selectSceneGraphBackend();
    bench::BenchBoardWindow view(model);
    if (!view.installed)
        return 1;
    BoardWindowController &window = view.controller;
    QElapsedTimer clock;
    clock.start();
    bench::SwapTimes frames(window.window(), clock);
    window.showBoard(false);
    window.window()->show();
    wait(1500);

    QList<TileViewState *> states = bench::tileViewStates(window.window()->contentItem());
    const auto stateOf = [&](int index) -> TileViewState * {
        for (TileViewState *state : std::as_const(states)) {
            if (state->tileId() == tiles.at(index).id)
                return state;
        }
        return nullptr;
    };
    for (int i = 0; i < 3; ++i) {
        if (!stateOf(i)) {
            std::fprintf(stderr, "tile %d has no view\n", i);
            return 1;
        }
    }

    // Frames drawn continuously, so that the longest gap is a frame and not idle time.
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, window.window(), &QQuickWindow::update);
    // Runs action while frames are drawn, until done() or the timeout, and returns the longest
    // frame and the time until done.
    struct Run {
        double longestFrameMs;
        double untilDoneMs;
        // Of the frames drawn meanwhile: the median and the 95th percentile, less noisy on a busy
        // machine than the longest.
        double medianFrameMs = 0;
        double p95FrameMs = 0;
    };
    const auto percentile = [](QList<qint64> drawn, qint64 from, double fraction) {
        QList<qint64> gaps;
        for (qint64 frame : drawn) {
            gaps.append(frame - from);
            from = frame;
        }
        if (gaps.isEmpty())
            return 0.0;
        std::sort(gaps.begin(), gaps.end());
        return gaps.at(std::min<qsizetype>(gaps.size() - 1, qsizetype(fraction * gaps.size()))) / 1e6;
    };
    const auto whileDrawing = [&](const std::function<void()> &action, const std::function<bool()> &done,
                                  int timeoutMs) {
        redraw.start(0);
        wait(300);
        frames.take();
        const qint64 start = clock.nsecsElapsed();
        action();
        waitFor(done, timeoutMs);
        const qint64 finished = clock.nsecsElapsed();
        wait(300);
        redraw.stop();
        const QList<qint64> drawn = frames.take();
        return Run{bench::longestGapMs(drawn, start), (finished - start) / 1e6, percentile(drawn, start, 0.5),
                   percentile(drawn, start, 0.95)};
    };
    // The time from an action to the next frame drawn.
    const auto untilNextFrame = [&](const std::function<void()> &action) {
        wait(200);
        frames.take();
        const qint64 start = clock.nsecsElapsed();
        action();
        window.window()->update();
        waitFor([&] { return !frames.isEmpty(); }, 1000);
        const QList<qint64> drawn = frames.take();
        return drawn.isEmpty() ? -1.0 : (drawn.first() - start) / 1e6;
    };
    double baselineFrameMs = 0;
    {
        redraw.start(0);
        wait(300);
        frames.take();
        const qint64 start = clock.nsecsElapsed();
        wait(1000);
        const QList<qint64> drawn = frames.take();
        redraw.stop();
        baselineFrameMs = drawn.size() > 1 ? (drawn.last() - drawn.first()) / 1e6 / (drawn.size() - 1) : 0;
        (void)start;
    }

    std::printf("tile editor and control bar (board window, %s scene graph)\n",
                qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") ? "the chosen" : "the requested");
    std::printf("  frame interval, idle board:      %8.1f ms (the floor of every frame figure)\n", baselineFrameMs);

    // The bar is shown in the first frame after the pointer enters.
    if (sections.contains(QStringLiteral("hover"))) {
        TileViewState *hovered = stateOf(0);
        QList<double> hoverMs;
        bool shownAtOnce = true;
        for (int i = 0; i < 5; ++i) {
            hoverMs.append(untilNextFrame([&] { hovered->hoverChanged(true); }));
            shownAtOnce = shownAtOnce && hovered->barShown();
            hovered->hoverChanged(false);
            wait(300);
        }
        std::printf("  hover to bar drawn:              %8.1f ms (budget 1 frame; bar shown at once: %s; %s ms)\n",
                    *std::max_element(hoverMs.begin(), hoverMs.end()), shownAtOnce ? "yes" : "no",
                    bench::joined(hoverMs).c_str());
    }

    // Entering edit mode on a 10 KB rich tile and committing it: the first time in the process,
    // then twice more.
    if (sections.contains(QStringLiteral("edit"))) {
        TileViewState *tenK = stateOf(1);
        for (int i = 0; i < 3; ++i) {
            double pressMs = 0;
            const double frameMs = untilNextFrame([&] {
                QElapsedTimer press;
                press.start();
                tenK->pressBarButton(TileViewState::BarButton::Edit);
                pressMs = press.nsecsElapsed() / 1e6;
            });
            const bool editable = tenK->editor()->editable();
            key(tenK->editor()->textView(), Qt::Key_X, QStringLiteral("x"));
            QElapsedTimer codec;
            codec.start();
            (void)tenK->editor()->editedContent();
            const double codecMs = codec.nsecsElapsed() / 1e6;
            QElapsedTimer commit;
            commit.start();
            tenK->pressBarButton(TileViewState::BarButton::Done);
            const double commitMs = commit.nsecsElapsed() / 1e6;
            std::printf("  enter edit mode, 10 KB rich:     %8.1f ms (budget 30; to the next frame; %.1f ms in the "
                        "press; editable at once: %s)\n",
                        frameMs, pressMs, editable ? "yes" : "no");
            std::printf("  commit, 10 KB rich:              %8.1f ms (budget 20; codec %.1f ms, the rest the data "
                        "file and the board document)\n",
                        commitMs, codecMs);
            wait(200);
        }
        std::printf("  one durable small write:         %8.1f ms (the floor under each of the two writes of a "
                    "commit)\n",
                    fsyncFloorMs(board.directory.path()));
    }

    // Typing into a 100 KB rich tile, in its middle, every 40 ms.
    if (sections.contains(QStringLiteral("typing"))) {
        TileViewState *hundredK = stateOf(2);
        hundredK->pressBarButton(TileViewState::BarButton::Edit);
        waitFor([&] { return hundredK->editor()->editable(); }, 5000);
        QQuickItem *typed = hundredK->editor()->textView();
        typed->setProperty("cursorPosition", hundredK->editor()->document()->characterCount() / 2);
        int keystrokes = 0;
        QTimer typist;
        QObject::connect(&typist, &QTimer::timeout, [&] {
            key(typed, Qt::Key_A + keystrokes % 26, QString(QChar(u'a' + keystrokes % 26)));
            ++keystrokes;
        });
        const Run typing = whileDrawing([&] { typist.start(40); }, [&] { return keystrokes >= 60; }, 10000);
        typist.stop();
        hundredK->pressBarButton(TileViewState::BarButton::Done);
        std::printf("  longest frame typing, 100 KB:    %8.1f ms (budget 16; median %.1f, 95th percentile %.1f ms; "
                    "%d keystrokes, one every 40 ms)\n",
                    typing.longestFrameMs, typing.medianFrameMs, typing.p95FrameMs, keystrokes);
    }

    // The same typing into Qt Quick's own TextEdit over the same text, on the same board: the
    // alternative the tile's text area stands in for.
    if (sections.contains(QStringLiteral("textedit"))) {
        const RichContent *rich = rich100k.asRich();
        const std::unique_ptr<QTextDocument> document = readRichDocument(rich->data, false);
        QQmlComponent component(&view.engine);
        // As a card would hold it: in a clipping scroll view, the text as tall as it is.
        component.setData("import QtQuick\nimport QtQuick.Controls\n"
                          "ScrollView { width: 400; height: 300; clip: true; contentWidth: availableWidth\n"
                          "  property alias edit: edit\n"
                          "  TextEdit { id: edit; width: 400; textFormat: TextEdit.RichText; wrapMode: TextEdit.Wrap; "
                          "font.pixelSize: 15 } }",
                          QUrl());
        std::unique_ptr<QQuickItem> scroller(qobject_cast<QQuickItem *>(component.create()));
        QQuickItem *textEdit = scroller ? scroller->property("edit").value<QQuickItem *>() : nullptr;
        if (!textEdit || !document) {
            std::fprintf(stderr, "no TextEdit: %s\n", qPrintable(component.errorString()));
            return 1;
        }
        textEdit->setProperty("text", toHtml(*document));
        scroller->setParentItem(window.window()->contentItem());
        scroller->setZ(1000);
        textEdit->forceActiveFocus();
        textEdit->setProperty("cursorPosition", textEdit->property("length").toInt() / 2);
        wait(500);
        int keystrokes = 0;
        QTimer typist;
        QObject::connect(&typist, &QTimer::timeout, [&] {
            key(textEdit, Qt::Key_A + keystrokes % 26, QString(QChar(u'a' + keystrokes % 26)));
            ++keystrokes;
        });
        const Run typing = whileDrawing([&] { typist.start(40); }, [&] { return keystrokes >= 60; }, 20000);
        typist.stop();
        std::printf("  Qt Quick TextEdit instead, 100 KB: %6.1f ms longest frame typing (median %.1f, 95th "
                    "percentile %.1f ms; %d keystrokes, one every 40 ms)\n",
                    typing.longestFrameMs, typing.medianFrameMs, typing.p95FrameMs, keystrokes);
    }

    // Opening and committing 5 MB texts, on the board with them.
    if (sections.contains(QStringLiteral("large"))) {
        addTiles({plain5m, rich5m});
        model.setTiles(tiles);
        arrangeTiles(model);
        // The 5 MB rich tile's card reads its text on a worker; let everything settle.
        wait(3000);
        states = bench::tileViewStates(window.window()->contentItem());
        for (int index : {int(tiles.size()) - 2, int(tiles.size()) - 1}) {
            TileViewState *state = stateOf(index);
            if (!state) {
                std::fprintf(stderr, "tile %d has no view\n", index);
                return 1;
            }
            const char *name = index == int(tiles.size()) - 2 ? "plain" : "rich";
            const long before = residentKilobytes();
            double pressMs = 0;
            const Run open = whileDrawing(
                [&] {
                    QElapsedTimer press;
                    press.start();
                    state->pressBarButton(TileViewState::BarButton::Edit);
                    pressMs = press.nsecsElapsed() / 1e6;
                },
                [&] { return state->editor()->editable(); }, 120000);
            const long added = residentKilobytes() - before;
            key(state->editor()->textView(), Qt::Key_X, QStringLiteral("x"));
            // What a commit right after the keystroke would spend on the codec.
            QElapsedTimer codec;
            codec.start();
            (void)state->editor()->editedContent();
            const double codecMs = codec.nsecsElapsed() / 1e6;
            // The user's pause before Done: a rich text is written out on a worker meanwhile; plain
            // text takes a few milliseconds at the commit.
            const bool rich = index == int(tiles.size()) - 1;
            bool prepared = !rich;
            const QMetaObject::Connection preparing = QObject::connect(
                state->editor(), &RichTextController::preparedInBackground, [&prepared] { prepared = true; });
            const Run pause = whileDrawing([] {}, [&] { return prepared; }, 60000);
            QObject::disconnect(preparing);
            const Run committed = whileDrawing([&] { state->pressBarButton(TileViewState::BarButton::Done); },
                                               [&] { return !state->editor()->loading(); }, 120000);
            QElapsedTimer save;
            save.start();
            saveBoard(model);
            const double saveMs = save.nsecsElapsed() / 1e6;
            std::printf("  open 5 MB %-5s for editing:     %8.1f ms until editable (longest frame %.1f ms; %.1f ms "
                        "in the press; %.0f MB more memory)\n",
                        name, open.untilDoneMs, open.longestFrameMs, pressMs, added / 1024.0);
            if (rich)
                std::printf("  write out 5 MB %-5s on a worker: %7.1f ms into the pause (longest frame %.1f ms, "
                            "the copy for the worker included)\n",
                            name, pause.untilDoneMs, pause.longestFrameMs);
            std::printf("  commit 5 MB %-5s after a pause:  %7.1f ms (longest frame %.1f ms, with the save and the "
                        "card's reload; the codec alone, without a pause, %.1f ms; saving the board document %.1f "
                        "ms)\n",
                        name, committed.untilDoneMs, committed.longestFrameMs, codecMs, saveMs);
        }
    }
    return 0;
}
