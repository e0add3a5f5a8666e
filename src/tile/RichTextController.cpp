// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/RichTextController.h"

#include "board/model/BoardOperations.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RichTextInternal.h"
#include "tile/TileLogging.h"
#include "tile/TileTextArea.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace tesserine {

namespace {

// One run of equal formatting within a range of the document.
struct Run {
    int position;
    int length;
    QTextCharFormat format;
};

// The runs between start and end, cut to that range; block separators are not runs.
QList<Run> runsIn(const QTextDocument &document, int start, int end)
{
    QList<Run> runs;
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to)
                runs.append({from, to - from, fragment.charFormat()});
        }
    }
    return runs;
}

void setRunFormat(QTextCursor &cursor, int position, int length, const QTextCharFormat &format)
{
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
}

// Appends a block of another document at the cursor, which stands at the end of its document.
// Returns the characters copied; at most limit of them when limit is not negative.
int appendBlock(QTextCursor &cursor, const QTextBlock &block, bool first, int limit)
{
    if (first) {
        cursor.setBlockFormat(block.blockFormat());
        cursor.setBlockCharFormat(block.charFormat());
    } else {
        cursor.insertBlock(block.blockFormat(), block.charFormat());
    }
    int copied = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        QString text = fragment.text();
        if (limit >= 0 && copied + text.size() > limit)
            text.truncate(limit - copied);
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            for (qsizetype i = 0; i < text.size(); ++i)
                cursor.insertImage(format.toImageFormat());
        } else if (!text.isEmpty()) {
            cursor.insertText(text, format);
        }
        copied += int(text.size());
        if (limit >= 0 && copied >= limit)
            break;
    }
    return copied;
}

bool isBold(const QTextCharFormat &format, const QFont &fallback)
{
    const int weight = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() : fallback.weight();
    return weight >= QFont::DemiBold;
}

bool isItalic(const QTextCharFormat &format, const QFont &fallback)
{
    return format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : fallback.italic();
}

bool hasLine(const QTextCharFormat &format, RichTextController::LineAttribute attribute)
{
    return attribute == RichTextController::LineAttribute::Underline ? format.fontUnderline() : format.fontStrikeOut();
}

void clearLine(QTextCharFormat &format, RichTextController::LineAttribute attribute)
{
    if (attribute == RichTextController::LineAttribute::Underline) {
        format.clearProperty(QTextFormat::TextUnderlineStyle);
        format.clearProperty(QTextFormat::FontUnderline);
    } else {
        format.clearProperty(QTextFormat::FontStrikeOut);
    }
}

void setLine(QTextCharFormat &format, RichTextController::LineAttribute attribute)
{
    if (attribute == RichTextController::LineAttribute::Underline)
        format.setFontUnderline(true);
    else
        format.setFontStrikeOut(true);
}

} // namespace

bool isChromatic(const QColor &color)
{
    if (!color.isValid())
        return false;
    const QColor rgb = color.toRgb();
    if (!rgb.isValid())
        return false;
    const float high = std::max({rgb.redF(), rgb.greenF(), rgb.blueF()});
    const float low = std::min({rgb.redF(), rgb.greenF(), rgb.blueF()});
    return high - low > 0.2f;
}

void prepareRangeForDisplay(QTextDocument &document, int position, int length)
{
    const int end = position + length;
    // Collected first: changing formats merges and splits fragments under a running iterator.
    QList<Run> changed;
    for (Run &run : runsIn(document, position, end)) {
        const QBrush foreground = run.format.foreground();
        const bool uncoloured = foreground.style() != Qt::NoBrush && !isChromatic(foreground.color());
        if (!uncoloured && !run.format.hasProperty(QTextFormat::BackgroundBrush))
            continue;
        if (uncoloured)
            run.format.clearForeground();
        run.format.clearBackground();
        changed.append(std::move(run));
    }
    QList<QTextBlock> shaded;
    for (QTextBlock block = document.findBlock(position); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BackgroundBrush))
            shaded.append(block);
        if (block.position() + block.length() > end)
            break;
    }
    if (changed.isEmpty() && shaded.isEmpty())
        return;
    QTextCursor cursor(&document);
    cursor.joinPreviousEditBlock();
    for (const Run &run : changed)
        setRunFormat(cursor, run.position, run.length, run.format);
    for (const QTextBlock &block : shaded) {
        QTextBlockFormat format = block.blockFormat();
        format.clearBackground();
        QTextCursor(block).setBlockFormat(format);
    }
    cursor.endEditBlock();
}

