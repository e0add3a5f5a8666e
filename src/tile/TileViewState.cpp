// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/TileViewState.h"

#include "board/capture/CopyBack.h"
#include "board/geometry/BoardGeometry.h"
#include "board/geometry/BoardPlacement.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/BoardPreferences.h"
#include "board/storage/BoardStorage.h"
#include "platform/MainScheduler.h"
#include "platform/ProcessState.h"
#include "tile/RichTextController.h"
#include "tile/SwatchPickerRecord.h"
#include "tile/ThumbnailCache.h"
#include "tile/recognition/TextRecognitionService.h"

#include <QFileInfo>

namespace tesserine {

namespace {

// Holds the state behind one tile's view and turns pointer gestures and bar buttons into
// operations on the board. Board signals lead to reloadTile(), which compares the stored tile with
// the last copy and announces a change when a compared part differs. User actions go the other
// way, through free functions that take the model, and their result returns by the same signals.
// Delayed work runs on the scheduler and checks on firing that it still applies, by weak pointers,
// a hover token or a pulse count. Text recognition of an image starts once the view has appeared
// and the tile is known.
QString lastPathComponent(const QString &path)
{
    QString trimmed = path;
    // QFileInfo gives an empty file name for a path that ends in a slash, so the slashes go first:
    // "/home/docs//" becomes "/home/docs" and yields "docs". The size check keeps a lone "/"
    // whole.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    // The root has no file name of its own, so it stands for itself instead of giving an empty
    // line.
    if (trimmed == QLatin1String("/"))
        return trimmed;
    return QFileInfo(trimmed).fileName();
}

// Moves red, green and blue the given fraction of the way towards the other colour and keeps the
// alpha of the first. A channel of 0.5 blended with white at 0.22 becomes 0.5 + 0.5 * 0.22 = 0.61;
// with black at 0.10 it becomes 0.45.
QColor blended(const QColor &from, const QColor &to, double fraction)
{
    // An invalid colour stays invalid, so that a missing fill does not turn into a real shade.
    if (!from.isValid())
        return from;
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto mix = [fraction](float x, float y) { return float(x + (y - x) * fraction); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            a.alphaF());
}

} // namespace

// Lists up to three names, one per line. Beyond three, a last line gives the count of all paths,
// not of those left out: five paths give three names and a line made with 5.
QString fileSummary(const QStringList &paths)
{
    QStringList names;
    for (qsizetype i = 0; i < std::min<qsizetype>(paths.size(), 3); ++i)
        names.append(lastPathComponent(paths.at(i)));
    QString summary = names.join(QLatin1Char('\n'));
    if (paths.size() > 3)
        summary += QLatin1Char('\n') + qtTrId("tile.filesCount", int(paths.size()));
    return summary;
}

TileViewState::TileViewState(QObject *parent)
    : QObject(parent), m_editor(new RichTextController(this)), m_colorPanel(new TileColorPanelBridge(this))
{
    connect(m_colorPanel, &TileColorPanelBridge::pickedChanged, this, &TileViewState::applyPickedColor);
    connect(m_colorPanel, &TileColorPanelBridge::isOpenChanged, this, &TileViewState::colorPanelOpenChanged);
    // These three signals cover the inputs of barShown(). A new input there needs its signal here
    // too, or the bar would keep its old state.
    for (auto signal :
         {&TileViewState::hoveringChanged, &TileViewState::isEditingChanged, &TileViewState::showsColorsChanged})
        connect(this, signal, this, &TileViewState::notifyBar);
    // The can... methods read the tile, the recognized text and the editor's rich mode, so a
    // change in any of them has the buttons worked out again.
    for (auto signal :
         {&TileViewState::tileChanged, &TileViewState::isEditingChanged, &TileViewState::recognizedTextChanged})
        connect(this, signal, this, &TileViewState::barButtonsChanged);
    connect(m_editor, &RichTextController::isRichChanged, this, &TileViewState::barButtonsChanged);
}

TileViewState::~TileViewState()
{
    // A popover that goes with its view no longer swallows presses on other tiles.
    if (m_showsColors) {
        if (MainScheduler *scheduler = m_model ? m_model->environment().scheduler : nullptr)
            noteSwatchPicker(m_tileId, false, *scheduler);
    }
    // The dialog stays open; the bridge lets go of it as it goes.
    m_colorPanel->disconnect(this);
    // Matches the registration in reloadTile(), which is made for image tiles.
    if (m_tile && m_tile->content.asImage())
        ThumbnailCache::shared().unregisterSource(m_tileId);
    stopWaitingForRecognition();
}

void TileViewState::setModel(BoardModel *model)
{
    if (m_model == model)
        return;
    // The old board must let go first, or its changes would still reload this view.
    for (auto *connection : {&m_tilesConnection, &m_slotsConnection, &m_editingConnection})
        disconnect(*connection);
    m_model = model;
    if (m_model) {
        m_tilesConnection = connect(m_model, &BoardModel::tilesChanged, this, &TileViewState::reloadTile);
        m_slotsConnection = connect(m_model, &BoardModel::appColorSlotsChanged, this, &TileViewState::reloadTile);
        m_editingConnection = connect(m_model, &BoardModel::editingTileIDChanged, this, [this] {
            // The board sends this signal whichever tile is edited. Comparing with m_wasEditing
            // leaves a reaction to the tile that begins or ends its edit.
            const bool editing = isEditing();
            if (editing == m_wasEditing)
                return;
            m_wasEditing = editing;
            if (editing) {
                // Makes a waiting hover exit void, so that it cannot act on the view after the
                // edit has begun.
                ++m_hoverGate->token;
                setMagnified(false, MagnifyAnimation::Instant, 0);
            }
            emit isEditingChanged();
            updateEditor();
        });
    }
    // The new board's state becomes the baseline for the next editing signal; without this it
    // would be compared with the old board's.
    m_wasEditing = isEditing();
    emit modelChanged();
    reloadTile();
}

QString TileViewState::tileIdString() const
{
    return m_tileId.isNull() ? QString() : m_tileId.toString(QUuid::WithoutBraces);
}

// Points the view at another tile. What belongs to the old one, its popover and its recognition
// request, is ended while m_tileId still names it, since setShowsColors() reports the popover
// under that id.
void TileViewState::setTileId(const QUuid &id)
{
    if (m_tileId == id)
        return;
    // The popover belongs to the tile it was opened for.
    setShowsColors(false);
    stopWaitingForRecognition();
    m_recognitionWithdrawn = false;
    m_tileId = id;
    m_wasEditing = isEditing();
    emit tileIdChanged();
    reloadTile();
    // Text found in another tile's image is not this one's.
    if (m_recognizedText) {
        m_recognizedText.reset();
        emit recognizedTextChanged();
    }
    // Runs after the old text is dropped, because appeared() asks for no recognition while a text
    // is held. Before the view has first appeared, that later call does the work.
    if (m_appeared)
        appeared();
}

void TileViewState::setTileIdString(const QString &id)
{
    // A string that is not a UUID gives the null id, which isEditing() treats as no tile.
    setTileId(QUuid::fromString(id));
}

// Runs on every tilesChanged of the board, whichever tile changed, so it compares before it
// signals.
void TileViewState::reloadTile()
{
    std::optional<Tile> current;
    if (m_model) {
        const int index = m_model->tileIndex(m_tileId);
        if (index >= 0)
            current = m_model->tiles().at(index);
    }
    if (!current && !m_tile)
        return;
    // A tile that left the board keeps showing its last state while its view fades out; the text
    // of its image is no longer needed.
    if (!current) {
        if (!m_recognizingTileId.isNull()) {
            stopWaitingForRecognition();
            m_recognitionWithdrawn = true;
        }
        return;
    }
    // Back on the board while its view still lives (an undo): read it after all.
    if (m_recognitionWithdrawn) {
        m_recognitionWithdrawn = false;
        startRecognition();
    }
    // A current tile implies a model, so the dereference holds. The selection is checked ahead of
    // the early return below, which does not look at it, so that a change of selection alone is
    // still signalled.
    if (const SwatchSelection selection = swatchSelection(*current, *m_model); selection != m_swatchSelection) {
        m_swatchSelection = selection;
        emit swatchSelectionChanged();
    }
    const TileColors colors = tileColors(*current, *m_model);
    // Parts of the tile not compared here do not refresh m_tile, which then keeps their older
    // values. Code that reads a further field from m_tile needs that field in this test.
    if (m_tile && m_tile->content == current->content && m_tile->width == current->width &&
        m_tile->height == current->height && m_tile->pinned == current->pinned && colors.fill == m_colors.fill &&
        colors.border == m_colors.border && colors.ink == m_colors.ink)
        return;
    // The tile is moved out here; from this line on m_tile is the one to read.
    m_tile = std::move(current);
    m_colors = colors;
    // Registered before tileChanged goes out, so a listener that loads imageSource() at once finds
    // the image known to the cache.
    if (const ImageContent *image = m_tile->content.asImage())
        ThumbnailCache::shared().registerSource(m_tile->id, boardDirectory(*m_model), *image);
    // The editor's mode is set before updateEditor() hands it the content below.
    editorFollowsKind();
    emit tileChanged();
    emit displayedSizeChanged();
    updateEditor();
}

void TileViewState::editorFollowsKind()
{
    const std::pair<TileContent::Kind, RichFormat> kind{m_tile->content.kind(), richFormat()};
    // Acts when the kind or the rich format differs from last time. Ordinary content changes thus
    // leave alone a mode that startEditing() or makeRichText() has set. Kinds other than rich pair
    // with the Rtf fallback of richFormat(), so their pair stays stable.
    if (m_editorKind == kind)
        return;
    m_editorKind = kind;
    m_editor->setIsRich(kind.first == TileContent::Kind::Rich);
    if (kind.first == TileContent::Kind::Rich)
        m_editor->setFormat(kind.second);
}

void TileViewState::updateEditor()
{
    if (m_tile)
        m_editor->update(m_tile->content, isEditing(), m_colors.ink);
}

std::optional<Tile> TileViewState::tile() const
{
    return m_tile;
}

bool TileViewState::isEditing() const
{
    // The null check matters: an unset tile id would otherwise equal a null editing id and count
    // as being edited.
    return m_model && !m_tileId.isNull() && m_model->editingTileID() == m_tileId;
}

QString TileViewState::burstId() const
{
    return m_burst ? m_burst->id.toString(QUuid::WithoutBraces) : QString();
}

QSizeF TileViewState::displayedSize() const
{
    // During a resize the preview wins over the stored size, since the board learns the new size
    // at the end of the gesture.
    return m_previewSize ? *m_previewSize : frameSize();
}

QSizeF TileViewState::frameSize() const
{
    // Before a tile is known, a default one supplies the size, so callers need no special case.
    if (!m_tile) {
        Tile blank;
        return tileFrameSize(blank);
    }
    return tileFrameSize(*m_tile);
}

TileContent::Kind TileViewState::kind() const
{
    return m_tile ? m_tile->content.kind() : TileContent::Kind::Plain;
}

RichFormat TileViewState::richFormat() const
{
    const RichContent *rich = m_tile ? m_tile->content.asRich() : nullptr;
    return rich ? rich->format : RichFormat::Rtf;
}

QString TileViewState::plainText() const
{
    if (!m_tile)
        return {};
    // A card shows a few hundred lines at most; laying out megabytes would hold the board for
    // seconds.
    constexpr qsizetype shown = 10000;
    if (const PlainContent *plain = m_tile->content.asPlain())
        return textPreview(plain->text, shown);
    if (const RichContent *rich = m_tile->content.asRich())
        return textPreview(rich->plain, shown);
    return {};
}

QString TileViewState::fileSummaryText() const
{
    if (!m_tile)
        return {};
    const FilesContent *files = m_tile->content.asFiles();
    return files ? fileSummary(files->paths) : QString();
}

QString TileViewState::imageSource() const
{
    if (!m_tile || !m_tile->content.asImage())
        return {};
    return QStringLiteral("image://tesserine-thumbnail/") + tileIdString();
}

QColor TileViewState::gradientTop() const
{
    return blended(m_colors.fill, Qt::white, 0.22);
}

QColor TileViewState::gradientBottom() const
{
    return blended(m_colors.fill, Qt::black, 0.10);
}

void TileViewState::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    emit hoveringChanged();
}

