// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/TileTextArea.h"

#include "platform/richtext/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>
#include <memory>
#include <utility>

namespace tesserine {

namespace {

// A document that loads nothing from outside: pasted or read HTML names no files or addresses
// that the view would fetch. Images come only as resources added with the text.
class ContainedDocument final : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    // The document comes here for names it holds no resource for; the empty variant tells it there
    // is none.
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

// One row of the key table: MoveAnchor drops the selection, KeepAnchor extends it.
struct Movement {
    QKeySequence::StandardKey key;
    QTextCursor::MoveOperation operation;
    QTextCursor::MoveMode mode;
};

// The cursor keys as the desktop binds them.
constexpr Movement movements[] = {
    {QKeySequence::MoveToNextChar, QTextCursor::Right, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToPreviousChar, QTextCursor::Left, QTextCursor::MoveAnchor},
    {QKeySequence::SelectNextChar, QTextCursor::Right, QTextCursor::KeepAnchor},
    {QKeySequence::SelectPreviousChar, QTextCursor::Left, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToNextWord, QTextCursor::WordRight, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToPreviousWord, QTextCursor::WordLeft, QTextCursor::MoveAnchor},
    {QKeySequence::SelectNextWord, QTextCursor::WordRight, QTextCursor::KeepAnchor},
    {QKeySequence::SelectPreviousWord, QTextCursor::WordLeft, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToNextLine, QTextCursor::Down, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToPreviousLine, QTextCursor::Up, QTextCursor::MoveAnchor},
    {QKeySequence::SelectNextLine, QTextCursor::Down, QTextCursor::KeepAnchor},
    {QKeySequence::SelectPreviousLine, QTextCursor::Up, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToStartOfLine, QTextCursor::StartOfLine, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToEndOfLine, QTextCursor::EndOfLine, QTextCursor::MoveAnchor},
    {QKeySequence::SelectStartOfLine, QTextCursor::StartOfLine, QTextCursor::KeepAnchor},
    {QKeySequence::SelectEndOfLine, QTextCursor::EndOfLine, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToStartOfBlock, QTextCursor::StartOfBlock, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToEndOfBlock, QTextCursor::EndOfBlock, QTextCursor::MoveAnchor},
    {QKeySequence::SelectStartOfBlock, QTextCursor::StartOfBlock, QTextCursor::KeepAnchor},
    {QKeySequence::SelectEndOfBlock, QTextCursor::EndOfBlock, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToStartOfDocument, QTextCursor::Start, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToEndOfDocument, QTextCursor::End, QTextCursor::MoveAnchor},
    {QKeySequence::SelectStartOfDocument, QTextCursor::Start, QTextCursor::KeepAnchor},
    {QKeySequence::SelectEndOfDocument, QTextCursor::End, QTextCursor::KeepAnchor},
};

// Pasted images get names of their own: the reader numbers images per document, and a pasted
// "image-1" must not replace the picture of the same name already in the text.
void renameImages(QTextDocument &pasted)
{
    // One entry for one image character. The spans are gathered before anything is changed,
    // because setting formats while walking the fragments would disturb the walk.
    struct Span {
        int position;
        QTextImageFormat format;
    };
    QList<Span> spans;
    for (QTextBlock block = pasted.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat()) {
                // Neighbouring images with equal formats share one fragment, so a fragment can
                // stand for several images.
                for (int i = 0; i < fragment.length(); ++i)
                    spans.append({fragment.position() + i, fragment.charFormat().toImageFormat()});
            }
        }
    }
    // Maps old names to new ones, so a picture used twice keeps a single resource. The names end
    // in -1, -2 and so on, behind a prefix that is unique to this paste.
    QHash<QString, QString> renamed;
    const QString prefix = QStringLiteral("pasted-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QTextCursor cursor(&pasted);
    for (Span &span : spans) {
        const QString name = span.format.name();
        auto it = renamed.find(name);
        if (it == renamed.end()) {
            const QString fresh = QStringLiteral("%1-%2").arg(prefix).arg(renamed.size() + 1);
            it = renamed.insert(name, fresh);
            pasted.addResource(QTextDocument::ImageResource, QUrl(fresh),
                               pasted.resource(QTextDocument::ImageResource, QUrl(name)));
            // The bytes an image was read from travel with it (see RichText.h).
            QUrl encoded(name);
            // The bytes are stored under the image's name with a fragment added: those of
            // "image-1" are found under "image-1#encoded" and stored again under the new name with
            // the same fragment.
            encoded.setFragment(QStringLiteral("encoded"));
            const QVariant bytes = pasted.resource(QTextDocument::UserResource, encoded);
            if (bytes.isValid()) {
                QUrl freshEncoded(fresh);
                freshEncoded.setFragment(QStringLiteral("encoded"));
                pasted.addResource(QTextDocument::UserResource, freshEncoded, bytes);
            }
        }
        span.format.setName(*it);
        cursor.setPosition(span.position);
        // An image takes up one character. Changing its format leaves the text length alone, so
        // the positions of the remaining spans stay valid.
        cursor.setPosition(span.position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(span.format);
    }
}

} // namespace

TileTextArea::TileTextArea(QQuickItem *parent)
    : QQuickPaintedItem(parent), m_document(new ContainedDocument(this)), m_cursor(m_document)
{
    m_document->setDocumentMargin(8);
    m_document->setUndoRedoEnabled(true);
    // The connections belong to this layout object; giving the document another layout would cut
    // off the height and repaint updates.
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, &TileTextArea::documentSizeChanged);
    connect(layout, &QAbstractTextDocumentLayout::update, this, [this] { update(); });
    // Changes made through other cursors (loading, the format commands) move this one too.
    connect(m_document, &QTextDocument::contentsChange, this, [this] {
        update();
        emit cursorPositionChanged();
        emit selectionChanged();
    });
    setAntialiasing(true);
    setOpaquePainting(false);
    // Keyboard composition and mouse buttons start switched off; updateInteraction switches them
    // on when it runs with the area editable.
    setFlag(ItemAcceptsInputMethod, false);
    setAcceptedMouseButtons(Qt::NoButton);
}