void prepareForDisplay(QTextDocument &document)
{
    prepareRangeForDisplay(document, 0, document.characterCount());
}

// A load in progress: the text to put into the view and how far it got.
struct RichTextController::Load {
    quint64 generation = 0;
    bool whole = true;
    // Rich text: the document read, and its next block to copy.
    std::shared_ptr<QTextDocument> source;
    QTextBlock next;
    // Plain text, and the position of its next character to copy.
    QString plain;
    qsizetype plainPosition = 0;
    bool first = true;
    // Blocks a slice of a whole rich text takes, adapted to how long the last one took.
    int batch = 64;
};

namespace {

// What a commit stores of the document: plain text, else RTFD or RTF, falling back to plain.
TileContent committedContent(const QTextDocument &document, bool rich, RichFormat format)
{
    const QString plain = plainRendering(document);
    if (!rich) {
        QString text = plain;
        text.remove(QChar(0xFFFC));
        return TileContent::plain(text);
    }
    if (format == RichFormat::Rtfd) {
        const QByteArray rtfd = writeRtfd(document);
        if (!rtfd.isEmpty())
            return TileContent::rich(rtfd, plain, RichFormat::Rtfd);
    }
    const QByteArray rtf = writeRtf(document);
    if (!rtf.isEmpty())
        return TileContent::rich(rtf, plain, RichFormat::Rtf);
    qCWarning(lcTile) << "the edited text could not be written as RTF; it is kept as plain text";
    return TileContent::plain(plain);
}

} // namespace

// A copy of the edited text taken piece by piece, runs of blocks with the pictures they show.
struct RichTextController::Snapshot {
    quint64 edits = 0;
    bool rich = true;
    RichFormat format = RichFormat::Rtf;
    std::unique_ptr<QTextDocument> copy;
    QSet<QString> imageNames;
    QTextBlock next;
    int batch = 64;
};

RichTextController::RichTextController(QObject *parent) : QObject(parent), m_prepareTimer(new QTimer(this))
{
    m_prepareTimer->setSingleShot(true);
    m_prepareTimer->setInterval(backgroundCommitDelayMs);
    connect(m_prepareTimer, &QTimer::timeout, this, &RichTextController::prepareInBackground);
}

RichTextController::~RichTextController() = default;

void RichTextController::setIsRich(bool rich)
{
    if (m_isRich == rich)
        return;
    const bool becameRich = rich && m_complete && !m_loading && m_editing;
    m_isRich = rich;
    if (m_textView)
        m_textView->setRichText(rich);
    if (becameRich)
        applyRichBase();
    emit isRichChanged();
}

void RichTextController::setFormat(RichFormat format)
{
    if (m_format == format)
        return;
    m_format = format;
    emit formatChanged();
}

bool RichTextController::editable() const
{
    return m_editing && m_textView && m_complete && !m_loading;
}

QTextDocument *RichTextController::document() const
{
    return m_document;
}

void RichTextController::attachTextView(TileTextArea *textView)
{
    if (!textView || textView == m_textView)
        return;
    if (m_textView)
        detachTextView(m_textView);
    m_textView = textView;
    m_document = textView->document();
    textView->setRichText(m_isRich);
    m_viewConnections = {
        connect(m_document, &QTextDocument::contentsChange, this, &RichTextController::documentChanged),
        connect(textView, &QObject::destroyed, this, [this] { detachTextView(m_textView); }),
    };
    apply(true);
    notifyEditable();
}

void RichTextController::detachTextView(TileTextArea *textView)
{
    if (!m_textView || textView != m_textView)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_viewConnections))
        disconnect(connection);
    m_viewConnections.clear();
    ++m_generation;
    m_load.reset();
    m_textView = nullptr;
    m_document = nullptr;
    m_shown.reset();
    m_complete = false;
    setLoading(false);
    notifyEditable();
}

void RichTextController::update(const TileContent &content, bool editing, const QColor &ink)
{
    m_content = content;
    m_ink = ink;
    m_editing = editing;
    apply(false);
    notifyEditable();
}