// The animation and duration are stored before the signal, so a handler can read how to play the
// change. A call that asks for the present state is dropped along with its animation.
void TileViewState::setMagnified(bool magnified, MagnifyAnimation animation, double duration)
{
    if (m_magnified == magnified)
        return;
    m_magnified = magnified;
    m_magnifyAnimation = animation;
    m_magnifyDuration = duration;
    emit magnifiedChanged();
}

void TileViewState::setBurst(std::optional<CopyBurst> burst)
{
    if (m_burst == burst)
        return;
    m_burst = std::move(burst);
    emit burstChanged();
}

void TileViewState::hoverChanged(bool inside)
{
    m_cardHovered = inside;
    pointerOverChanged();
}

void TileViewState::barHoverChanged(bool inside)
{
    m_barHovered = inside;
    pointerOverChanged();
}

void TileViewState::pointerOverChanged()
{
    // Card and bar count as one area. Moving from one to the other while both report the pointer
    // changes nothing.
    const bool inside = m_cardHovered || m_barHovered;
    // m_pointerInside follows the pointer at once, while m_hovering lags behind by the exit delay,
    // so the two are kept apart.
    const bool changed = inside != m_pointerInside;
    m_pointerInside = inside;
    if (interactionLive()) {
        setHovering(inside);
        return;
    }
    // The card's exit and the bar's enter may come in either order.
    if (!changed)
        return;
    // Each change of side takes a new token and so voids an exit still waiting. If leaving took
    // token 5 and coming back took 6, the timer holding 5 finds 6 and does nothing.
    ++m_hoverGate->token;
    if (inside) {
        setHovering(true);
        return;
    }
    MainScheduler *scheduler = m_model ? m_model->environment().scheduler : nullptr;
    if (!scheduler)
        return;
    const qint64 token = m_hoverGate->token;
    // The timer may outlast the view, so it holds the gate and the view weakly and checks both
    // when it fires.
    std::weak_ptr<HoverGate> gate = m_hoverGate;
    QPointer<TileViewState> weak(this);
    scheduler->after(hoverExitDelay, [weak, gate, token] {
        const auto live = gate.lock();
        if (!weak || !live || live->token != token)
            return;
        weak->setHovering(false);
        // The card stays magnified while a colour is being chosen, even with the pointer
        // elsewhere; closing the popover or the dialog then ends it.
        if (!weak->m_showsColors && !weak->m_systemColorsOpen)
            weak->setMagnified(false, MagnifyAnimation::EaseOut, 0.18);
    });
}