TileTextArea::~TileTextArea()
{
    // A short document stays a child of this item and is deleted along with it.
    if (m_document->characterCount() < backgroundDisposalLength)
        return;
    // Freeing the layout of a long text holds the GUI thread for tens of milliseconds: a worker
    // frees it, on the next turn, once the editor that points at it has let go.
    disconnect(m_document, nullptr, this, nullptr);
    disconnect(m_document->documentLayout(), nullptr, this, nullptr);
    // Cursors are registered with their document, so both must let go of it here, before another
    // thread may delete it.
    m_cursor = QTextCursor();
    m_wordAnchor = QTextCursor();
    // An object with a parent cannot change threads, so the parent goes first. Moving to no thread
    // at all detaches the document from the GUI thread and lets a worker destroy it.
    m_document->setParent(nullptr);
    m_document->moveToThread(nullptr);
    std::shared_ptr<QTextDocument> document(std::exchange(m_document, nullptr));
    QTimer::singleShot(0, qApp, [document = std::move(document)]() mutable {
        // The pointer is moved along rather than copied, so the reset in the worker drops the last
        // reference and the destructor runs there.
        QThreadPool::globalInstance()->start([document = std::move(document)]() mutable { document.reset(); });
    });
}

// A cursor of another document is ignored, since its positions mean nothing in this one.
void TileTextArea::setTextCursor(const QTextCursor &cursor)
{
    if (cursor.document() != m_document)
        return;
    const QTextCursor before = m_cursor;
    m_cursor = cursor;
    cursorChanged(before);
}

void TileTextArea::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    // The interaction state is brought up to date before the signal, so handlers see the item as
    // it now behaves.
    updateInteraction();
    emit readOnlyChanged();
}

// Text already in the document is left as it is; the flag decides which formats copying offers and
// pasting accepts.
void TileTextArea::setRichText(bool rich)
{
    if (m_richText == rich)
        return;
    m_richText = rich;
    emit richTextChanged();
}

void TileTextArea::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
    emit colorChanged();
}

void TileTextArea::setSelectionColor(const QColor &color)
{
    if (m_selectionColor == color)
        return;
    m_selectionColor = color;
    update();
    emit selectionColorChanged();
}