void RichTextController::apply(bool freshView)
{
    if (!m_textView || !m_document || !m_content)
        return;
    const TileContent content = *m_content;
    if (!content.isPlain() && !content.isRich())
        return;
    // Text without a colour of its own, the cursor and the selection are drawn in the ink.
    m_textView->setColor(m_ink);
    QColor selection = m_ink;
    selection.setAlphaF(0.3f);
    m_textView->setSelectionColor(selection);
    if (content.isRich())
        setIsRich(true);
    if (freshView) {
        m_shown.reset();
        m_complete = false;
    }
    // A plain tile shows its text in the view only while it is edited.
    if (content.isPlain() && !m_editing) {
        m_shown.reset();
        return;
    }
    if (m_editing) {
        // The committed text loads afresh once editing ends.
        m_shown.reset();
        const bool wholeOnItsWay = m_load && m_load->whole;
        if (!m_complete && !wholeOnItsWay)
            load(content, true);
        return;
    }
    if (reloadNeeded(content, m_ink))
        load(content, false);
}

bool RichTextController::reloadNeeded(const TileContent &content, const QColor &ink)
{
    const std::optional<TileContent> shown = std::exchange(m_shown, content);
    const QColor shownInk = std::exchange(m_shownInk, ink);
    if (!shown || shownInk != ink)
        return true;
    if (const RichContent *was = shown->asRich()) {
        const RichContent *now = content.asRich();
        return !now || now->format != was->format || now->data != was->data;
    }
    if (const PlainContent *was = shown->asPlain()) {
        const PlainContent *now = content.asPlain();
        return !now || now->text != was->text;
    }
    return true;
}

void RichTextController::load(const TileContent &content, bool whole)
{
    const quint64 generation = ++m_generation;
    m_load.reset();
    m_complete = false;

    if (const PlainContent *plain = content.asPlain()) {
        // Plain text goes in as it is, slice by slice: no document to build first.
        m_load = std::make_unique<Load>();
        m_load->generation = generation;
        m_load->whole = true;
        m_load->plain = plain->text;
        QScopedValueRollback changing(m_changing, true);
        m_document->setUndoRedoEnabled(false);
        m_document->clear();
        if (plain->text.size() > wholeLoadLength) {
            setLoading(true);
            scheduleCopyStep(generation);
            return;
        }
        copyStep(generation);
        return;
    }

    const RichContent *rich = content.asRich();
    if (!rich)
        return;
    const bool isRtfd = rich->format == RichFormat::Rtfd;
    if (rich->data.size() <= directReadBytes) {
        std::shared_ptr<QTextDocument> source(readRichDocument(rich->data, isRtfd).release());
        if (!source) {
            // Unreadable data leaves the view as it is.
            qCDebug(lcTile) << "the rich text of a tile does not read:" << rich->data.size() << "bytes";
            m_complete = true;
            return;
        }
        prepareForDisplay(*source);
        startCopy(std::move(source), whole, generation);
        return;
    }

    setLoading(true);
    QPointer<RichTextController> weak(this);
    QThread *guiThread = thread();
    const QByteArray data = rich->data;
    QThreadPool::globalInstance()->start([weak, guiThread, data, isRtfd, whole, generation] {
        std::shared_ptr<QTextDocument> source(readRichDocument(data, isRtfd).release());
        if (source) {
            prepareForDisplay(*source);
            source->moveToThread(guiThread);
        }
        // The document belongs to the GUI thread now: only it may hold and delete it.
        QMetaObject::invokeMethod(
            qApp,
            [weak, source = std::move(source), whole, generation] {
                if (!weak || weak->m_generation != generation)
                    return;
                if (!source) {
                    qCDebug(lcTile) << "the rich text of a tile does not read";
                    weak->m_complete = true;
                    weak->setLoading(false);
                    weak->notifyEditable();
                    return;
                }
                weak->startCopy(source, whole, generation);
            },
            Qt::QueuedConnection);
    });
}

void RichTextController::startCopy(std::shared_ptr<QTextDocument> source, bool whole, quint64 generation)
{
    if (!m_document)
        return;
    m_load = std::make_unique<Load>();
    m_load->generation = generation;
    m_load->whole = whole;
    m_load->next = source->begin();
    m_load->source = std::move(source);
    {
        QScopedValueRollback changing(m_changing, true);
        m_document->setUndoRedoEnabled(false);
        m_document->clear();
        copyImageResources(*m_load->source, *m_document);
    }
    if (whole && m_load->source->characterCount() > wholeLoadLength) {
        setLoading(true);
        scheduleCopyStep(generation);
        return;
    }
    copyStep(generation);
}

void RichTextController::scheduleCopyStep(quint64 generation)
{
    QTimer::singleShot(0, this, [this, generation] { copyStep(generation); });
}