void TileViewState::setShowsColors(bool shows)
{
    if (m_showsColors == shows)
        return;
    m_showsColors = shows;
    if (MainScheduler *scheduler = m_model ? m_model->environment().scheduler : nullptr)
        noteSwatchPicker(m_tileId, shows, *scheduler);
    // Catches up on the shrink that the hover exit skipped while the popover was open. The system
    // colour dialog, if open, puts it off further.
    if (!shows && !m_hovering && !m_systemColorsOpen)
        setMagnified(false, MagnifyAnimation::EaseOut, 0.18);
    emit showsColorsChanged();
}

bool TileViewState::barShown() const
{
    return m_hovering || isEditing() || m_showsColors;
}

// Three signals lead here, but barShownChanged goes out when the combined answer differs from the
// last one announced. Opening the popover while hovering, for example, leaves it true and sends
// nothing.
void TileViewState::notifyBar()
{
    const bool shown = barShown();
    if (shown == m_barShown)
        return;
    m_barShown = shown;
    emit barShownChanged();
}

bool TileViewState::canEdit() const
{
    return m_tile && (m_tile->content.isPlain() || m_tile->content.isRich());
}

bool TileViewState::canMakeRich() const
{
    return m_tile && m_tile->content.isPlain();
}

bool TileViewState::canRemoveFormatting() const
{
    // Also true while the editor is in rich mode and the stored content is not rich.
    return m_tile && (m_tile->content.isRich() || m_editor->isRich());
}

