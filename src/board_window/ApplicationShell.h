// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWindow>

namespace tesserine {

// The application as a whole, as the board window sees it: hidden or shown, active or not, its
// windows. Linux has no application-wide hide, so hiding takes every top-level window off the
// screen and unhiding brings back the ones that were shown. Virtual so that tests can stand in.
class ApplicationShell : public QObject {
    Q_OBJECT

public:
    explicit ApplicationShell(QObject *parent = nullptr) : QObject(parent) {}

    virtual bool isHidden() const { return m_hidden; }
    // Emits willHide first, so a running edit is committed before its window goes.
    virtual void hideApplication();
    virtual void unhideApplication();

    virtual bool isActive() const;
    // Brings window forward and gives it the keyboard.
    virtual void activate(QWindow *window);
    virtual bool hasModalWindow() const;
    virtual QPoint cursorPosition() const;
    virtual QList<QWindow *> visibleWindows() const;

    // The settings window belongs to a later window of the application; until it exists there is
    // none.
    virtual QWindow *findSettingsWindow() const { return nullptr; }
    // The tiles' shared colour dialog is on screen: the board stays while the user picks colours.
    virtual bool isColorPanelVisible() const;
    // Keeps the settings window above the board and gives it the keyboard.
    virtual void bringSettingsForward(QWindow *settings, QWindow *board);

    // Window-manager hints the board window needs once it has a native window (all desktops).
    virtual void configureBoardWindow(QWindow *) {}

signals:
    void willHide();

private:
    bool m_hidden = false;
    QList<QPointer<QWindow>> m_hiddenWindows;
};

} // namespace tesserine