QFont TileTextArea::font() const
{
    return m_document->defaultFont();
}

void TileTextArea::setFont(const QFont &font)
{
    if (m_document->defaultFont() == font)
        return;
    m_document->setDefaultFont(font);
    emit fontChanged();
}

qreal TileTextArea::textMargin() const
{
    return m_document->documentMargin();
}

void TileTextArea::setTextMargin(qreal margin)
{
    if (qFuzzyCompare(m_document->documentMargin(), margin))
        return;
    m_document->setDocumentMargin(margin);
    emit textMarginChanged();
}

void TileTextArea::setClipRect(const QRectF &rect)
{
    if (m_clipRect == rect)
        return;
    m_clipRect = rect;
    update();
    emit clipChanged();
}

void TileTextArea::setClipRadius(qreal radius)
{
    // qFuzzyCompare is relative and unsuited to values near zero, so both sides are raised by one;
    // a radius of 0 is common here.
    if (qFuzzyCompare(m_clipRadius + 1, radius + 1))
        return;
    m_clipRadius = radius;
    update();
    emit clipChanged();
}

void TileTextArea::setContentY(qreal y)
{
    // With 500 of text in a height of 200 the largest offset is 300, so a request for 350 ends at
    // 300. Text shorter than the item cannot scroll, because its largest offset is 0.
    const qreal clamped = std::clamp(y, 0.0, std::max(0.0, m_contentHeight - height()));
    if (qFuzzyCompare(clamped + 1, m_contentY + 1))
        return;
    m_contentY = clamped;
    update();
    emit contentYChanged();
    // The cursor keeps its place in the text, but its rectangle is in item coordinates and has
    // moved with the scroll.
    emit cursorPositionChanged();
}

void TileTextArea::setCursorPosition(int position)
{
    const QTextCursor before = m_cursor;
    // The character count includes the final paragraph separator, so the last valid position is
    // one less. An empty document has a count of 1 and the single position 0.
    m_cursor.setPosition(std::clamp(position, 0, m_document->characterCount() - 1));
    cursorChanged(before);
}

void TileTextArea::select(int start, int end)
{
    // Positions out of range are refused here, not clamped as in setCursorPosition. The end may
    // lie before the start; the cursor then stands at the front of the selection.
    const int last = m_document->characterCount() - 1;
    if (start < 0 || end < 0 || start > last || end > last)
        return;
    const QTextCursor before = m_cursor;
    m_cursor.setPosition(start);
    m_cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursorChanged(before);
}

// Gives a rectangle one unit wide in item coordinates, with the scroll offset already taken off. A
// position outside the document gives an empty rectangle.
QRectF TileTextArea::positionToRectangle(int position) const
{
    const QTextBlock block = m_document->findBlock(position);
    if (!block.isValid())
        return {};
    const QRectF blockRect = m_document->documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    // Composed text is in the block's layout but not in the document, so the cursor is measured
    // behind it: at position 5 of the block with 3 composed characters, the layout is asked for 8.
    int relative = position - block.position();
    if (position == m_cursor.position() && !m_preedit.isEmpty())
        relative += int(m_preedit.size());
    const QTextLine line = layout ? layout->lineForTextPosition(relative) : QTextLine();
    // A block without a laid-out line still needs a cursor place, so the margin and the height of
    // the default font stand in.
    if (!line.isValid()) {
        const qreal lineHeight = QFontMetricsF(m_document->defaultFont()).height();
        return QRectF(blockRect.x() + m_document->documentMargin(), blockRect.y() - m_contentY, 1, lineHeight);
    }
    const qreal x = line.cursorToX(relative);
    return QRectF(blockRect.x() + x, blockRect.y() + line.y() - m_contentY, 1, line.height());
}

QRectF TileTextArea::cursorRectangle() const
{
    return positionToRectangle(m_cursor.position());
}

QPointF TileTextArea::documentPoint(const QPointF &itemPoint) const
{
    return itemPoint + QPointF(0, m_contentY);
}