bool TileViewState::canAddRecognizedText() const
{
    // Recognition that found nothing leaves an empty text, which offers no button.
    return m_tile && m_tile->content.isImage() && m_recognizedText && !m_recognizedText->isEmpty();
}

void TileViewState::pressBarButton(BarButton button)
{
    if (!m_model)
        return;
    m_model->setShowsApps(false);
    switch (button) {
    case BarButton::Done:
        finishEditing();
        return;
    case BarButton::Edit:
        startEditing();
        return;
    case BarButton::MakeRich:
        makeRichText();
        return;
    case BarButton::RemoveFormatting:
        removeTextFormatting();
        return;
    case BarButton::AddRecognizedText:
        addRecognizedText();
        return;
    case BarButton::Colors:
        setShowsColors(true);
        return;
    case BarButton::Pin:
        togglePin(*m_model, m_tileId);
        return;
    case BarButton::Close:
        closeTile();
        return;
    }
}

void TileViewState::finishEditing()
{
    setShowsColors(false);
    if (m_model)
        endEditing(*m_model);
}

void TileViewState::startEditing()
{
    if (!m_model || !canEdit())
        return;
    const TileContent content = m_tile->content;
    // The mode and format are set before the edit starts, so the content that updateEditor()
    // passes on meets an editor of the right kind.
    m_editor->setIsRich(content.isRich());
    if (const RichContent *rich = content.asRich())
        m_editor->setFormat(rich->format);
    // Another tile's edit ends with its text kept.
    endEditing(*m_model);
    // The order counts: the previous edit has ended before the board's editor is replaced, and the
    // editor is in place before the new id is announced. That announcement comes back through the
    // connection in setModel() and updates the editor.
    m_model->setEditor(m_editor);
    m_model->setEditingTileID(m_tileId);
}

