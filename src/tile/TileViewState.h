// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/BoardModel.h"
#include "board/model/Tile.h"
#include "tile/ColorSwatchPicker.h"
#include "tile/TileColorPanelBridge.h"
#include "tile/TileEdge.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace tesserine {

class BoardModel;
class RichTextController;
class TextRecognitionService;

// The token the tile view keeps while the check-mark feedback of a copy is shown. Every copy
// makes a new one, so the view showing it is replaced and its animation starts again.
struct CopyBurst {
    QUuid id = QUuid::createUuid();
    bool operator==(const CopyBurst &other) const { return id == other.id; }
};

// Hover generation counter, shared by reference with the delayed exit so a stale exit can tell.
struct HoverGate {
    qint64 token = 0;
};

// Text under a files tile: up to three names, one a line, then the count when there are more.
QString fileSummary(const QStringList &paths);

// The state machine behind one tile view: hovering with its exit delay, the magnified pulse after
// a copy, the copy feedback token, the close animation, the text editor and the control bar. The
// view binds to the properties and calls the methods; delayed steps run on the model's main queue
// and check generation counters.
class TileViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tesserine::BoardModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString tileId READ tileIdString WRITE setTileIdString NOTIFY tileIdChanged)
    Q_PROPERTY(bool hovering READ hovering NOTIFY hoveringChanged)
    Q_PROPERTY(bool magnified READ magnified NOTIFY magnifiedChanged)
    // How the latest change of magnified animates.
    Q_PROPERTY(MagnifyAnimation magnifyAnimation READ magnifyAnimation NOTIFY magnifiedChanged)
    Q_PROPERTY(double magnifyDuration READ magnifyDuration NOTIFY magnifiedChanged)
    Q_PROPERTY(bool closing READ closing NOTIFY closingChanged)
    // Empty while no copy feedback is shown.
    Q_PROPERTY(QString burstId READ burstId NOTIFY burstChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY isEditingChanged)
    // The colour popover is open; closing it in any way sets this back to false.
    Q_PROPERTY(bool showsColors READ showsColors WRITE setShowsColors NOTIFY showsColorsChanged)
    // The shared colour dialog is open for this tile.
    Q_PROPERTY(bool systemColorsOpen READ systemColorsOpen NOTIFY systemColorsOpenChanged)
    Q_PROPERTY(tesserine::TileColorPanelBridge *colorPanel READ colorPanel CONSTANT)
    // The swatch of the colour popover marked as the tile's colour, -1 for none; and whether the
    // rainbow swatch is, for a custom colour.
    Q_PROPERTY(int selectedSwatch READ selectedSwatch NOTIFY swatchSelectionChanged)
    Q_PROPERTY(bool customColorSelected READ customColorSelected NOTIFY swatchSelectionChanged)
    // The live size while a resize runs, else the tile's frame size.
    Q_PROPERTY(QSizeF displayedSize READ displayedSize NOTIFY displayedSizeChanged)
    // The tile's stored size as the board lays it out, whatever a running resize shows.
    Q_PROPERTY(QSizeF frameSize READ frameSize NOTIFY tileChanged)
    // Live translations of the card while a drag or a resize runs (y downward).
    Q_PROPERTY(QSizeF dragOffset READ dragOffset NOTIFY dragOffsetChanged)
    Q_PROPERTY(QSizeF resizeShift READ resizeShift NOTIFY displayedSizeChanged)
    // The content shown; none until the tile is found in the model.
    Q_PROPERTY(bool hasTile READ hasTile NOTIFY tileChanged)
    Q_PROPERTY(tesserine::TileContent::Kind kind READ kind NOTIFY tileChanged)
    // Of rich content only.
    Q_PROPERTY(tesserine::RichContent::Format richFormat READ richFormat NOTIFY tileChanged)
    Q_PROPERTY(QString plainText READ plainText NOTIFY tileChanged)
    Q_PROPERTY(bool pinned READ pinned NOTIFY tileChanged)
    Q_PROPERTY(QString fileSummary READ fileSummaryText NOTIFY tileChanged)
    Q_PROPERTY(QString imageSource READ imageSource NOTIFY tileChanged)
    Q_PROPERTY(QColor fillColor READ fillColor NOTIFY tileChanged)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY tileChanged)
    Q_PROPERTY(QColor inkColor READ inkColor NOTIFY tileChanged)
    Q_PROPERTY(QColor gradientTop READ gradientTop NOTIFY tileChanged)
    Q_PROPERTY(QColor gradientBottom READ gradientBottom NOTIFY tileChanged)
    // Text found in an image tile; empty until recognition finished, and when it found none.
    Q_PROPERTY(QString recognizedText READ recognizedTextOrEmpty NOTIFY recognizedTextChanged)
    // The tile's text editor.
    Q_PROPERTY(tesserine::RichTextController *editor READ editor CONSTANT)
    // The control bar shows (hovering, editing or the colour popover open); the pin of a pinned
    // tile shows always.
    Q_PROPERTY(bool barShown READ barShown NOTIFY barShownChanged)
    // Which of the bar's optional buttons are there.
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY barButtonsChanged)
    Q_PROPERTY(bool canMakeRich READ canMakeRich NOTIFY barButtonsChanged)
    Q_PROPERTY(bool canRemoveFormatting READ canRemoveFormatting NOTIFY barButtonsChanged)
    Q_PROPERTY(bool canAddRecognizedText READ canAddRecognizedText NOTIFY barButtonsChanged)
    // The card's scale while magnified, and how long the close runs before the tile goes.
    Q_PROPERTY(double magnifiedScale MEMBER magnifiedScale CONSTANT)
    Q_PROPERTY(double closeDuration MEMBER closeDuration CONSTANT)

