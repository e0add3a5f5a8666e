// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The text view of a tile as drawn (Qt Quick's software renderer): grey text on a dark tile in
// its light ink, and, while editing, every line where it belongs after the text above it changed.
#include "board/model/BoardModel.h"
#include "tile/RichTextController.h"
#include "tile/TileTextArea.h"
#include "tile/TileViewState.h"

#include "support/FakeBoard.h"
#include "support/QuickItems.h"

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>
#include <memory>

// Declared by hand so that initTestCase() can call it. It must stay outside any namespace, or the
// name would no longer match the function that is linked in.
void qml_register_types_Tesserine_Tile();

using namespace tesserine;
using tesserine::test::itemsNamed;

namespace {

// The tests look for light ink, so they depend on this slot having a dark fill.
constexpr int nearBlackSlot = 13;

// Each call draws a new id, so two tiles with the same content are still different tiles to a
// model.
Tile makeTile(TileContent content)
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.content = std::move(content);
    tile.zRank = 1;
    tile.colorSlot = nearBlackSlot;
    return tile;
}

// A window with one tile's text view on the tile's fill.
struct Shown {
    // Declared before the window so that it is destroyed after it: the QML objects need their
    // engine to the end.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    // Owned by the window's item tree. It stays null if the QML fails to load or no item has the
    // expected name, so check it before use.
    TileTextArea *textEdit = nullptr;

    // QML keeps a pointer to the state, not a copy, so the caller must declare the state before
    // the Shown that uses it.
    Shown(TileViewState &state, QSize size)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "import Tesserine.Tile\n"
                          "Window {\n"
                          "    required property TileViewState tileState\n"
                          "    color: tileState.fillColor\n"
                          "    TileTextView { anchors.fill: parent; viewState: tileState }\n"
                          "}\n",
                          QUrl());
        // A required property has to be supplied at creation; setting it afterwards would be too
        // late and creation would fail.
        window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("tileState"), QVariant::fromValue(&state)}})));
        if (!window) {
            qWarning() << component.errorString();
            return;
        }
        window->resize(size);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        textEdit =
            qobject_cast<TileTextArea *>(itemsNamed(window->contentItem(), QStringLiteral("tileTextEdit")).value(0));
    }
    QImage grab()
    {
        // Runs the event loop for a moment so that pending layout and repaints are done before the
        // picture is taken.
        QTest::qWait(50);
        return window->grabWindow();
    }
    // Where the characters from position to position + length are drawn, in the window.
    QRect spanOf(int position, int length) const
    {
        const QRectF span =
            textEdit->positionToRectangle(position).united(textEdit->positionToRectangle(position + length));
        return textEdit->mapRectToScene(span).toAlignedRect();
    }
};

struct Count {
    int light = 0;
    int red = 0;
};

// Sorts pixels into clearly light, clearly red and neither; blended glyph edges mostly fall out. A
// grey of (70, 70, 74) drawn as it is would count as neither. QRect's bottom() and right() are the
// last row and column inside, hence <=. Window coordinates are used as image pixels, which fits a
// device pixel ratio of 1.
Count countIn(const QImage &image, QRect rect)
{
    Count count;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                ++count.light;
            else if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                ++count.red;
        }
    }
    return count;
}

} // namespace