void TileViewState::makeRichText()
{
    if (!m_model || !m_tile || !m_tile->content.isPlain())
        return;
    setShowsColors(false);
    // If the conversion is refused, neither the editor nor the current edit is touched.
    if (!makeRich(*m_model, m_tileId))
        return;
    m_editor->setIsRich(true);
    m_editor->setFormat(RichFormat::Rtf);
    // A tile already being edited goes on in the same editor, now rich; starting again would end
    // that edit.
    if (m_model->editingTileID() == m_tileId)
        return;
    endEditing(*m_model);
    m_model->setEditor(m_editor);
    m_model->setEditingTileID(m_tileId);
}

void TileViewState::removeTextFormatting()
{
    setShowsColors(false);
    if (m_model)
        removeFormatting(*m_model, m_tileId);
}

void TileViewState::copyOnClick()
{
    if (!m_model)
        return;
    setShowsColors(false);
    // Ending the edit keeps its text, so the copy below includes what was just typed.
    endEditing(*m_model);
    copyTileToPasteboard(*m_model, m_tileId);
    setBurst(CopyBurst{});
    // Numbers each copy so that the latest one decides when the card shrinks. With two quick
    // clicks, the timer of pulse 1 finds 2 and leaves the card magnified until the timer of pulse
    // 2 fires.
    const qint64 pulse = ++m_copyPulse;
    setMagnified(true, MagnifyAnimation::Spring, 0.42);
    if (MainScheduler *scheduler = m_model->environment().scheduler) {
        QPointer<TileViewState> weak(this);
        scheduler->after(pulseDuration, [weak, pulse] {
            if (weak && weak->m_copyPulse == pulse)
                weak->setMagnified(false, MagnifyAnimation::EaseOut, 0.25);
        });
        scheduler->after(burstLifetime, [weak] {
            if (weak)
                weak->setBurst(std::nullopt);
        });
    }
    const BoardPreferences *preferences = m_model->environment().preferences;
    if (preferences && preferences->hidesAfterCopy())
        emit hideAfterCopyRequested();
}

void TileViewState::closeTile()
{
    // A second press during the fade must not schedule another removal.
    if (m_closing || !m_model)
        return;
    setShowsColors(false);
    endEditing(*m_model);
    m_closing = true;
    emit closingChanged();
    MainScheduler *scheduler = m_model->environment().scheduler;
    if (!scheduler)
        return;
    QPointer<BoardModel> model = m_model;
    const QUuid id = m_tileId;
    // The removal does not depend on the view: it may already be gone when the fade ends.
    scheduler->after(closeDuration, [model, id] {
        if (model)
            removeTile(*model, id);
    });
}

