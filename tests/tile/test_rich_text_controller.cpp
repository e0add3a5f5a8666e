// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The tile editor over a real TextEdit: what loading shows in the ink, what committing stores,
// the format commands run by run or once for the selection, typing attributes, RTFD attachments,
// long texts loaded in slices, and a redraw that keeps the text view as it is.
#include "board/model/Tile.h"
#include "platform/richtext/RichText.h"
#include "tile/RichTextController.h"
#include "tile/TileTextArea.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

using namespace tesserine;

namespace {

using Action = RichTextController::FontTrait;
using Line = RichTextController::LineAttribute;

// One command of the format bar.
enum class Command { Bold, Italic, Underline, Strikethrough };

void run(RichTextController &controller, Command command)
{
    switch (command) {
    case Command::Bold:
        controller.toggleFontTrait(Action::Bold);
        break;
    case Command::Italic:
        controller.toggleFontTrait(Action::Italic);
        break;
    case Command::Underline:
        controller.toggleLineAttribute(Line::Underline);
        break;
    case Command::Strikethrough:
        controller.toggleLineAttribute(Line::Strikethrough);
        break;
    }
}

bool has(const QTextCharFormat &format, Command command)
{
    switch (command) {
    case Command::Bold:
        return format.fontWeight() >= QFont::DemiBold;
    case Command::Italic:
        return format.fontItalic();
    case Command::Underline:
        return format.fontUnderline();
    case Command::Strikethrough:
        return format.fontStrikeOut();
    }
    return false;
}

// The format of the character at position (not the one before it).
QTextCharFormat formatAt(QTextDocument &document, int position)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

// "x" for every character of the first block that has the attribute, "." for the others.
QString mask(QTextDocument &document, Command command)
{
    QString marks;
    const QTextBlock block = document.firstBlock();
    for (int i = 0; i < block.length() - 1; ++i)
        marks += has(formatAt(document, block.position() + i), command) ? QLatin1Char('x') : QLatin1Char('.');
    return marks;
}

TileContent rtf(const QByteArray &data)
{
    std::unique_ptr<QTextDocument> document = readRtf(data);
    return TileContent::rich(data, document ? plainRendering(*document) : QString(), RichFormat::Rtf);
}

// The tile's text area with its editor attached.
struct Editor {
    std::unique_ptr<TileTextArea> textEdit = std::make_unique<TileTextArea>();
    RichTextController controller;
    QColor ink = lightInk();

    Editor()
    {
        textEdit->setWidth(300);
        textEdit->setHeight(200);
        QFont font;
        font.setPixelSize(15);
        textEdit->setFont(font);
        controller.attachTextView(textEdit.get());
    }
    ~Editor() { controller.detachTextView(textEdit.get()); }

