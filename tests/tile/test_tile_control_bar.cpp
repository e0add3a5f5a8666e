// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The control bar above a tile: what it shows and takes clicks on, which buttons are there for
// each content, and what the buttons do to the board and the editors of the tiles.
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "tile/RichTextController.h"
#include "tile/TileTextArea.h"
#include "tile/TileViewState.h"
#include "tile/recognition/TextRecognitionService.h"

#include "support/FakeBoard.h"
#include "support/Images.h"
#include "support/QuickItems.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

// The tile views' QML types, registered the way their plugin does in the application.
void qml_register_types_Tesserine_Tile();

using namespace tesserine;
using tesserine::test::itemsNamed;

// Lets TileContent be a column in the test tables, for addColumn and QFETCH. The macro has to
// stand outside any namespace and before its first use.
Q_DECLARE_METATYPE(tesserine::TileContent)

namespace {

// Takes the content by value and moves it in. The fresh id is what later finds the tile on the
// board, whatever has become of its content.
Tile makeTile(TileContent content)
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.content = std::move(content);
    tile.zRank = 1;
    tile.sourceAppName = QStringLiteral("Editor");
    return tile;
}

// Ignores the image and the cancel flag and returns the given text, so a test decides what is
// recognized without real recognition. An empty text stands for an image in which nothing was
// found.
class FixedRecognizer final : public TextRecognizer {
public:
    explicit FixedRecognizer(QString text) : m_text(std::move(text)) {}
    QString recognize(const QByteArray &, const std::atomic<bool> &) override { return m_text; }

private:
    QString m_text;
};

// A board whose tiles have views with their text views, as the board shows them.
struct Board : test::FakeBoard {
    QQmlEngine engine;
    // Held by pointer so that the references view() hands out stay valid when a later call makes
    // the vector grow, as with two views in one test.
    std::vector<std::unique_ptr<TileViewState>> states;
    std::vector<std::unique_ptr<TileTextArea>> textEdits;

    // Connects a new view state to the model and the tile, then gives its editor a text area. The
    // tests put the tile on the board before they call this. Board keeps both objects, and the
    // caller gets only a reference.
    TileViewState &view(const Tile &tile)
    {
        auto state = std::make_unique<TileViewState>();
        state->setModel(model.get());
        state->setTileId(tile.id);
        textEdits.push_back(std::make_unique<TileTextArea>());
        // The text area is in no scene that would lay it out, so it gets its width by hand.
        textEdits.back()->setWidth(200);
        // The editor receives a plain pointer; the text area stays owned by textEdits.
        state->editor()->attachTextView(textEdits.back().get());
        states.push_back(std::move(state));
        return *states.back();
    }
    // The bar as QML builds it for that view.
    std::unique_ptr<QQuickItem> bar(TileViewState &state)
    {
        // The bar's QML comes from the resources, and this lets the engine find its module there
        // too.
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tesserine/Tile/TileControlBar.qml")));
        // A load error is only printed here. The result is then null, which callers must check
        // with QVERIFY before using the bar.
        if (!component.isReady())
            qWarning() << component.errorString();
        // The view state is passed as a pointer and must outlive the bar. In the tests the bar is
        // a local declared after the board, so it is destroyed first.
        return std::unique_ptr<QQuickItem>(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("viewState"), QVariant::fromValue(&state)}})));
    }
    // Reads the tile as the model has it now; the tile passed in serves only for its id and may be
    // out of date.
    const Tile &tileOnBoard(const Tile &tile) const { return model->tiles().at(model->tileIndex(tile.id)); }
};

// Lists the visible content buttons in the order of the array below, not by their place in the
// bar. Close and Pin are left out, as they do not depend on the content. Visibility is independent
// of opacity, so the buttons are listed even while the bar is faded out.
QStringList shownButtons(QQuickItem *bar)
{
    QStringList names;
    for (const char *name :
         {"barDone", "barEdit", "barMakeRich", "barRemoveFormatting", "barRecognizedText", "barColors"}) {
        const QList<QQuickItem *> found = itemsNamed(bar, QString::fromLatin1(name));
        // A button that was never created counts as hidden, just like an invisible one.
        if (!found.isEmpty() && found.first()->isVisible())
            names.append(QString::fromLatin1(name).mid(3));
    }
    return names;
}

// Both are needed: an item at opacity 0 still takes clicks while enabled, and a disabled one can
// still be seen.
bool showsAndTakesClicks(QQuickItem *item)
{
    return item->opacity() == 1.0 && item->isEnabled();
}

} // namespace