void TileViewState::press()
{
    if (m_model)
        raiseTile(*m_model, m_tileId);
}

void TileViewState::pointerPressed()
{
    // The click that follows an ignored press belongs to it: the press activated the application
    // or closed a colour popover, and does nothing else.
    m_pressIgnored = activationClickPending || !openSwatchPickers().isEmpty() || swatchPickerJustClosed();
    if (!m_pressIgnored)
        press();
}

// Whether a press counts is settled when the button goes down and remembered until this click,
// because a popover that swallowed it may be closed by now. The flag is cleared for the next
// press.
void TileViewState::pointerClicked()
{
    if (!m_pressIgnored && !activationClickPending)
        copyOnClick();
    m_pressIgnored = false;
}

void TileViewState::pointerOptionClicked()
{
    if (!m_model)
        return;
    // The edit ends before the filter changes, as the filter may take the edited tile out of view.
    endEditing(*m_model);
    if (m_tile)
        m_model->setFilterAppKey(appKey(*m_tile));
}

void TileViewState::beginPointerGesture()
{
    if (m_model)
        m_model->setIsDragging(true);
    // Voids a waiting hover exit; the card drops to its normal size at once, so the gesture starts
    // without an animation running.
    ++m_hoverGate->token;
    setMagnified(false, MagnifyAnimation::Instant, 0);
}

void TileViewState::pointerDragBegan()
{
    beginPointerGesture();
}

void TileViewState::pointerDragChanged(double dx, double dy)
{
    setDragOffset(QSizeF(dx, dy));
}

void TileViewState::pointerDragEnded(double dx, double dy)
{
    // The move is made before the offset is cleared. The other way round, the card would be
    // announced at its old place for a moment.
    if (m_model)
        moveTile(*m_model, m_tileId, dx, dy);
    setDragOffset(QSizeF(0, 0));
}

void TileViewState::pointerResizeBegan()
{
    // Kept for the whole gesture: resized() applies dx and dy to this starting size, so they are
    // distances from the start and not steps since the last event.
    m_resizeStart = displayedSize();
    beginPointerGesture();
}

ResizedTile TileViewState::resized(TileEdge edge, double dx, double dy) const
{
    const bool isImage = m_tile && m_tile->content.isImage();
    return resizeGeometry(isImage, edge, m_resizeStart, dx, dy);
}

void TileViewState::pointerResizeChanged(TileEdge edge, double dx, double dy)
{
    const ResizedTile size = resized(edge, dx, dy);
    // Changes the view alone; the board is written once, in pointerResizeEnded(). The shift is the
    // move that goes with the new size.
    setPreview(QSizeF(size.width, size.height), QSizeF(size.shiftX, size.shiftY));
}

void TileViewState::pointerResizeEnded(TileEdge edge, double dx, double dy)
{
    const ResizedTile size = resized(edge, dx, dy);
    setPreview(std::nullopt, QSizeF(0, 0));
    if (m_model)
        resizeTile(*m_model, m_tileId, size.width, size.height, size.shiftX, size.shiftY);
}

void TileViewState::setDragOffset(QSizeF offset)
{
    if (offset == m_dragOffset)
        return;
    m_dragOffset = offset;
    emit dragOffsetChanged();
}

void TileViewState::setPreview(std::optional<QSizeF> size, QSizeF shift)
{
    // Size and shift share one signal, so a change in either must get through.
    if (size == m_previewSize && shift == m_resizeShift)
        return;
    m_previewSize = size;
    m_resizeShift = shift;
    emit displayedSizeChanged();
}

void TileViewState::setRecognitionService(TextRecognitionService *service)
{
    // Set this before recognition starts. The same pointer is later used to disconnect and
    // withdraw, so swapping it during a request would leave the first service connected. Left
    // unset, startRecognition() takes the shared service.
    m_recognition = service;
}

void TileViewState::appeared()
{
    m_appeared = true;
    // May be called again, as setTileId() does: a text already held or a request still open
    // prevents a second one.
    if (!m_recognizedText && m_recognizingTileId.isNull() && m_tile && m_tile->content.asImage())
        startRecognition();
}

