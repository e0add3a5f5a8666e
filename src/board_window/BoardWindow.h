// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace tesserine {

class ApplicationShell;

// The borderless, nearly transparent window of the board. It is never closed: closing it, Ctrl+W
// and a click on the empty board hide the whole application instead. It also swallows the click
// that activates the application, so nothing under the pointer reacts to it.
class BoardWindow : public QQuickWindow {
    Q_OBJECT
    Q_PROPERTY(bool isFadingOut READ isFadingOut NOTIFY isFadingOutChanged)

public:
    explicit BoardWindow(ApplicationShell &shell);

    bool isFadingOut() const { return m_isFadingOut; }
    void setFadingOut(bool fading);
    qint64 fadeGeneration() const { return m_fadeGeneration; }
    // Moves the fade generation on, so that a running fade's completion does nothing.
    qint64 nextFadeGeneration() { return ++m_fadeGeneration; }

    // The item that stands for the empty board; clicks the window routes to backgroundClicked, and
    // right-clicks to contextMenuRequested.
    void setBackgroundClickItem(QQuickItem *item) { m_backgroundClickItem = item; }

    // Ctrl+W (not Ctrl+Shift+W) hides the application. True when the key was handled.
    bool performKeyEquivalent(const QKeyEvent &event);
    void performClose();

signals:
    void isFadingOutChanged();
    // A click on the empty board while another window of the application is key, at a point of
    // the board (top-left origin).
    void backgroundClicked(QPointF point);
    // A right-click on the empty board, at a point of the board (top-left origin).
    void contextMenuRequested(QPointF point);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // True when the event was consumed here.
    bool handleLeftMouseDown(QMouseEvent *event);
    QQuickItem *itemAt(QQuickItem *item, QPointF scenePoint) const;

    ApplicationShell &m_shell;
    bool m_isFadingOut = false;
    qint64 m_fadeGeneration = 0;
    QPointer<QQuickItem> m_backgroundClickItem;
};

} // namespace tesserine