class TestTileControlBar : public QObject {
    Q_OBJECT

private slots:
    // Must come before the first engine loads the bar, which uses these types.
    void initTestCase() { qml_register_types_Tesserine_Tile(); }

    // Shown while hovered, edited or with the colour popover open; a pinned tile always shows
    // its pin, and what is hidden lets clicks through.
    void visibility_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("hovering");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("popover");
        QTest::addColumn<bool>("shown");
        QTest::newRow("idle") << false << false << false << false << false;
        // The bar as a whole is hidden here, yet the pin is expected to show, because its check
        // below is shown || pinned.
        QTest::newRow("pinned, pointer elsewhere") << true << false << false << false << false;
        QTest::newRow("hovered") << false << true << false << false << true;
        QTest::newRow("edited") << false << false << true << false << true;
        QTest::newRow("popover open") << false << false << false << true << true;
        QTest::newRow("pinned and hovered") << true << true << false << false << true;
    }
    void visibility()
    {
        QFETCH(bool, pinned);
        QFETCH(bool, hovering);
        QFETCH(bool, editing);
        QFETCH(bool, popover);
        QFETCH(bool, shown);
        Board board;
        Tile tile = makeTile(TileContent::plain(QStringLiteral("text")));
        tile.pinned = pinned;
        board.model->setTiles({tile});
        TileViewState &state = board.view(tile);
        // Built before the state changes, so the checks also prove that the bar follows its view
        // state and does not just start out right.
        std::unique_ptr<QQuickItem> bar = board.bar(state);
        QVERIFY(bar);
        state.hoverChanged(hovering);
        // Editing starts through the button, as for a user, so that the model and the editor take
        // part.
        if (editing)
            state.pressBarButton(TileViewState::BarButton::Edit);
        state.setShowsColors(popover);
        // Leaving the card for elsewhere only counts after the hover delay.
        board.scheduler.advance(0.2);

        QCOMPARE(state.barShown(), shown);
        QCOMPARE(showsAndTakesClicks(itemsNamed(bar.get(), QStringLiteral("barLeftGroup")).first()), shown);
        QCOMPARE(showsAndTakesClicks(itemsNamed(bar.get(), QStringLiteral("barClose")).first()), shown);
        // Hover, edit and popover show the pin like the rest of the bar; being pinned is enough by
        // itself.
        QCOMPARE(showsAndTakesClicks(itemsNamed(bar.get(), QStringLiteral("barPin")).first()), shown || pinned);
        // Always laid out: its size does not jump.
        QCOMPARE(bar->implicitHeight(), 32.0);
    }

    void buttonsFollowTheContent_data()
    {
        QTest::addColumn<TileContent>("content");
        QTest::addColumn<QString>("recognized"); // what recognition finds in an image
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QStringList>("buttons");
        const TileContent plain = TileContent::plain(QStringLiteral("text"));
        const TileContent rich =
            TileContent::rich(QByteArrayLiteral("{\\rtf1 Hi}"), QStringLiteral("Hi"), RichFormat::Rtf);
        // The pixels do not matter, since the text comes from FixedRecognizer; the image only has
        // to be a valid PNG.
        const TileContent image = TileContent::image(test::filledPng(QSize(8, 8), Qt::white));
        QTest::newRow("plain") << plain << QString() << false << QStringList{"Edit", "MakeRich", "Colors"};
        QTest::newRow("plain, edited") << plain << QString() << true << QStringList{"Done", "MakeRich", "Colors"};
        QTest::newRow("rich") << rich << QString() << false << QStringList{"Edit", "RemoveFormatting", "Colors"};
        QTest::newRow("rich, edited") << rich << QString() << true << QStringList{"Done", "RemoveFormatting", "Colors"};
        QTest::newRow("image with text") << image << QStringLiteral("Invoice 4711") << false
                                         << QStringList{"RecognizedText", "Colors"};
        QTest::newRow("image without text") << image << QString() << false << QStringList{"Colors"};
        QTest::newRow("files") << TileContent::files({QStringLiteral("/tmp/a.txt")}, {}) << QString() << false
                               << QStringList{"Colors"};
    }
    void buttonsFollowTheContent()
    {
        QFETCH(TileContent, content);
        QFETCH(QString, recognized);
        QFETCH(bool, editing);
        QFETCH(QStringList, buttons);
        Board board;
        const Tile tile = makeTile(content);
        board.model->setTiles({tile});
        // The factory captures the text by value, so it does not depend on the test's local
        // variable.
        TextRecognitionService recognition([recognized] { return std::make_unique<FixedRecognizer>(recognized); });
        TileViewState &state = board.view(tile);
        // Set before appeared(), so that the service is in place when the view starts to use it.
        state.setRecognitionService(&recognition);
        state.appeared();
        // Waits for a finished result, not for text. The row without text passes this too, with an
        // empty result, and only then is the missing button meaningful.
        if (content.isImage())
            QTRY_VERIFY(state.recognizedText());
        // The bar is built after this, so it must show Done in place of Edit from the start.
        if (editing)
            state.pressBarButton(TileViewState::BarButton::Edit);
        std::unique_ptr<QQuickItem> bar = board.bar(state);
        QVERIFY(bar);
        QCOMPARE(shownButtons(bar.get()), buttons);
    }

    // Every button closes the application filter box before its own action.
    void everyButtonClosesTheFilterBoxFirst_data()
    {
        QTest::addColumn<TileViewState::BarButton>("button");
        // The rows come from the enum itself, so a button added to it is tested without a change
        // here.
        const QMetaEnum buttons = QMetaEnum::fromType<TileViewState::BarButton>();
        for (int i = 0; i < buttons.keyCount(); ++i)
            QTest::newRow(buttons.key(i)) << TileViewState::BarButton(buttons.value(i));
    }
    void everyButtonClosesTheFilterBoxFirst()
    {
        QFETCH(TileViewState::BarButton, button);
        Board board;
        const Tile tile = makeTile(TileContent::plain(QStringLiteral("text")));
        board.model->setTiles({tile});
        TileViewState &state = board.view(tile);
        board.model->setShowsApps(true);
        // The tile is plain and not being edited, so some buttons have nothing to do for it; they
        // must close the box all the same.
        state.pressBarButton(button);
        QVERIFY(!board.model->showsApps());
    }

    // Edit on B while A is edited: A's text is kept and B becomes the edited tile.
    void editingAnotherTileCommitsTheFirst()
    {
        Board board;
        const Tile a = makeTile(TileContent::plain(QStringLiteral("first")));
        const Tile b = makeTile(TileContent::plain(QStringLiteral("second")));
        board.model->setTiles({a, b});
        TileViewState &viewA = board.view(a);
        TileViewState &viewB = board.view(b);
        viewA.pressBarButton(TileViewState::BarButton::Edit);
        QVERIFY(viewA.isEditing());
        QVERIFY(viewA.editor()->editable());
        // A new cursor stands at position 0, so "first" becomes "edited first".
        QTextCursor(viewA.editor()->document()).insertText(QStringLiteral("edited "));

        // A gets no Done: starting to edit B is what has to commit A's text.
        viewB.pressBarButton(TileViewState::BarButton::Edit);
        QCOMPARE(board.tileOnBoard(a).content, TileContent::plain(QStringLiteral("edited first")));
        QVERIFY(!viewA.isEditing());
        QVERIFY(viewB.isEditing());
        // The model has one current editor, which must now be B's. The cast gives both sides of
        // QCOMPARE the same pointer type.
        QCOMPARE(board.model->editor(), static_cast<TileEditor *>(viewB.editor()));

        // Done without a change must leave B's content equal to what it was, and no tile edited.
        viewB.pressBarButton(TileViewState::BarButton::Done);
        QVERIFY(!board.model->editingTileID());
        QCOMPARE(board.tileOnBoard(b).content, TileContent::plain(QStringLiteral("second")));
    }

    // Make rich on a plain tile: the tile becomes RTF and is edited as rich text; the popover
    // closes. Refused by the model (its data file cannot be written): no editing starts, and
    // the popover closes all the same.
    void makeRich_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("made rich") << false;
        QTest::newRow("refused") << true;
    }
    void makeRich()
    {
        QFETCH(bool, refused);
        Board board;
        const Tile tile = makeTile(TileContent::plain(QStringLiteral("plain words")));
        board.model->setTiles({tile});
        if (refused) {
            // A plain file takes the name of the folder the data files go into, so writing one
            // fails. The file stays on disk after the object is gone.
            QFile blocker(board.dir.filePath(QStringLiteral("blobs")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        TileViewState &state = board.view(tile);
        state.setShowsColors(true);
        state.pressBarButton(TileViewState::BarButton::MakeRich);
        // Checked in both rows, as the popover closes even when the change is refused.
        QVERIFY(!state.showsColors());
        // Editing, the editor's format and the stored content must agree: all rich or all
        // unchanged.
        QCOMPARE(state.isEditing(), !refused);
        QCOMPARE(state.editor()->isRich(), !refused);
        QCOMPARE(board.tileOnBoard(tile).content.isRich(), !refused);
        if (refused)
            return;
        QCOMPARE(state.editor()->format(), RichFormat::Rtf);
        QVERIFY(state.editor()->editable());
        QCOMPARE(state.editor()->currentPlainText(), QStringLiteral("plain words"));
        // Done writes the editor's text back, and the plain text kept beside the RTF must survive
        // that.
        state.pressBarButton(TileViewState::BarButton::Done);
        const RichContent *rich = board.tileOnBoard(tile).content.asRich();
        QVERIFY(rich);
        QCOMPARE(rich->plain, QStringLiteral("plain words"));
    }

    // Removing the formatting of the edited rich tile ends the edit with its current text.
    void removeFormattingOfTheEditedTile()
    {
        Board board;
        // The first space after \b0 ends the control word and only the second is text, which gives
        // "some bold text".
        const Tile tile = makeTile(TileContent::rich(QByteArrayLiteral("{\\rtf1 some \\b bold\\b0  text}"),
                                                     QStringLiteral("some bold text"), RichFormat::Rtf));
        board.model->setTiles({tile});
        TileViewState &state = board.view(tile);
        state.pressBarButton(TileViewState::BarButton::Edit);
        QTextCursor cursor(state.editor()->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("!"));
        // Pressed without Done, so the "!" is so far only in the editor. It must appear in the
        // plain content, which is therefore taken from there and not from the stored tile.
        state.pressBarButton(TileViewState::BarButton::RemoveFormatting);
        QVERIFY(!state.isEditing());
        QCOMPARE(board.tileOnBoard(tile).content, TileContent::plain(QStringLiteral("some bold text!")));
    }

    // Moving from the card to its bar is never an exit, in whichever order the two arrive.
    void theCardAndItsBarAreOneHover_data()
    {
        QTest::addColumn<bool>("barFirst");
        QTest::newRow("card exit, then bar enter") << false;
        QTest::newRow("bar enter, then card exit") << true;
    }
    void theCardAndItsBarAreOneHover()
    {
        QFETCH(bool, barFirst);
        Board board;
        const Tile tile = makeTile(TileContent::plain(QStringLiteral("text")));
        board.model->setTiles({tile});
        TileViewState &state = board.view(tile);
        state.hoverChanged(true);
        // The pointer is briefly over both here; in the other branch it is over neither for 0.05
        // seconds, which is shorter than the hover delay.
        if (barFirst) {
            state.barHoverChanged(true);
            state.hoverChanged(false);
        } else {
            state.hoverChanged(false);
            board.scheduler.advance(0.05);
            state.barHoverChanged(true);
        }
        // Far longer than the hover delay, so an exit from the card that was still pending would
        // have taken effect by now.
        board.scheduler.advance(1);
        QVERIFY(state.hovering());
        QVERIFY(state.barShown());
        // The card was left earlier, so leaving the bar ends the whole hover, again only after the
        // delay.
        state.barHoverChanged(false);
        board.scheduler.advance(0.19);
        QVERIFY(!state.hovering());
        QVERIFY(!state.barShown());
    }

    // Pinning from the bar is stored; the close button removes the tile after the close
    // animation.
    void pinAndClose()
    {
        Board board;
        const Tile tile = makeTile(TileContent::plain(QStringLiteral("text")));
        board.model->setTiles({tile});
        TileViewState &state = board.view(tile);
        state.pressBarButton(TileViewState::BarButton::Pin);
        // The first check reads the board and the second the view state, which must follow it.
        QVERIFY(board.tileOnBoard(tile).pinned);
        QVERIFY(state.pinned());
        state.pressBarButton(TileViewState::BarButton::Close);
        // Just past the end of the animation, as the tile stays on the board until then. That the
        // tile is pinned does not keep it from closing.
        board.scheduler.advance(TileViewState::closeDuration + 0.01);
        QCOMPARE(board.model->tileCount(), 0);
    }
};

// The test class is declared in a source file and not in a header, so the moc output with its
// meta-object has to be included after it.
QTEST_MAIN(TestTileControlBar)
#include "test_tile_control_bar.moc"