void TileViewState::startRecognition()
{
    if (!m_recognition)
        m_recognition = &TextRecognitionService::shared();
    // Set before the request, since applyRecognizedText() drops a result whose id does not match.
    // The caller must make sure that m_tile holds an image, which is dereferenced below without a
    // check.
    m_recognizingTileId = m_tileId;
    // The unique connection keeps a repeated start from delivering one result twice.
    connect(m_recognition, &TextRecognitionService::recognized, this, &TileViewState::applyRecognizedText,
            Qt::UniqueConnection);
    // Read on the worker when its turn comes: a burst of copies queues no image bytes.
    const ImageContent &image = *m_tile->content.asImage();
    const QString directory = m_model ? boardDirectory(*m_model) : QString();
    // The reader captures the directory, id and image description by value, because it may run
    // after this view has gone. A text already known is returned at once and applied here;
    // otherwise it arrives by the signal.
    if (const std::optional<QString> known = m_recognition->request(
            m_tileId, image.byteCount, [directory, id = m_tileId, image] { return imageBytes(directory, id, image); }))
        applyRecognizedText(m_tileId, *known);
}

void TileViewState::stopWaitingForRecognition()
{
    // The null id means that no request is open, which makes this harmless to call at any time.
    if (m_recognizingTileId.isNull())
        return;
    if (m_recognition) {
        disconnect(m_recognition, &TextRecognitionService::recognized, this, &TileViewState::applyRecognizedText);
        m_recognition->withdraw(m_recognizingTileId);
    }
    m_recognizingTileId = QUuid();
}

void TileViewState::applyRecognizedText(const QUuid &tileId, const QString &text)
{
    // Only the result asked for, and only while the view still shows that tile.
    if (tileId != m_recognizingTileId || tileId != m_tileId)
        return;
    // The request is closed before the signal goes out, so a listener sees the wait as over. Even
    // an empty text is stored, which keeps appeared() from asking again.
    m_recognizingTileId = QUuid();
    disconnect(m_recognition, &TextRecognitionService::recognized, this, &TileViewState::applyRecognizedText);
    m_recognizedText = text;
    emit recognizedTextChanged();
}

void TileViewState::addRecognizedText()
{
    if (m_model && m_recognizedText)
        addTextTile(*m_model, *m_recognizedText, m_tile);
}

void TileViewState::chooseColor(int index)
{
    if (m_model)
        setColorSlot(*m_model, m_tileId, index);
    setShowsColors(false);
}

void TileViewState::openSystemColors()
{
    // Set before the popover closes below: setShowsColors(false) would otherwise find no colour
    // choice open and shrink the card if the pointer has left it.
    if (!m_systemColorsOpen) {
        m_systemColorsOpen = true;
        emit systemColorsOpenChanged();
    }
    // The dialog takes the keyboard from the board, which closes a popover; gone, it no longer
    // hides the card whose colour the user is changing.
    setShowsColors(false);
    m_colorPanel->openSystemColors(m_colors.fill);
}

void TileViewState::applyPickedColor()
{
    const std::optional<TileColor> &picked = m_colorPanel->picked();
    if (!m_model || !picked)
        return;
    setCustomColor(*m_model, m_tileId, picked->red, picked->green, picked->blue);
    // Saved at each pick, so the colour does not depend on the dialog being closed.
    saveBoard(*m_model);
}

void TileViewState::colorPanelOpenChanged()
{
    const bool open = m_colorPanel->isOpen();
    // openSystemColors() has usually set the flag already, in which case the panel's own signal
    // announces nothing new.
    if (m_systemColorsOpen != open) {
        m_systemColorsOpen = open;
        emit systemColorsOpenChanged();
    }
    if (open) {
        ++hideRequestGeneration;
        return;
    }
    if (m_model)
        saveBoard(*m_model);
    // The counterpart of the test in setShowsColors(): whichever colour choice closes last shrinks
    // the card, unless the pointer is over it.
    if (!m_hovering && !m_showsColors)
        setMagnified(false, MagnifyAnimation::EaseOut, 0.18);
}

} // namespace tesserine