void RichTextController::copyStep(quint64 generation)
{
    if (!m_load || m_load->generation != generation || !m_document)
        return;
    // A slice of about a frame's work; the view draws the new lines in the same turn.
    constexpr qint64 sliceNanoseconds = 10'000'000;
    const bool sliced = m_loading;
    QElapsedTimer clock;
    clock.start();
    QScopedValueRollback changing(m_changing, true);
    QTextCursor cursor(m_document);
    cursor.movePosition(QTextCursor::End);
    Load &load = *m_load;
    bool done = false;
    bool whole = true;
    // Each piece is laid out as it goes in (its own edit block), so that the clock sees the
    // layout, which is most of the work.
    if (load.source && load.whole) {
        // Runs of blocks as document fragments: copied in one go inside Qt, far faster than run by
        // run. A fragment that does not start the text begins with the separator before it.
        while (load.next.isValid()) {
            QElapsedTimer piece;
            piece.start();
            QTextBlock last = load.next;
            for (int i = 1; i < load.batch && last.next().isValid(); ++i)
                last = last.next();
            QTextCursor range(load.source.get());
            range.setPosition(load.first ? 0 : load.next.position() - 1);
            range.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
            cursor.insertFragment(QTextDocumentFragment(range));
            if (load.first) {
                QTextCursor start(m_document);
                start.setBlockFormat(load.next.blockFormat());
                start.setBlockCharFormat(load.next.charFormat());
            }
            load.first = false;
            load.next = last.next();
            const qint64 took = std::max<qint64>(piece.nsecsElapsed(), 1);
            load.batch = int(std::clamp<qint64>(qint64(load.batch) * sliceNanoseconds / 2 / took, 1, 4096));
            if (sliced && clock.nsecsElapsed() > sliceNanoseconds)
                break;
        }
        done = !load.next.isValid();
    } else if (load.source) {
        const int limit = load.whole ? -1 : richPreviewLength;
        int copied = m_document->characterCount() - 1;
        while (load.next.isValid()) {
            const int room = limit < 0 ? -1 : limit - copied;
            if (room == 0)
                break;
            cursor.beginEditBlock();
            // A block after the first starts with its separator.
            copied += appendBlock(cursor, load.next, load.first, load.first ? room : room - 1) + (load.first ? 0 : 1);
            cursor.endEditBlock();
            load.first = false;
            load.next = load.next.next();
            if (sliced && clock.nsecsElapsed() > sliceNanoseconds)
                break;
        }
        done = !load.next.isValid() || (limit >= 0 && copied >= limit);
        whole = !load.next.isValid();
        if (done && !whole)
            cursor.insertText(QStringLiteral("…"));
    } else {
        // Lines of plain text, a few thousand characters at a time.
        constexpr qsizetype piece = 4 * 1024;
        while (load.plainPosition < load.plain.size()) {
            qsizetype end = load.plain.size();
            if (sliced && end - load.plainPosition > piece) {
                const qsizetype lineEnd = load.plain.indexOf(QLatin1Char('\n'), load.plainPosition + piece);
                end = lineEnd < 0 ? load.plain.size() : lineEnd + 1;
            }
            cursor.insertText(load.plain.mid(load.plainPosition, end - load.plainPosition));
            load.plainPosition = end;
            if (sliced && clock.nsecsElapsed() > sliceNanoseconds)
                break;
        }
        done = load.plainPosition >= load.plain.size();
    }
    if (done) {
        finishLoad(whole);
        return;
    }
    scheduleCopyStep(generation);
}

void RichTextController::finishLoad(bool whole)
{
    const bool sliced = m_loading;
    m_load.reset();
    m_complete = whole;
    m_document->setUndoRedoEnabled(true);
    setLoading(false);
    notifyEditable();
    if (sliced)
        emit loaded();
}

void RichTextController::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void RichTextController::notifyEditable()
{
    const bool now = editable();
    if (m_textView) {
        m_textView->setReadOnly(!now);
        // The tile's view takes input as soon as editing starts.
        if (now && !m_textView->hasActiveFocus())
            m_textView->forceActiveFocus();
    }
    if (now == m_notifiedEditable)
        return;
    m_notifiedEditable = now;
    // A long text is written out ahead even when nothing is typed before Done.
    if (m_document)
        schedulePreparing();
    else
        m_prepareTimer->stop();
    emit editableChanged();
}

void RichTextController::focusKeepingSelection()
{
    // The text area's cursor, and with it the selection, stays as it is while focus moves.
    if (!m_textView->hasActiveFocus())
        m_textView->forceActiveFocus();
}

