// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/Tile.h"
#include "board/model/TileEditor.h"
#include "tile/TileTextArea.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QTextCharFormat>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class QTextDocument;
class QTimer;

namespace tesserine {

// A colour of its own rather than black, white or a grey: its sRGB components spread by more
// than 0.2. A colour that has no sRGB form is not chromatic.
bool isChromatic(const QColor &color);

// Prepares a document read from a tile for the card: background colours go, and every run
// whose colour is not chromatic loses its colour, so that it is drawn in the view's ink. The ink
// itself never enters the document, which is why committing has none to strip.
void prepareForDisplay(QTextDocument &document);

// The same treatment for the text from position to position + length only (pasted text).
void prepareRangeForDisplay(QTextDocument &document, int position, int length);

// Characters of a rich text the card shows while it is not edited. Laying out megabytes takes
// seconds; editing loads the whole text.
inline constexpr int richPreviewLength = 10000;

// The editor of one tile view: it loads the tile's text into the view's text area (the whole text
// while editing, the start of a long one otherwise), reloads it only when the content or the ink
// really changed, applies the format commands and hands the edited text back to the board
// model. Long texts are read on a worker thread and put into the view in slices, one per turn of
// the event loop, so that no step holds the board for long; the view stays read-only until the
// whole text is in.
class RichTextController : public QObject, public TileEditor {
    Q_OBJECT
    Q_INTERFACES(tesserine::TileEditor)
    QML_ELEMENT
    QML_UNCREATABLE("Each tile view state owns its editor.")
    Q_PROPERTY(bool isRich READ isRich NOTIFY isRichChanged)
    Q_PROPERTY(tesserine::RichContent::Format format READ format NOTIFY formatChanged)
    // The view takes input only while the tile is edited and its whole text is loaded.
    Q_PROPERTY(bool editable READ editable NOTIFY editableChanged)
    // A long text is still being put into the view.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    enum class FontTrait { Bold, Italic };
    Q_ENUM(FontTrait)
    enum class LineAttribute { Underline, Strikethrough };
    Q_ENUM(LineAttribute)

    // Texts up to this many characters are put into the view in one step.
    static constexpr int wholeLoadLength = 32 * 1024;
    // Documents up to this size are read on the GUI thread.
    static constexpr qsizetype directReadBytes = 256 * 1024;
    // An edited rich text of this many characters or more is written out on a worker once typing
    // pauses, so that committing it spends no codec time on the GUI thread.
    static constexpr int backgroundCommitLength = 256 * 1024;
    static constexpr int backgroundCommitDelayMs = 400;

    explicit RichTextController(QObject *parent = nullptr);
    ~RichTextController() override;

    bool isRich() const { return m_isRich; }
    void setIsRich(bool rich);
    RichFormat format() const { return m_format; }
    void setFormat(RichFormat format);
    QColor ink() const { return m_ink; }
    bool editable() const;
    bool loading() const { return m_loading; }

    // The text area showing this tile; the controller loads it at once from the last inputs.
    Q_INVOKABLE void attachTextView(tesserine::TileTextArea *textView);
    Q_INVOKABLE void detachTextView(tesserine::TileTextArea *textView);
    TileTextArea *textView() const { return m_textView; }
    QTextDocument *document() const;

    // The view's inputs changed: the content, whether the tile is edited and its ink.
    void update(const TileContent &content, bool editing, const QColor &ink);

    // Bold or italic, run by run over the selection, or for the next typed characters.
    Q_INVOKABLE void toggleFontTrait(tesserine::RichTextController::FontTrait trait);
    // Underline or strikethrough, decided once for the whole selection, or for the next typed
    // characters.
    Q_INVOKABLE void toggleLineAttribute(tesserine::RichTextController::LineAttribute attribute);

    std::optional<TileContent> editedContent() const override;
    std::optional<QString> currentPlainText() const override;

    // The format the next typed character takes.
    QTextCharFormat typingFormat() const;
    void setTypingFormat(const QTextCharFormat &format);

signals:
    void isRichChanged();
    void formatChanged();
    void editableChanged();
    void loadingChanged();
    // A long text finished loading into the view.
    void loaded();
    // A long edited text was written out in the background, as it stands now.
    void preparedInBackground();

private:
    struct Load;
    struct Snapshot;
    struct Prepared {
        quint64 edits = 0;
        bool rich = false;
        RichFormat format = RichFormat::Rtf;
        TileContent content;
    };

    void apply(bool freshView);
    bool reloadNeeded(const TileContent &content, const QColor &ink);
    void load(const TileContent &content, bool whole);
    void startCopy(std::shared_ptr<QTextDocument> source, bool whole, quint64 generation);
    // Long texts go in slices, each on a turn of its own.
    void scheduleCopyStep(quint64 generation);
    void copyStep(quint64 generation);
    // whole: the view holds all of the content, not only its start.
    void finishLoad(bool whole);
    void setLoading(bool loading);
    void notifyEditable();
    void focusKeepingSelection();
    void documentChanged(int position, int removed, int added);
    void applyRichBase();
    void schedulePreparing();
    void prepareInBackground();
    // Copies of the text are taken in slices, each on a turn of its own, then written out on a
    // worker.
    void snapshotStep(quint64 edits);
    bool preparedIsCurrent() const;
    QPointer<TileTextArea> m_textView;
    QPointer<QTextDocument> m_document;
    bool m_isRich = false;
    RichFormat m_format = RichFormat::Rtf;
    QColor m_ink;

    // The view's inputs.
    std::optional<TileContent> m_content;
    bool m_editing = false;

    // What the view was loaded with (none while editing: the committed text loads afresh).
    std::optional<TileContent> m_shown;
    QColor m_shownInk;
    // The view holds the whole of the content it was loaded with, not its start.
    bool m_complete = false;

    bool m_loading = false;
    bool m_notifiedEditable = false;
    quint64 m_generation = 0;
    std::unique_ptr<Load> m_load;

    // Changes the controller makes itself are not typing.
    bool m_changing = false;
    // Every change of the document counts, so that a text written out before it is not committed.
    quint64 m_edits = 0;
    std::optional<Prepared> m_prepared;
    std::unique_ptr<Snapshot> m_snapshot;
    QTimer *m_prepareTimer = nullptr;
    QList<QMetaObject::Connection> m_viewConnections;
};

} // namespace tesserine