    QTextDocument &document() { return *controller.document(); }
    void show(const TileContent &content, bool editing)
    {
        controller.setIsRich(content.isRich());
        if (const RichContent *rich = content.asRich())
            controller.setFormat(rich->format);
        controller.update(content, editing, ink);
    }
    void select(int start, int end)
    {
        QMetaObject::invokeMethod(textEdit.get(), "select", Q_ARG(int, start), Q_ARG(int, end));
    }
    void placeCursor(int position) { textEdit->setProperty("cursorPosition", position); }
    // Keystrokes as the text view receives them.
    void type(const QString &text)
    {
        for (const QChar ch : text) {
            const int key = ch.isLetter() ? Qt::Key_A + (ch.toLower().unicode() - 'a') : Qt::Key_Space;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(textEdit.get(), &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(textEdit.get(), &release);
        }
    }
    // The edited text read back as a document.
    std::unique_ptr<QTextDocument> committed()
    {
        const std::optional<TileContent> content = controller.editedContent();
        if (!content || !content->asRich())
            return nullptr;
        return readRichDocument(content->asRich()->data, content->asRich()->format == RichFormat::Rtfd);
    }
};

const QByteArray colouredRtf = QByteArrayLiteral(
    "{\\rtf1\\ansi{\\colortbl;\\red0\\green0\\blue0;\\red80\\green80\\blue84;\\red200\\green20\\blue20;"
    "\\red255\\green255\\blue0;}\\cf1 black \\cf2 grey \\cf3 red\\cf0  \\highlight4 marked}");

} // namespace

class TestRichTextController : public QObject {
    Q_OBJECT

private slots:
    // On a dark tile black and dark grey text take the light ink; red keeps its colour; no
    // background stays. The ink is never stored: committing gives the grey runs no colour at all,
    // so a later colour change gives them the new ink.
    void greysTakeTheInkWhichIsNeverStored_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QColor>("stored"); // invalid: no colour of its own
        QTest::newRow("black") << QStringLiteral("black") << QColor();
        QTest::newRow("dark grey") << QStringLiteral("grey") << QColor();
        QTest::newRow("red") << QStringLiteral("red") << QColor(200, 20, 20);
        QTest::newRow("highlighted") << QStringLiteral("marked") << QColor();
    }
    void greysTakeTheInkWhichIsNeverStored()
    {
        QFETCH(QString, word);
        QFETCH(QColor, stored);
        Editor editor;
        editor.show(rtf(colouredRtf), false);
        QTextDocument &shown = editor.document();
        const int at = shown.toPlainText().indexOf(word);
        QVERIFY(at >= 0);
        const QTextCharFormat format = formatAt(shown, at);
        QCOMPARE(format.foreground().style() != Qt::NoBrush, stored.isValid());
        if (stored.isValid())
            QCOMPARE(format.foreground().color(), stored);
        QVERIFY(!format.hasProperty(QTextFormat::BackgroundBrush));

        editor.show(rtf(colouredRtf), true);
        const std::unique_ptr<QTextDocument> committed = editor.committed();
        QVERIFY(committed);
        const QTextCharFormat kept = formatAt(*committed, committed->toPlainText().indexOf(word));
        QCOMPARE(kept.foreground().style() != Qt::NoBrush, stored.isValid());
        if (stored.isValid())
            QCOMPARE(kept.foreground().color(), stored);
    }