// The result is a valid position even for points off the text: above it is the start, below it is
// the end, and a failed hit test also gives the end.
int TileTextArea::positionAt(qreal x, qreal y) const
{
    const QPointF point = documentPoint(QPointF(x, y));
    if (point.y() >= m_contentHeight)
        return m_document->characterCount() - 1;
    if (point.y() < 0)
        return 0;
    const int position = m_document->documentLayout()->hitTest(point, Qt::FuzzyHit);
    return position < 0 ? m_document->characterCount() - 1 : position;
}

void TileTextArea::paint(QPainter *painter)
{
    // Set before the painter is translated, because the clip rectangle is in item coordinates and
    // must not scroll with the text.
    if (m_clipRadius > 0 && m_clipRect.isValid()) {
        QPainterPath outline;
        outline.addRoundedRect(m_clipRect, m_clipRadius, m_clipRadius);
        painter->setClipPath(outline);
    }
    // From here on the painter works in document coordinates, so the clip handed to the layout
    // starts at the scroll offset, not at zero.
    painter->translate(0, -m_contentY);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, m_contentY, width(), height());
    context.palette.setColor(QPalette::Text, m_color);
    context.cursorPosition = -1;
    if (m_cursor.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = m_cursor;
        selection.format.setBackground(m_selectionColor);
        context.selections.append(selection);
    }
    m_document->documentLayout()->draw(painter, context);
    // The layout would draw the cursor with whatever pen the text left behind: drawn here, in the
    // ink.
    if (m_cursorShown && !m_readOnly && hasActiveFocus()) {
        // The rectangle comes in item coordinates, while the painter is already shifted, so the
        // offset is added back: scrolled by 100, a cursor at 30 in the item is drawn at 130.
        const QRectF cursor = cursorRectangle().translated(0, m_contentY);
        // Rounding x keeps the thin bar from being smeared over two columns.
        painter->fillRect(QRectF(std::round(cursor.x()), cursor.y(), 1, cursor.height()), m_color);
    }
}

void TileTextArea::documentSizeChanged(const QSizeF &size)
{
    if (qFuzzyCompare(m_contentHeight, size.height()))
        return;
    m_contentHeight = size.height();
    emit contentHeightChanged();
    // Text that became shorter can leave the offset beyond its end; setting the same offset again
    // clamps it to the new height.
    setContentY(m_contentY);
    update();
}

void TileTextArea::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A new text width lays the whole document out again, so a change of height alone skips it.
    // The scroll range depends on the height, hence the clamping afterwards in both cases.
    if (newGeometry.width() != oldGeometry.width())
        m_document->setTextWidth(newGeometry.width());
    setContentY(m_contentY);
}

// Brings input, pointer shape and blinking in line with the read-only flag. With no accepted
// buttons, mouse presses pass to the items below.
void TileTextArea::updateInteraction()
{
    setFlag(ItemAcceptsInputMethod, !m_readOnly);
    setAcceptedMouseButtons(m_readOnly ? Qt::NoButton : Qt::LeftButton | Qt::MiddleButton);
    setAcceptHoverEvents(!m_readOnly);
    if (m_readOnly) {
        unsetCursor();
        m_blink.stop();
        m_cursorShown = false;
    } else {
        setCursor(QCursor(Qt::IBeamCursor));
        restartBlinking();
    }
    update();
}

// The common last step after the cursor was moved or the text edited; callers pass a copy of the
// cursor taken beforehand. Document cursors follow edits, that copy included, so after typing the
// two can stand at the same place. The signals then come from the contentsChange connection.
void TileTextArea::cursorChanged(const QTextCursor &before)
{
    const bool moved = before.position() != m_cursor.position();
    const bool reselected = before.anchor() != m_cursor.anchor() || moved;
    ensureCursorVisible();
    restartBlinking();
    update();
    if (moved)
        emit cursorPositionChanged();
    if (reselected)
        emit selectionChanged();
    // The input method asks again for the cursor's surroundings, so that its candidate window can
    // follow.
    if (hasActiveFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

void TileTextArea::ensureCursorVisible()
{
    // Without a height nothing can be brought into view, and scrolling would follow a meaningless
    // size. Otherwise the text moves by the smallest distance that shows the cursor: with a height
    // of 200 and a cursor ending at 215, it scrolls by 15.
    if (height() <= 0)
        return;
    const QRectF cursor = cursorRectangle();
    if (cursor.top() < 0)
        setContentY(m_contentY + cursor.top());
    else if (cursor.bottom() > height())
        setContentY(m_contentY + cursor.bottom() - height());
}

void TileTextArea::restartBlinking()
{
    // The cursor is shown at once, so it stays visible while one types or moves. A flash time of
    // 1000 toggles it every 500 milliseconds; a time below 2 leaves it steady.
    m_cursorShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (!m_readOnly && hasActiveFocus() && flash >= 2)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void TileTextArea::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_cursorShown = !m_cursorShown;
        update();
        return;
    }
    // The timer running out ends the period in which another press counts as a triple click.
    if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
        return;
    }
    QQuickPaintedItem::timerEvent(event);
}