public:
    // Instant jumps to the new scale.
    enum class MagnifyAnimation { Instant, Spring, EaseOut };
    Q_ENUM(MagnifyAnimation)
    // The buttons of the control bar, left to right.
    enum class BarButton { Done, Edit, MakeRich, RemoveFormatting, AddRecognizedText, Colors, Pin, Close };
    Q_ENUM(BarButton)

    static constexpr double hoverExitDelay = 0.18;
    static constexpr double pulseDuration = 0.5;
    static constexpr double burstLifetime = 1.55;
    static constexpr double closeDuration = 0.34;
    static constexpr double magnifiedScale = 1.04;

    explicit TileViewState(QObject *parent = nullptr);
    ~TileViewState() override;

    BoardModel *model() const { return m_model; }
    void setModel(BoardModel *model);
    QUuid tileId() const { return m_tileId; }
    QString tileIdString() const;
    void setTileId(const QUuid &id);
    void setTileIdString(const QString &id);

    bool hovering() const { return m_hovering; }
    bool magnified() const { return m_magnified; }
    MagnifyAnimation magnifyAnimation() const { return m_magnifyAnimation; }
    double magnifyDuration() const { return m_magnifyDuration; }
    bool closing() const { return m_closing; }
    const std::optional<CopyBurst> &burst() const { return m_burst; }
    QString burstId() const;
    bool isEditing() const;
    bool showsColors() const { return m_showsColors; }
    void setShowsColors(bool shows);
    bool systemColorsOpen() const { return m_systemColorsOpen; }
    TileColorPanelBridge *colorPanel() const { return m_colorPanel; }
    int selectedSwatch() const { return m_swatchSelection.selected; }
    bool customColorSelected() const { return m_swatchSelection.customSelected; }

    // The tile as the model holds it now; none once it left the board.
    std::optional<Tile> tile() const;
    QSizeF displayedSize() const;
    QSizeF frameSize() const;
    QSizeF dragOffset() const { return m_dragOffset; }
    QSizeF resizeShift() const { return m_resizeShift; }
    // The size the running resize shows; none otherwise.
    const std::optional<QSizeF> &previewSize() const { return m_previewSize; }
    // The displayed size when the running resize began.
    QSizeF resizeStart() const { return m_resizeStart; }
    bool hasTile() const { return m_tile.has_value(); }
    TileContent::Kind kind() const;
    RichFormat richFormat() const;
    QString plainText() const;
    bool pinned() const { return m_tile && m_tile->pinned; }
    QString fileSummaryText() const;
    QString imageSource() const;
    QColor fillColor() const { return m_colors.fill; }
    QColor borderColor() const { return m_colors.border; }
    QColor inkColor() const { return m_colors.ink; }
    QColor gradientTop() const;
    QColor gradientBottom() const;
    // None until recognition of an image tile finished.
    const std::optional<QString> &recognizedText() const { return m_recognizedText; }
    QString recognizedTextOrEmpty() const { return m_recognizedText.value_or(QString()); }
    // Where recognition runs; the shared service unless set before the view appears.
    void setRecognitionService(TextRecognitionService *service);

    RichTextController *editor() const { return m_editor; }
    bool barShown() const;
    bool canEdit() const;
    bool canMakeRich() const;
    bool canRemoveFormatting() const;
    bool canAddRecognizedText() const;

    // The pointer entered or left the card; the control bar's own enter and exit. Both count as
    // one area: moving from the card to its bar never hides the bar.
    Q_INVOKABLE void hoverChanged(bool inside);
    Q_INVOKABLE void barHoverChanged(bool inside);
    // A press of a bar button: closes the application filter box, then runs the button's action.
    Q_INVOKABLE void pressBarButton(tesserine::TileViewState::BarButton button);
    // The bar's actions.
    void startEditing();
    void finishEditing();
    void makeRichText();
    void removeTextFormatting();
    Q_INVOKABLE void copyOnClick();
    Q_INVOKABLE void closeTile();
    // A press on the card brings the tile to the front.
    Q_INVOKABLE void press();
    // What the card's pointer overlay reports. A press raises the tile and a click copies it; the
    // overlay swallows the click that activates the application or closes a colour popover, and
    // these ignore it too. An Alt-click shows only the tile's application's tiles. A drag and a
    // resize show live on the card and reach the board when they end.
    Q_INVOKABLE void pointerPressed();
    Q_INVOKABLE void pointerClicked();
    Q_INVOKABLE void pointerOptionClicked();
    Q_INVOKABLE void pointerDragBegan();
    Q_INVOKABLE void pointerDragChanged(double dx, double dy);
    Q_INVOKABLE void pointerDragEnded(double dx, double dy);
    Q_INVOKABLE void pointerResizeBegan();
    Q_INVOKABLE void pointerResizeChanged(tesserine::TileEdge edge, double dx, double dy);
    Q_INVOKABLE void pointerResizeEnded(tesserine::TileEdge edge, double dx, double dy);
    // The view came on screen: an image tile without recognised text starts recognising it.
    Q_INVOKABLE void appeared();
    // Adds the recognised text to the board as a plain tile from this tile's application.
    Q_INVOKABLE void addRecognizedText();
    // The popover's palette swatch at index was picked: the tile takes that slot, the popover
    // closes.
    Q_INVOKABLE void chooseColor(int index);
    // The popover's rainbow swatch: the popover closes and the shared colour dialog opens on the
    // tile's colour.
    Q_INVOKABLE void openSystemColors();