QTextCharFormat RichTextController::typingFormat() const
{
    return m_textView ? m_textView->textCursor().charFormat() : QTextCharFormat();
}

void RichTextController::setTypingFormat(const QTextCharFormat &format)
{
    if (!m_textView)
        return;
    // Without a selection the cursor keeps the format for what is typed next, until it moves.
    QTextCursor cursor = m_textView->textCursor();
    cursor.setCharFormat(format);
    m_textView->setTextCursor(cursor);
}

void RichTextController::toggleFontTrait(FontTrait trait)
{
    if (!editable())
        return;
    focusKeepingSelection();
    const int start = m_textView->selectionStart();
    const int end = m_textView->selectionEnd();
    const QFont fallback = m_document->defaultFont();
    const auto toggled = [&](const QTextCharFormat &format) {
        QTextCharFormat change;
        if (trait == FontTrait::Bold)
            change.setFontWeight(isBold(format, fallback) ? QFont::Normal : QFont::Bold);
        else
            change.setFontItalic(!isItalic(format, fallback));
        return change;
    };
    if (start == end) {
        QTextCharFormat typing = typingFormat();
        typing.merge(toggled(typing));
        setTypingFormat(typing);
        return;
    }
    QScopedValueRollback changing(m_changing, true);
    const QList<Run> runs = runsIn(*m_document, start, end);
    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    // Each run on its own: a half bold selection becomes half regular, half bold.
    for (const Run &run : runs) {
        cursor.setPosition(run.position);
        cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(toggled(run.format));
    }
    cursor.endEditBlock();
}

void RichTextController::toggleLineAttribute(LineAttribute attribute)
{
    if (!editable())
        return;
    focusKeepingSelection();
    const int start = m_textView->selectionStart();
    const int end = m_textView->selectionEnd();
    if (start == end) {
        QTextCharFormat typing = typingFormat();
        if (hasLine(typing, attribute))
            clearLine(typing, attribute);
        else
            setLine(typing, attribute);
        setTypingFormat(typing);
        return;
    }
    QScopedValueRollback changing(m_changing, true);
    QList<Run> runs = runsIn(*m_document, start, end);
    // Decided once for the whole selection: any line in it takes the line off all of it.
    const bool present =
        std::any_of(runs.cbegin(), runs.cend(), [&](const Run &run) { return hasLine(run.format, attribute); });
    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    for (Run &run : runs) {
        if (present)
            clearLine(run.format, attribute);
        else
            setLine(run.format, attribute);
        setRunFormat(cursor, run.position, run.length, run.format);
    }
    cursor.endEditBlock();
}

void RichTextController::documentChanged(int position, int removed, int added)
{
    Q_UNUSED(removed);
    ++m_edits;
    m_prepared.reset();
    schedulePreparing();
    // A plain tile's view takes only characters; a rich one draws pasted grey, black or shaded
    // text in the ink like the rest.
    if (m_changing || added <= 0 || !editable() || !m_isRich)
        return;
    QScopedValueRollback changing(m_changing, true);
    const int end = std::min(position + added, m_document->characterCount() - 1);
    if (end > position)
        prepareRangeForDisplay(*m_document, position, end - position);
}

void RichTextController::applyRichBase()
{
    if (!m_document)
        return;
    // The text just made rich is stored in the default family at the rich size; show it so.
    QScopedValueRollback changing(m_changing, true);
    QTextCharFormat base;
    base.setFontFamilies({QGuiApplication::font().family()});
    base.setFontPointSize(richTextPointSize);
    QTextCursor cursor(m_document);
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(base);
    cursor.mergeBlockCharFormat(base);
}

std::optional<TileContent> RichTextController::editedContent() const
{
    // Nothing to commit until the view holds the whole text: the tile keeps what it has.
    if (!m_document || !m_textView || !m_complete || m_loading)
        return std::nullopt;
    if (preparedIsCurrent())
        return m_prepared->content;
    return committedContent(*m_document, m_isRich, m_format);
}

bool RichTextController::preparedIsCurrent() const
{
    return m_prepared && m_prepared->edits == m_edits && m_prepared->rich == m_isRich && m_prepared->format == m_format;
}

void RichTextController::schedulePreparing()
{
    // Plain text commits in a few milliseconds whatever its length.
    if (editable() && m_isRich && m_document->characterCount() >= backgroundCommitLength)
        m_prepareTimer->start();
    else
        m_prepareTimer->stop();
}