void TileTextArea::focusInEvent(QFocusEvent *event)
{
    QQuickPaintedItem::focusInEvent(event);
    restartBlinking();
    update();
}

void TileTextArea::focusOutEvent(QFocusEvent *event)
{
    QQuickPaintedItem::focusOutEvent(event);
    // The selection is left alone, and paint goes on drawing it without focus.
    m_blink.stop();
    m_cursorShown = false;
    update();
}

void TileTextArea::moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode)
{
    const QTextCursor before = m_cursor;
    // Moving with a selection and without shift goes to the selection's edge first.
    if (mode == QTextCursor::MoveAnchor && m_cursor.hasSelection() &&
        (operation == QTextCursor::Left || operation == QTextCursor::Right)) {
        // With 3 to 8 selected, Left goes to 3 and Right to 8, whichever end the cursor was at.
        // Other operations start from the cursor itself.
        m_cursor.setPosition(operation == QTextCursor::Left ? m_cursor.selectionStart() : m_cursor.selectionEnd());
    } else {
        m_cursor.movePosition(operation, mode);
    }
    cursorChanged(before);
}

void TileTextArea::movePage(int direction, QTextCursor::MoveMode mode)
{
    const QTextCursor before = m_cursor;
    // Taken before scrolling: the same point of the item is looked up again afterwards, so the
    // cursor keeps its place on screen while the text moves under it.
    const QRectF cursor = cursorRectangle();
    // A page is one cursor height short of the item, so a line stays in view for orientation: 200
    // high with a cursor of 20 scrolls by 180.
    const qreal page = std::max(1.0, height() - cursor.height());
    setContentY(m_contentY + direction * page);
    m_cursor.setPosition(positionAt(cursor.center().x(), cursor.center().y()), mode);
    cursorChanged(before);
}

// Handles the keys that leave the text unchanged and tells whether the key was used; keyPressEvent
// tries the editing keys when it was not.
bool TileTextArea::handleMovementKey(QKeyEvent *event)
{
    for (const Movement &movement : movements) {
        if (event->matches(movement.key)) {
            moveCursor(movement.operation, movement.mode);
            return true;
        }
    }
    const std::pair<QKeySequence::StandardKey, std::pair<int, QTextCursor::MoveMode>> pages[] = {
        {QKeySequence::MoveToNextPage, {1, QTextCursor::MoveAnchor}},
        {QKeySequence::MoveToPreviousPage, {-1, QTextCursor::MoveAnchor}},
        {QKeySequence::SelectNextPage, {1, QTextCursor::KeepAnchor}},
        {QKeySequence::SelectPreviousPage, {-1, QTextCursor::KeepAnchor}},
    };
    for (const auto &[key, move] : pages) {
        if (event->matches(key)) {
            movePage(move.first, move.second);
            return true;
        }
    }
    if (event->matches(QKeySequence::SelectAll)) {
        const QTextCursor before = m_cursor;
        m_cursor.select(QTextCursor::Document);
        cursorChanged(before);
        return true;
    }
    // The key counts as used even without a selection, in which case the clipboard keeps its
    // content.
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return true;
    }
    return false;
}