// Each test puts a tile in a model, binds a TileViewState to it, shows that through Shown and
// judges the grabbed pixels.
class TestTileTextView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Tesserine_Tile();
        // Qt Quick picks its graphics API with the first window, so this has to come before any
        // Shown is built.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void darkTileDrawsGreysInItsLightInk_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("inInk");
        QTest::newRow("black") << QStringLiteral("black") << true;
        QTest::newRow("dark grey") << QStringLiteral("grey") << true;
        QTest::newRow("red") << QStringLiteral("red") << false;
    }
    void darkTileDrawsGreysInItsLightInk()
    {
        QFETCH(QString, word);
        QFETCH(bool, inInk);
        test::FakeServices services;
        BoardModel model(services.environment());
        // The colour table starts with an empty default entry, so \cf1 is black, \cf2 the dark
        // grey and \cf3 the red. \fs40 counts half points: 20 pt text, large enough to give well
        // over a handful of solid pixels.
        const QByteArray rtf = QByteArrayLiteral(
            "{\\rtf1\\ansi{\\colortbl;\\red0\\green0\\blue0;\\red70\\green70\\blue74;\\red230\\green30\\blue30;}"
            "\\fs40\\cf1 black \\cf2 grey \\cf3 red}");
        const Tile tile = makeTile(TileContent::rich(rtf, QStringLiteral("black grey red"), RichFormat::Rtf));
        model.setTiles({tile});
        TileViewState state;
        state.setModel(&model);
        state.setTileId(tile.id);
        Shown shown(state, QSize(320, 120));
        QVERIFY(shown.textEdit);
        const QImage image = shown.grab();
        // The row's word doubles as its place in the text: black at 0, grey at 6, red at 11.
        const int at = QStringLiteral("black grey red").indexOf(word);
        const Count count = countIn(image, shown.spanOf(at, int(word.size())));
        if (inInk) {
            QVERIFY2(count.light > 20 && count.red == 0,
                     qPrintable(QStringLiteral("%1 light, %2 red").arg(count.light).arg(count.red)));
        } else {
            QVERIFY2(count.red > 20 && count.light == 0,
                     qPrintable(QStringLiteral("%1 light, %2 red").arg(count.light).arg(count.red)));
        }
    }

    // The cursor blinks where the text area says it is, full height, in the ink.
    void theCursorBlinksInTheInk()
    {
        test::FakeBoard board;
        const Tile tile = makeTile(TileContent::plain(QStringLiteral("Hello world")));
        board.model->setTiles({tile});
        TileViewState state;
        state.setModel(board.model.get());
        state.setTileId(tile.id);
        Shown shown(state, QSize(240, 120));
        state.pressBarButton(TileViewState::BarButton::Edit);
        shown.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(shown.window.get()));
        // The cursor is drawn only in a focused editor of an active window, so both are awaited
        // first.
        QTRY_VERIFY(shown.textEdit->hasActiveFocus());
        shown.textEdit->setCursorPosition(5);
        const QRect cursor = shown.textEdit->mapRectToScene(shown.textEdit->cursorRectangle()).toAlignedRect();
        // Across half a blink period the cursor is drawn in one of the two frames only.
        const QImage first = shown.grab();
        // cursorFlashTime() is a whole on and off cycle. Half of it plus a margin lands in the
        // other phase: with 1000 ms the wait is 550 ms, and grab() adds its own 50.
        QTest::qWait(QGuiApplication::styleHints()->cursorFlashTime() / 2 + 50);
        const QImage second = shown.grab();
        // One column more on each side allows for rounding. Light glyph pixels caught there appear
        // in both frames and cancel out in the difference.
        const auto light = [&](const QImage &image) { return countIn(image, cursor.adjusted(-1, 0, 1, 0)).light; };
        // Either frame may be the one with the cursor, hence the absolute value. A cursor one
        // pixel wide adds one light pixel per row, and two rows are allowed for its ends.
        QVERIFY2(std::abs(light(first) - light(second)) >= cursor.height() - 2,
                 qPrintable(QStringLiteral("%1 and %2 light pixels").arg(light(first)).arg(light(second))));
    }

    // Lines typed at the top move every line below them: the edited view draws what a view
    // loaded afresh with the same text draws.
    void editedLinesDrawWhereTheyBelong()
    {
        test::FakeBoard board;
        QString text;
        for (int i = 0; i < 12; ++i)
            text += QStringLiteral("Line number %1\n").arg(i);
        const Tile tile = makeTile(TileContent::plain(text));
        board.model->setTiles({tile});
        TileViewState edited;
        edited.setModel(board.model.get());
        edited.setTileId(tile.id);
        Shown editing(edited, QSize(240, 400));
        QVERIFY(editing.textEdit);
        edited.pressBarButton(TileViewState::BarButton::Edit);
        QVERIFY(edited.editor()->editable());
        editing.textEdit->setCursorPosition(0);
        // Draws the untouched text once, so the keys below change a scene that already exists. The
        // grab after each Return makes every step a redraw of its own.
        editing.grab();
        for (int i = 0; i < 3; ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(editing.textEdit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(editing.textEdit, &release);
            editing.grab();
        }
        QCOMPARE(edited.editor()->currentPlainText(), QStringLiteral("\n\n\n") + text);

        test::FakeBoard again;
        const Tile same = makeTile(TileContent::plain(QStringLiteral("\n\n\n") + text));
        again.model->setTiles({same});
        TileViewState fresh;
        fresh.setModel(again.model.get());
        fresh.setTileId(same.id);
        Shown reference(fresh, QSize(240, 400));
        // Both views are compared in edit mode, with the cursor at position 3, where three Returns
        // left it in the edited one.
        fresh.pressBarButton(TileViewState::BarButton::Edit);
        reference.textEdit->setCursorPosition(3);
        // Below the cursor's line both views must draw the same pixels.
        const QRect below(0, reference.spanOf(3, 0).bottom() + 4, 240, 300);
        QCOMPARE(editing.grab().copy(below), reference.grab().copy(below));
    }
};

// Supplies main() with the application object that the windows need.
QTEST_MAIN(TestTileTextView)
#include "test_tile_text_view.moc"