signals:
    void modelChanged();
    void tileIdChanged();
    void hoveringChanged();
    void magnifiedChanged();
    void closingChanged();
    void burstChanged();
    void isEditingChanged();
    void showsColorsChanged();
    void systemColorsOpenChanged();
    void swatchSelectionChanged();
    void tileChanged();
    void displayedSizeChanged();
    void dragOffsetChanged();
    void recognizedTextChanged();
    void barShownChanged();
    void barButtonsChanged();
    // A copy asks the board to hide after the delay the board window applies.
    void hideAfterCopyRequested();

private:
    void reloadTile();
    void updateEditor();
    void editorFollowsKind();
    void pointerOverChanged();
    void notifyBar();
    void setHovering(bool hovering);
    void setMagnified(bool magnified, MagnifyAnimation animation, double duration);
    void setBurst(std::optional<CopyBurst> burst);
    void setDragOffset(QSizeF offset);
    void setPreview(std::optional<QSizeF> size, QSizeF shift);
    // A drag or resize runs: hover changes apply at once.
    bool interactionLive() const { return m_previewSize || !m_dragOffset.isNull(); }
    // The pointer lifts the tile out of the board's layout for a drag or resize.
    void beginPointerGesture();
    ResizedTile resized(TileEdge edge, double dx, double dy) const;
    void startRecognition();
    void applyRecognizedText(const QUuid &tileId, const QString &text);
    // Tells the service this view no longer waits for the text it asked for.
    void stopWaitingForRecognition();
    void applyPickedColor();
    void colorPanelOpenChanged();

    QPointer<BoardModel> m_model;
    QUuid m_tileId;
    std::optional<Tile> m_tile;
    TileColors m_colors;
    RichTextController *m_editor = nullptr;
    bool m_hovering = false;
    bool m_cardHovered = false;
    bool m_barHovered = false;
    bool m_pointerInside = false;
    bool m_barShown = false;
    std::optional<std::pair<TileContent::Kind, RichFormat>> m_editorKind;
    bool m_magnified = false;
    MagnifyAnimation m_magnifyAnimation = MagnifyAnimation::Instant;
    double m_magnifyDuration = 0;
    bool m_closing = false;
    bool m_showsColors = false;
    bool m_systemColorsOpen = false;
    TileColorPanelBridge *m_colorPanel = nullptr;
    SwatchSelection m_swatchSelection;
    bool m_wasEditing = false;
    bool m_pressIgnored = false;
    QSizeF m_dragOffset{0, 0};
    QSizeF m_resizeStart{0, 0};
    std::optional<QSizeF> m_previewSize;
    QSizeF m_resizeShift{0, 0};
    std::optional<CopyBurst> m_burst;
    std::optional<QString> m_recognizedText;
    QPointer<TextRecognitionService> m_recognition;
    // The tile whose text is on its way; a result for any other is not this view's.
    QUuid m_recognizingTileId;
    bool m_appeared = false;
    // The tile left the board while its text was awaited.
    bool m_recognitionWithdrawn = false;
    std::shared_ptr<HoverGate> m_hoverGate = std::make_shared<HoverGate>();
    qint64 m_copyPulse = 0;
    // Delayed steps hold this weakly: a view that went away drops them.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    QMetaObject::Connection m_tilesConnection;
    QMetaObject::Connection m_slotsConnection;
    QMetaObject::Connection m_editingConnection;
};

} // namespace tesserine