bool TileTextArea::handleEditingKey(QKeyEvent *event)
{
    const QTextCursor before = m_cursor;
    // An existing selection is what gets removed; without one, the selection is first stretched
    // from the cursor to where the operation leads.
    const auto removeTo = [&](QTextCursor::MoveOperation operation) {
        if (!m_cursor.hasSelection())
            m_cursor.movePosition(operation, QTextCursor::KeepAnchor);
        m_cursor.removeSelectedText();
    };
    if (event->matches(QKeySequence::Undo)) {
        // Passing the cursor lets the document place it where the undone change was.
        m_document->undo(&m_cursor);
    } else if (event->matches(QKeySequence::Redo)) {
        m_document->redo(&m_cursor);
    } else if (event->matches(QKeySequence::Cut)) {
        // Cutting and pasting report the cursor change themselves, so they return before the
        // common step at the end.
        cut();
        return true;
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
        return true;
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        removeTo(QTextCursor::PreviousWord);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        removeTo(QTextCursor::NextWord);
    } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
        removeTo(QTextCursor::EndOfLine);
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        // Removes the selection if there is one. Backspace is matched with Shift or no modifier;
        // the word deletion bindings were tested before it.
        m_cursor.deletePreviousChar();
    } else if (event->matches(QKeySequence::Delete)) {
        m_cursor.deleteChar();
    } else if (event->matches(QKeySequence::InsertParagraphSeparator)) {
        m_cursor.insertBlock();
    } else if (event->matches(QKeySequence::InsertLineSeparator)) {
        m_cursor.insertText(QString(QChar::LineSeparator));
    } else {
        const QString text = event->text();
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        // Ctrl and Meta combinations are commands, not text; Ctrl with Alt is AltGr on some
        // keyboards.
        const bool command =
            (modifiers & Qt::MetaModifier) || ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier));
        // A tab is not a printable character and is let in by name. Escape does carry text but is
        // not printable, so it is refused and keyPressEvent passes it on.
        if (text.isEmpty() || command || !(text.at(0).isPrint() || text.at(0) == QLatin1Char('\t')))
            return false;
        m_cursor.insertText(text);
    }
    cursorChanged(before);
    return true;
}

void TileTextArea::keyPressEvent(QKeyEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    if (handleMovementKey(event) || handleEditingKey(event)) {
        event->accept();
        return;
    }
    event->ignore();
}

void TileTextArea::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    const QTextCursor before = m_cursor;
    // A replacement without committed text still counts, as it deletes characters. The edit block
    // joins removal and insertion into one undo step.
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        m_cursor.beginEditBlock();
        if (event->replacementLength() > 0) {
            // The start is relative to the cursor: at position 10, a start of -3 with length 3
            // selects 7 to 10, which the insertion below then replaces. Both ends are clamped to
            // the document.
            const int start = m_cursor.position() + event->replacementStart();
            m_cursor.setPosition(std::clamp(start, 0, m_document->characterCount() - 1));
            m_cursor.setPosition(std::clamp(start + event->replacementLength(), 0, m_document->characterCount() - 1),
                                 QTextCursor::KeepAnchor);
        }
        m_cursor.insertText(event->commitString());
        m_cursor.endEditBlock();
    }
    // What is being composed shows at the cursor, underlined, without entering the text.
    QTextBlock block = m_cursor.block();
    if (QTextLayout *layout = block.layout()) {
        m_preedit = event->preeditString();
        // The position counts from the start of the block. An empty string clears what an earlier
        // event had put there.
        layout->setPreeditArea(m_cursor.position() - block.position(), m_preedit);
        QList<QTextLayout::FormatRange> formats;
        for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
            if (attribute.type != QInputMethodEvent::TextFormat)
                continue;
            const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
            // Attribute positions count within the composed text, so they are shifted to where
            // that text sits in the block.
            if (format.isValid())
                formats.append({layout->preeditAreaPosition() + attribute.start, attribute.length, format});
        }
        // The underline stands in when the input method sent no formats of its own.
        if (formats.isEmpty() && !m_preedit.isEmpty()) {
            QTextCharFormat underline;
            underline.setFontUnderline(true);
            formats.append({layout->preeditAreaPosition(), int(m_preedit.size()), underline});
        }
        layout->setFormats(formats);
        // The layout was changed behind the document's back, so the block has to be marked for a
        // new layout and repaint.
        m_document->markContentsDirty(block.position(), block.length());
    }
    cursorChanged(before);
    event->accept();
}

