// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QTextCursor>
#include <QtQml/qqmlregistration.h>

class QMimeData;
class QTextDocument;

namespace tesserine {

// The text view of a tile: a QTextDocument drawn straight into the visible part of the card,
// scrolled by contentY, with the editing a desktop text field has (typing, input methods, the
// cursor keys, mouse selection, the clipboard, undo). Only what is visible is drawn, so a
// keystroke costs the same in a 5 MB text as in a short one, where Qt Quick's TextEdit keeps
// scene nodes for the whole text and walks them on every frame.
class TileTextArea : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly NOTIFY readOnlyChanged)
    // Rich text keeps the formatting of what is pasted; plain text takes only its characters.
    Q_PROPERTY(bool richText READ richText WRITE setRichText NOTIFY richTextChanged)
    // Text without a colour of its own, and the cursor.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor selectionColor READ selectionColor WRITE setSelectionColor NOTIFY selectionColorChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    // Space between the card's edges and the text.
    Q_PROPERTY(qreal textMargin READ textMargin WRITE setTextMargin NOTIFY textMarginChanged)
    // The card's rounded outline in this item's coordinates: nothing is drawn outside it.
    Q_PROPERTY(QRectF clipRect READ clipRect WRITE setClipRect NOTIFY clipChanged)
    Q_PROPERTY(qreal clipRadius READ clipRadius WRITE setClipRadius NOTIFY clipChanged)
    Q_PROPERTY(qreal contentY READ contentY WRITE setContentY NOTIFY contentYChanged)
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY contentHeightChanged)
    Q_PROPERTY(int cursorPosition READ cursorPosition WRITE setCursorPosition NOTIFY cursorPositionChanged)
    Q_PROPERTY(int selectionStart READ selectionStart NOTIFY selectionChanged)
    Q_PROPERTY(int selectionEnd READ selectionEnd NOTIFY selectionChanged)
    Q_PROPERTY(QRectF cursorRectangle READ cursorRectangle NOTIFY cursorPositionChanged)

public:
    // A text of this many characters or more is freed on a worker when the area goes.
    static constexpr int backgroundDisposalLength = 256 * 1024;

    explicit TileTextArea(QQuickItem *parent = nullptr);
    ~TileTextArea() override;

    QTextDocument *document() const { return m_document; }
    QTextCursor textCursor() const { return m_cursor; }
    void setTextCursor(const QTextCursor &cursor);

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    bool richText() const { return m_richText; }
    void setRichText(bool rich);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor selectionColor() const { return m_selectionColor; }
    void setSelectionColor(const QColor &color);
    QFont font() const;
    void setFont(const QFont &font);
    qreal textMargin() const;
    void setTextMargin(qreal margin);
    QRectF clipRect() const { return m_clipRect; }
    void setClipRect(const QRectF &rect);
    qreal clipRadius() const { return m_clipRadius; }
    void setClipRadius(qreal radius);
    qreal contentY() const { return m_contentY; }
    void setContentY(qreal y);
    qreal contentHeight() const { return m_contentHeight; }
    int cursorPosition() const { return m_cursor.position(); }
    void setCursorPosition(int position);
    int selectionStart() const { return m_cursor.selectionStart(); }
    int selectionEnd() const { return m_cursor.selectionEnd(); }
    QRectF cursorRectangle() const;

    // Selects from start to end; the cursor ends at end.
    Q_INVOKABLE void select(int start, int end);
    // Where the character position is drawn, in this item.
    Q_INVOKABLE QRectF positionToRectangle(int position) const;
    // The character position nearest to a point in this item.
    Q_INVOKABLE int positionAt(qreal x, qreal y) const;
    Q_INVOKABLE void copy();
    Q_INVOKABLE void cut();
    Q_INVOKABLE void paste();

    void paint(QPainter *painter) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void readOnlyChanged();
    void richTextChanged();
    void colorChanged();
    void selectionColorChanged();
    void fontChanged();
    void textMarginChanged();
    void clipChanged();
    void contentYChanged();
    void contentHeightChanged();
    void cursorPositionChanged();
    void selectionChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    bool handleEditingKey(QKeyEvent *event);
    bool handleMovementKey(QKeyEvent *event);
    void moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode);
    void movePage(int direction, QTextCursor::MoveMode mode);
    void cursorChanged(const QTextCursor &before);
    void ensureCursorVisible();
    void restartBlinking();
    void updateInteraction();
    void insertFromMimeData(const QMimeData *source);
    QMimeData *mimeDataOfSelection() const;
    QPointF documentPoint(const QPointF &itemPoint) const;
    void documentSizeChanged(const QSizeF &size);

    QTextDocument *m_document = nullptr;
    QTextCursor m_cursor;
    bool m_readOnly = true;
    bool m_richText = false;
    QColor m_color = Qt::black;
    QColor m_selectionColor = QColor(0, 0, 0, 77);
    QRectF m_clipRect;
    qreal m_clipRadius = 0;
    qreal m_contentY = 0;
    qreal m_contentHeight = 0;
    bool m_cursorShown = false;
    QBasicTimer m_blink;
    // Mouse selection: dragging, and by which unit (after a double click: words).
    bool m_selecting = false;
    bool m_selectingWords = false;
    QTextCursor m_wordAnchor;
    QBasicTimer m_tripleClick;
    QPointF m_doubleClickPoint;
    QString m_preedit;
};

} // namespace tesserine