    void chromaticIsASpreadAboveATenth_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("chromatic");
        QTest::newRow("black") << QColor(Qt::black) << false;
        QTest::newRow("dark ink") << darkInk() << false;
        QTest::newRow("bluish grey 0.19") << QColor::fromRgbF(0.4f, 0.4f, 0.59f) << false;
        QTest::newRow("muted blue 0.21") << QColor::fromRgbF(0.4f, 0.4f, 0.61f) << true;
        QTest::newRow("red") << QColor(Qt::red) << true;
        QTest::newRow("no colour") << QColor() << false;
    }
    void chromaticIsASpreadAboveATenth()
    {
        QFETCH(QColor, color);
        QFETCH(bool, chromatic);
        QCOMPARE(isChromatic(color), chromatic);
    }

    // Bold and italic toggle run by run; underline and strikethrough are decided once for the
    // whole selection.
    void formatCommandsOverASelection_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("after");
        QTest::newRow("bold, half bold") << QByteArrayLiteral("{\\rtf1 ab\\b cd\\b0 ef}") << 0 << 4 << Command::Bold
                                         << QStringLiteral("xx....");
        QTest::newRow("bold, none bold") << QByteArrayLiteral("{\\rtf1 abcdef}") << 1 << 3 << Command::Bold
                                         << QStringLiteral(".xx...");
        QTest::newRow("italic, half italic")
            << QByteArrayLiteral("{\\rtf1 \\i ab\\i0 cd}") << 0 << 4 << Command::Italic << QStringLiteral("..xx");
        QTest::newRow("underline, half underlined") << QByteArrayLiteral("{\\rtf1 ab\\ul cd\\ul0 ef}") << 0 << 4
                                                    << Command::Underline << QStringLiteral("......");
        QTest::newRow("underline, none underlined")
            << QByteArrayLiteral("{\\rtf1 abcdef}") << 2 << 5 << Command::Underline << QStringLiteral("..xxx.");
        QTest::newRow("strikethrough, half struck") << QByteArrayLiteral("{\\rtf1 \\strike ab\\strike0 cd}") << 1 << 4
                                                    << Command::Strikethrough << QStringLiteral("x...");
    }
    void formatCommandsOverASelection()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(Command, command);
        QFETCH(QString, after);
        Editor editor;
        editor.show(rtf(data), true);
        editor.select(start, end);
        run(editor.controller, command);
        QCOMPARE(mask(editor.document(), command), after);
        // The selection stays for the next command, and the result is what is committed.
        QCOMPARE(editor.textEdit->selectionStart(), start);
        QCOMPARE(editor.textEdit->selectionEnd(), end);
        const std::unique_ptr<QTextDocument> committed = editor.committed();
        QVERIFY(committed);
        QCOMPARE(mask(*committed, command), after);
    }

    // With nothing selected a command applies to what is typed next; pressed again it stops.
    void typingAttributesOnAnEmptySelection_data()
    {
        QTest::addColumn<Command>("command");
        QTest::newRow("underline") << Command::Underline;
        QTest::newRow("bold") << Command::Bold;
        QTest::newRow("italic") << Command::Italic;
        QTest::newRow("strikethrough") << Command::Strikethrough;
    }
    void typingAttributesOnAnEmptySelection()
    {
        QFETCH(Command, command);
        Editor editor;
        editor.show(rtf(QByteArrayLiteral("{\\rtf1 ab}")), true);
        editor.placeCursor(2);
        run(editor.controller, command);
        QVERIFY(has(editor.controller.typingFormat(), command));
        editor.type(QStringLiteral("cd"));
        run(editor.controller, command);
        editor.type(QStringLiteral("ef"));
        QCOMPARE(editor.document().toPlainText(), QStringLiteral("abcdef"));
        QCOMPARE(mask(editor.document(), command), QStringLiteral("..xx.."));
        // Moving the cursor forgets a pending attribute.
        run(editor.controller, command);
        editor.placeCursor(1);
        editor.type(QStringLiteral("z"));
        QCOMPARE(mask(editor.document(), command), QStringLiteral("...xx.."));
    }

    // Qt draws bold and italic for a family that has neither face: the command sets the
    // weight and slant, it does not look for another face.
    void aFamilyWithoutBoldOrItalicStillShowsThem_data()
    {
        QTest::addColumn<Command>("command");
        QTest::newRow("bold") << Command::Bold;
        QTest::newRow("italic") << Command::Italic;
    }
    void aFamilyWithoutBoldOrItalicStillShowsThem()
    {
        QFETCH(Command, command);
        const QString family = QStringLiteral("DejaVu Math TeX Gyre");
        if (!QFontDatabase::families().contains(family))
            QSKIP("no font family without bold and italic faces installed");
        QCOMPARE(QFontDatabase::styles(family).size(), 1);
        Editor editor;
        editor.show(rtf(QByteArrayLiteral("{\\rtf1{\\fonttbl\\f0 DejaVu Math TeX Gyre;}\\f0\\fs40 Wide words}")), true);
        const auto render = [&] {
            QImage image(300, 60, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            std::unique_ptr<QTextDocument> copy(editor.document().clone());
            copy->drawContents(&painter);
            return image;
        };
        const QImage before = render();
        editor.select(0, 10);
        run(editor.controller, command);
        QVERIFY(has(formatAt(editor.document(), 3), command));
        QCOMPARE(formatAt(editor.document(), 3).fontFamilies().toStringList().value(0), family);
        QVERIFY(render() != before);
    }

    // An RTFD tile's attachment stays through an edit and is committed as RTFD.
    void rtfdAttachmentsSurviveAnEdit()
    {
        QTextDocument source;
        QImage picture(12, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        source.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture.png")), picture);
        QTextCursor cursor(&source);
        cursor.insertText(QStringLiteral("see "));
        cursor.insertImage(QStringLiteral("picture.png"));
        const QByteArray rtfd = writeRtfd(source);
        QVERIFY(!rtfd.isEmpty());

        Editor editor;
        editor.show(TileContent::rich(rtfd, plainRendering(source), RichFormat::Rtfd), true);
        editor.placeCursor(0);
        editor.type(QStringLiteral("now "));
        const std::optional<TileContent> content = editor.controller.editedContent();
        QVERIFY(content && content->asRich());
        QCOMPARE(content->asRich()->format, RichFormat::Rtfd);
        QCOMPARE(content->asRich()->plain, QStringLiteral("now see ") + QChar(0xFFFC));
        const std::unique_ptr<QTextDocument> committed = readRtfd(content->asRich()->data);
        QVERIFY(committed);
        const QTextCharFormat image = formatAt(*committed, 8);
        QVERIFY(image.isImageFormat());
        const QImage kept =
            committed->resource(QTextDocument::ImageResource, QUrl(image.toImageFormat().name())).value<QImage>();
        QCOMPARE(kept.size(), picture.size());
    }

    void plainTilesCommitPlainText()
    {
        Editor editor;
        editor.show(TileContent::plain(QStringLiteral("first line\nsecond")), true);
        editor.placeCursor(5);
        editor.type(QStringLiteral("x"));
        QCOMPARE(editor.controller.editedContent(), TileContent::plain(QStringLiteral("firstx line\nsecond")));
        QCOMPARE(editor.controller.currentPlainText(), QStringLiteral("firstx line\nsecond"));
    }

    // A redraw with the same content and ink leaves the text view alone; a new ink or new
    // content loads it again.
    void reloadsOnlyOnARealChange()
    {
        Editor editor;
        const TileContent content = rtf(QByteArrayLiteral("{\\rtf1 some text}"));
        editor.show(content, false);
        const int loaded = editor.document().revision();
        editor.show(content, false);
        QCOMPARE(editor.document().revision(), loaded);
        editor.ink = darkInk();
        editor.show(content, false);
        QVERIFY(editor.document().revision() > loaded);
        const int inked = editor.document().revision();
        editor.show(rtf(QByteArrayLiteral("{\\rtf1 other text}")), false);
        QVERIFY(editor.document().revision() > inked);
        QCOMPARE(editor.document().toPlainText(), QStringLiteral("other text"));
        // Editing keeps what is shown, and the committed text loads afresh afterwards.
        const int before = editor.document().revision();
        editor.show(rtf(QByteArrayLiteral("{\\rtf1 other text}")), true);
        QCOMPARE(editor.document().revision(), before);
        editor.show(rtf(QByteArrayLiteral("{\\rtf1 other text}")), false);
        QVERIFY(editor.document().revision() > before);
    }

    // The card shows the start of a long rich text; editing loads all of it, and nothing is
    // committed before the whole text is in: committing a start would cut the tile short.
    void longTextsLoadWholeForEditing_data()
    {
        QTest::addColumn<bool>("rich");
        QTest::newRow("plain") << false;
        QTest::newRow("rich") << true;
    }
    void longTextsLoadWholeForEditing()
    {
        QFETCH(bool, rich);
        QString text;
        for (int i = 0; text.size() < 300'000; ++i)
            text += QStringLiteral("Line %1 of a long text that someone copied from a log\n").arg(i);
        text.chop(1);
        QTextDocument source;
        source.setPlainText(text);
        // Every third paragraph centred with a bold word: formats that must cross the slices.
        int paragraph = 0;
        for (QTextBlock block = source.begin(); block.isValid(); block = block.next(), ++paragraph) {
            if (paragraph % 3 != 1)
                continue;
            QTextCursor cursor(block);
            QTextBlockFormat centred;
            centred.setAlignment(Qt::AlignHCenter);
            cursor.mergeBlockFormat(centred);
            cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            cursor.mergeCharFormat(bold);
        }
        const TileContent content =
            rich ? TileContent::rich(writeRtf(source), text, RichFormat::Rtf) : TileContent::plain(text);
        Editor editor;
        if (rich) {
            editor.show(content, false);
            QTRY_VERIFY(!editor.controller.loading());
            QVERIFY(editor.document().characterCount() < richPreviewLength + 100);
            QVERIFY(editor.document().toPlainText().endsWith(QStringLiteral("…")));
        }
        QSignalSpy loaded(&editor.controller, &RichTextController::loaded);
        editor.show(content, true);
        QVERIFY(editor.controller.loading());
        QVERIFY(!editor.controller.editable());
        QCOMPARE(editor.controller.editedContent(), std::nullopt);
        QCOMPARE(editor.controller.currentPlainText(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(editor.controller.editable(), 20000);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(editor.controller.currentPlainText(), text);
        const std::optional<TileContent> committed = editor.controller.editedContent();
        QVERIFY(committed);
        QCOMPARE(rich ? committed->asRich()->plain : committed->asPlain()->text, text);
        if (!rich)
            return;
        const std::unique_ptr<QTextDocument> stored = readRtf(committed->asRich()->data);
        QVERIFY(stored);
        QCOMPARE(stored->blockCount(), source.blockCount());
        for (QTextBlock was = source.begin(), now = stored->begin(); was.isValid();
             was = was.next(), now = now.next()) {
            QCOMPARE(now.blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                     was.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
            QCOMPARE(has(formatAt(*stored, now.position()), Command::Bold),
                     has(formatAt(source, was.position()), Command::Bold));
        }
    }

    // A long rich text is written out on a worker while typing pauses; what a commit then stores
    // is always the text as it stands, never a copy written out before the last keystroke, and
    // an RTFD keeps its picture.
    void aLongEditIsWrittenOutAheadButNeverStale_data()
    {
        QTest::addColumn<RichFormat>("format");
        QTest::newRow("rtf") << RichFormat::Rtf;
        QTest::newRow("rtfd with a picture") << RichFormat::Rtfd;
    }
    void aLongEditIsWrittenOutAheadButNeverStale()
    {
        QFETCH(RichFormat, format);
        QString text;
        for (int i = 0; text.size() < RichTextController::backgroundCommitLength + 1000; ++i)
            text += QStringLiteral("Line %1 of a long text\n").arg(i);
        text.chop(1);
        QTextDocument source;
        source.setPlainText(text);
        QImage picture(12, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        if (format == RichFormat::Rtfd) {
            source.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture.png")), picture);
            QTextCursor(&source).insertImage(QStringLiteral("picture.png"));
            text.prepend(QChar(0xFFFC));
        }
        const QByteArray data = format == RichFormat::Rtfd ? writeRtfd(source) : writeRtf(source);
        Editor editor;
        editor.show(TileContent::rich(data, text, format), true);
        QTRY_VERIFY_WITH_TIMEOUT(editor.controller.editable(), 20000);
        const auto committedText = [&] {
            const std::optional<TileContent> committed = editor.controller.editedContent();
            return committed && committed->asRich() ? committed->asRich()->plain : QString();
        };
        QSignalSpy prepared(&editor.controller, &RichTextController::preparedInBackground);
        editor.placeCursor(editor.document().characterCount() - 1);
        editor.type(QStringLiteral(" ab"));
        QVERIFY(prepared.wait(10000));
        QCOMPARE(committedText(), text + QStringLiteral(" ab"));
        // A keystroke and a bold run before the next pause.
        editor.type(QStringLiteral("c"));
        editor.select(1, 5);
        editor.controller.toggleFontTrait(RichTextController::FontTrait::Bold);
        QCOMPARE(committedText(), text + QStringLiteral(" abc"));
        QVERIFY(has(formatAt(*editor.committed(), 2), Command::Bold));
        // The pause writes out the newest text, and the commit takes it.
        QVERIFY(prepared.wait(10000));
        QCOMPARE(committedText(), text + QStringLiteral(" abc"));
        const std::unique_ptr<QTextDocument> stored = editor.committed();
        QVERIFY(stored);
        QVERIFY(has(formatAt(*stored, 2), Command::Bold));
        QVERIFY(!has(formatAt(*stored, 7), Command::Bold));
        QCOMPARE(editor.controller.editedContent()->asRich()->format, format);
        if (format == RichFormat::Rtfd) {
            const QTextCharFormat image = formatAt(*stored, 0);
            QVERIFY(image.isImageFormat());
            const QImage kept =
                stored->resource(QTextDocument::ImageResource, QUrl(image.toImageFormat().name())).value<QImage>();
            QCOMPARE(kept.size(), picture.size());
        }
    }

    // Pasting: a plain tile takes only the characters; a rich one keeps bold and colours but draws
    // black in the ink, and loads nothing the pasted HTML names from outside.
    void pasting_data()
    {
        QTest::addColumn<bool>("rich");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("bold");  // the mask after pasting into "ab" between a and b
        QTest::addColumn<bool>("coloured"); // the pasted text keeps a colour of its own
        QTest::newRow("plain tile") << false << QStringLiteral("<b style=\"color:#e01010\">XY</b>")
                                    << QStringLiteral("....") << false;
        QTest::newRow("rich tile, red") << true << QStringLiteral("<b style=\"color:#e01010\">XY</b>")
                                        << QStringLiteral(".xx.") << true;
        QTest::newRow("rich tile, black")
            << true << QStringLiteral("<b style=\"color:#000000\">XY</b>") << QStringLiteral(".xx.") << false;
        // %1: a picture on disk, which the view must not read.
        QTest::newRow("rich tile, picture from a file")
            << true << QStringLiteral("X<img src=\"%1\">Y") << QStringLiteral(".....") << false;
    }
    void pasting()
    {
        QFETCH(bool, rich);
        QFETCH(QString, html);
        QFETCH(QString, bold);
        QFETCH(bool, coloured);
        QTemporaryDir folder;
        const QString picture = folder.filePath(QStringLiteral("picture.png"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(picture));
        const QUrl pictureUrl = QUrl::fromLocalFile(picture);
        Editor editor;
        editor.show(rich ? rtf(QByteArrayLiteral("{\\rtf1 ab}")) : TileContent::plain(QStringLiteral("ab")), true);
        auto *data = new QMimeData;
        data->setHtml(html.arg(pictureUrl.toString()));
        data->setText(QStringLiteral("XY"));
        QGuiApplication::clipboard()->setMimeData(data);
        editor.placeCursor(1);
        editor.textEdit->paste();
        QCOMPARE(editor.controller.currentPlainText()->remove(QChar(0xFFFC)), QStringLiteral("aXYb"));
        QCOMPARE(mask(editor.document(), Command::Bold), bold);
        QCOMPARE(formatAt(editor.document(), 1).foreground().style() != Qt::NoBrush, coloured);
        QVERIFY(!editor.document().resource(QTextDocument::ImageResource, pictureUrl).isValid());
    }

    // A pasted picture named like one already in the text keeps both pictures.
    void pastedPicturesKeepTheirOwnNames()
    {
        const auto rtfdWith = [](QColor colour) {
            QTextDocument source;
            QImage picture(10, 10, QImage::Format_RGB32);
            picture.fill(colour);
            source.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture.png")), picture);
            QTextCursor(&source).insertImage(QStringLiteral("picture.png"));
            return writeRtfd(source);
        };
        const QByteArray green = rtfdWith(Qt::green);
        Editor editor;
        editor.show(TileContent::rich(green, QString(QChar(0xFFFC)), RichFormat::Rtfd), true);
        // The same reader names both pictures "image-1".
        std::unique_ptr<QTextDocument> red = readRtfd(rtfdWith(Qt::red));
        QVERIFY(red);
        auto *data = new QMimeData;
        data->setData(QStringLiteral("text/rtf"), writeRtf(*red));
        QGuiApplication::clipboard()->setMimeData(data);
        editor.placeCursor(1);
        editor.textEdit->paste();
        const std::unique_ptr<QTextDocument> committed = editor.committed();
        QVERIFY(committed);
        QList<QRgb> colours;
        for (int position : {0, 1}) {
            const QTextCharFormat format = formatAt(*committed, position);
            QVERIFY(format.isImageFormat());
            const QImage image =
                committed->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name())).value<QImage>();
            QVERIFY(!image.isNull());
            colours.append(image.pixel(5, 5));
        }
        QCOMPARE(colours, (QList<QRgb>{QColor(Qt::green).rgb(), QColor(Qt::red).rgb()}));
    }

    // The view went away: nothing to commit, the tile keeps what it has.
    void aGoneTextViewCommitsNothing()
    {
        Editor editor;
        editor.show(TileContent::plain(QStringLiteral("kept")), true);
        editor.textEdit.reset();
        QCOMPARE(editor.controller.editedContent(), std::nullopt);
        QCOMPARE(editor.controller.currentPlainText(), std::nullopt);
    }
};

QTEST_MAIN(TestRichTextController)
#include "test_rich_text_controller.moc"