// Positions are answered relative to the cursor's block, to match the surrounding text, which is
// that block alone.
QVariant TileTextArea::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const QTextBlock block = m_cursor.block();
    switch (query) {
    case Qt::ImEnabled:
        return !m_readOnly;
    case Qt::ImCursorRectangle:
        return cursorRectangle();
    case Qt::ImAnchorRectangle:
        return positionToRectangle(m_cursor.anchor());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return m_cursor.position() - block.position();
    case Qt::ImAnchorPosition:
        // The anchor may lie in another block and is then cut to the nearer end. For a block at
        // 100 with length 21, an anchor at 90 gives 0 and one at 150 gives 20, the place before
        // the separator.
        return std::clamp(m_cursor.anchor() - block.position(), 0, block.length() - 1);
    case Qt::ImSurroundingText:
        return block.text();
    case Qt::ImCurrentSelection:
        return m_cursor.selectedText();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QQuickPaintedItem::inputMethodQuery(query);
    }
}

void TileTextArea::mousePressEvent(QMouseEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    forceActiveFocus(Qt::MouseFocusReason);
    const QTextCursor before = m_cursor;
    const int position = positionAt(event->position().x(), event->position().y());
    if (event->button() == Qt::MiddleButton) {
        // The desktop's other clipboard: what was last selected anywhere.
        QClipboard *clipboard = QGuiApplication::clipboard();
        // The cursor goes to the clicked place first, because the insertion happens at the cursor.
        // Where the platform has no selection clipboard, the press is taken without effect.
        if (clipboard->supportsSelection()) {
            m_cursor.setPosition(position);
            insertFromMimeData(clipboard->mimeData(QClipboard::Selection));
        }
        event->accept();
        return;
    }
    // A press soon after a double click and close to it selects the whole paragraph. The distance
    // adds both axes: 3 across and 4 down count as 7.
    if (m_tripleClick.isActive() && (event->position() - m_doubleClickPoint).manhattanLength() <
                                        QGuiApplication::styleHints()->startDragDistance()) {
        m_tripleClick.stop();
        m_cursor.setPosition(position);
        m_cursor.movePosition(QTextCursor::StartOfBlock);
        m_cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        // A triple click ends the selecting state, so moving the mouse afterwards does not alter
        // the paragraph selection.
        m_selecting = false;
        cursorChanged(before);
        event->accept();
        return;
    }
    // With Shift the anchor stays, so the press extends the current selection.
    m_cursor.setPosition(position,
                         event->modifiers() & Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    m_selecting = true;
    m_selectingWords = false;
    cursorChanged(before);
    event->accept();
}

void TileTextArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_readOnly || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QTextCursor before = m_cursor;
    m_cursor.setPosition(positionAt(event->position().x(), event->position().y()));
    m_cursor.select(QTextCursor::WordUnderCursor);
    // The first word is remembered, so a drag that follows can grow the selection from either of
    // its ends.
    m_wordAnchor = m_cursor;
    m_selecting = true;
    m_selectingWords = true;
    m_doubleClickPoint = event->position();
    m_tripleClick.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
    cursorChanged(before);
    event->accept();
}

void TileTextArea::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting) {
        event->ignore();
        return;
    }
    const QTextCursor before = m_cursor;
    const int position = positionAt(event->position().x(), event->position().y());
    if (m_selectingWords) {
        // After a double click the selection grows by whole words, both ways from the first.
        QTextCursor word(m_document);
        word.setPosition(position);
        word.select(QTextCursor::WordUnderCursor);
        // Dragging back before the first word anchors at its end, so that word stays selected.
        // With 10 to 15 double-clicked, reaching position 4 in a word from 2 to 6 selects from 15
        // back to 2.
        if (position < m_wordAnchor.selectionStart()) {
            m_cursor.setPosition(m_wordAnchor.selectionEnd());
            m_cursor.setPosition(word.hasSelection() ? word.selectionStart() : position, QTextCursor::KeepAnchor);
        } else {
            // Going forward, the anchor is the start of the first word: reaching 22 in a word from
            // 20 to 25 selects 10 to 25. The maximum below keeps the first word whole while the
            // pointer is still inside it.
            m_cursor.setPosition(m_wordAnchor.selectionStart());
            m_cursor.setPosition(
                std::max(word.hasSelection() ? word.selectionEnd() : position, m_wordAnchor.selectionEnd()),
                QTextCursor::KeepAnchor);
        }
    } else {
        m_cursor.setPosition(position, QTextCursor::KeepAnchor);
    }
    cursorChanged(before);
    event->accept();
}

void TileTextArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_selecting) {
        event->ignore();
        return;
    }
    m_selecting = false;
    // A finished selection also goes to the clipboard that a middle click pastes from, as plain
    // text, where the platform has one.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (m_cursor.hasSelection() && clipboard->supportsSelection())
        clipboard->setText(m_cursor.selection().toPlainText(), QClipboard::Selection);
    event->accept();
}

void TileTextArea::wheelEvent(QWheelEvent *event)
{
    // Devices that report pixels are followed exactly; others report 120 for a notch. With 3 lines
    // of 18 a notch gives 54. A positive delta scrolls towards the start, hence the subtraction
    // below.
    qreal dy = event->pixelDelta().y();
    if (dy == 0) {
        // Three lines a notch, as the desktop scrolls.
        dy = event->angleDelta().y() / 120.0 * QGuiApplication::styleHints()->wheelScrollLines() *
             QFontMetricsF(font()).lineSpacing();
    }
    const qreal before = m_contentY;
    setContentY(m_contentY - dy);
    // At an end the wheel goes on to what is below, as elsewhere.
    event->setAccepted(m_contentY != before);
}

// The caller owns the returned object; copy hands it to the clipboard, which takes it over. Plain
// text is offered in either mode, HTML and RTF in rich text mode.
QMimeData *TileTextArea::mimeDataOfSelection() const
{
    auto *data = new QMimeData;
    const QTextDocumentFragment fragment = m_cursor.selection();
    data->setText(fragment.toPlainText());
    if (m_richText) {
        QTextDocument selected;
        // The selection goes into a document of its own for the writers. A fragment names its
        // images without carrying them, so their resources are copied over before anything is
        // written.
        QTextCursor(&selected).insertFragment(fragment);
        copyImageResources(*m_document, selected);
        data->setHtml(toHtml(selected));
        const QByteArray rtf = writeRtf(selected);
        if (!rtf.isEmpty())
            data->setData(QStringLiteral("text/rtf"), rtf);
    }
    return data;
}

void TileTextArea::copy()
{
    if (m_cursor.hasSelection())
        QGuiApplication::clipboard()->setMimeData(mimeDataOfSelection());
}

void TileTextArea::cut()
{
    // Without a selection the clipboard is left untouched. The copy has to come before the
    // removal, which empties the selection.
    if (m_readOnly || !m_cursor.hasSelection())
        return;
    copy();
    const QTextCursor before = m_cursor;
    m_cursor.removeSelectedText();
    cursorChanged(before);
}

void TileTextArea::paste()
{
    if (!m_readOnly)
        insertFromMimeData(QGuiApplication::clipboard()->mimeData());
}

// Tries the formats from richest to plainest: RTF under either of its names, then HTML, then plain
// text. A format that yields no document falls through to the next.
void TileTextArea::insertFromMimeData(const QMimeData *source)
{
    if (!source || m_readOnly)
        return;
    const QTextCursor before = m_cursor;
    if (m_richText) {
        std::unique_ptr<QTextDocument> pasted;
        for (const QString &type : {QStringLiteral("text/rtf"), QStringLiteral("application/rtf")}) {
            if (!pasted && source->hasFormat(type))
                pasted = readRtf(source->data(type));
        }
        if (!pasted && source->hasHtml())
            pasted = fromHtml(source->html());
        if (pasted) {
            // The order matters: images are renamed first, so their resources cannot replace any
            // in this document, and the resources arrive before the text, so the layout finds the
            // pictures when it meets their names.
            renameImages(*pasted);
            copyImageResources(*pasted, *m_document);
            m_cursor.insertFragment(QTextDocumentFragment(pasted.get()));
            cursorChanged(before);
            return;
        }
    }
    // Content with no usable format, such as a bare picture, leaves the text and the cursor as
    // they were.
    if (!source->hasText())
        return;
    // Plain text takes the format at the cursor, like typing.
    m_cursor.insertText(source->text());
    cursorChanged(before);
}

} // namespace tesserine