void RichTextController::prepareInBackground()
{
    if (!editable() || !m_isRich || m_document->characterCount() < backgroundCommitLength || preparedIsCurrent())
        return;
    if (m_snapshot && m_snapshot->edits == m_edits)
        return;
    m_snapshot = std::make_unique<Snapshot>();
    m_snapshot->edits = m_edits;
    m_snapshot->rich = m_isRich;
    m_snapshot->format = m_format;
    m_snapshot->copy = std::make_unique<QTextDocument>();
    m_snapshot->copy->setUndoRedoEnabled(false);
    m_snapshot->copy->setDefaultFont(m_document->defaultFont());
    m_snapshot->next = m_document->begin();
    snapshotStep(m_edits);
}

void RichTextController::snapshotStep(quint64 edits)
{
    // A change since the copy began makes it useless; the change's own pause starts a new one.
    if (!m_snapshot || m_snapshot->edits != edits || m_edits != edits || !editable()) {
        m_snapshot.reset();
        return;
    }
    // Copying the whole text at once holds the GUI thread for the better part of a second; the
    // worker cannot read the view's document, nor a fragment of it, which both belong to this
    // thread.
    constexpr qint64 sliceNanoseconds = 8'000'000;
    QElapsedTimer clock;
    clock.start();
    Snapshot &snapshot = *m_snapshot;
    while (snapshot.next.isValid() && clock.nsecsElapsed() < sliceNanoseconds) {
        QElapsedTimer piece;
        piece.start();
        const bool first = snapshot.next == m_document->begin();
        QTextBlock last = snapshot.next;
        for (int count = 1;; ++count) {
            for (auto it = last.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (!format.isImageFormat())
                    continue;
                const QString name = format.toImageFormat().name();
                if (snapshot.imageNames.contains(name))
                    continue;
                snapshot.imageNames.insert(name);
                const QUrl url(name);
                if (const QVariant image = m_document->resource(QTextDocument::ImageResource, url); image.isValid())
                    snapshot.copy->addResource(QTextDocument::ImageResource, url, image);
                const QUrl encoded = richtext::encodedImageUrl(name);
                if (const QVariant bytes = m_document->resource(QTextDocument::UserResource, encoded); bytes.isValid())
                    snapshot.copy->addResource(QTextDocument::UserResource, encoded, bytes);
            }
            if (count >= snapshot.batch || !last.next().isValid())
                break;
            last = last.next();
        }
        // A run that does not start the text begins with the separator before it.
        QTextCursor range(m_document);
        range.setPosition(first ? 0 : snapshot.next.position() - 1);
        range.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
        QTextCursor end(snapshot.copy.get());
        end.movePosition(QTextCursor::End);
        end.insertFragment(QTextDocumentFragment(range));
        if (first) {
            QTextCursor start(snapshot.copy.get());
            start.setBlockFormat(snapshot.next.blockFormat());
            start.setBlockCharFormat(snapshot.next.charFormat());
        }
        snapshot.next = last.next();
        const qint64 took = std::max<qint64>(piece.nsecsElapsed(), 1);
        snapshot.batch = int(std::clamp<qint64>(qint64(snapshot.batch) * sliceNanoseconds / 2 / took, 1, 4096));
    }
    if (snapshot.next.isValid()) {
        QTimer::singleShot(0, this, [this, edits] { snapshotStep(edits); });
        return;
    }
    // The copy is the worker's from here on, and goes there.
    std::shared_ptr<QTextDocument> copy(m_snapshot->copy.release());
    copy->moveToThread(nullptr);
    const quint64 takenEdits = snapshot.edits;
    const bool rich = snapshot.rich;
    const RichFormat format = snapshot.format;
    m_snapshot.reset();
    QPointer<RichTextController> weak(this);
    QThreadPool::globalInstance()->start([weak, copy = std::move(copy), takenEdits, rich, format]() mutable {
        TileContent content = committedContent(*copy, rich, format);
        copy.reset();
        QMetaObject::invokeMethod(
            qApp,
            [weak, takenEdits, rich, format, content = std::move(content)] {
                if (!weak || weak->m_edits != takenEdits)
                    return;
                weak->m_prepared = Prepared{takenEdits, rich, format, content};
                emit weak->preparedInBackground();
            },
            Qt::QueuedConnection);
    });
}

std::optional<QString> RichTextController::currentPlainText() const
{
    if (!m_document || !m_textView || !m_complete || m_loading)
        return std::nullopt;
    return plainRendering(*m_document);
}

} // namespace tesserine
