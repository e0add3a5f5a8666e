// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/UserDefaultsKeys.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <memory>

class QPropertyAnimation;
class QQmlEngine;
class QQuickItem;

namespace tesserine {

class ApplicationShell;
class BoardModel;
class BoardRootView;
class BoardWindow;

// Makes the board window at launch and owns it for the life of the process: shows the board on
// the screen under the pointer, hides it (at once or with a fade), saves and restores its frame
// and keeps the model's board size in step with the window.
class BoardWindowController : public QObject {
    Q_OBJECT

public:
    static inline const QString &frameDefaultsKey = DefaultsKeys::windowFrame.name;
    static constexpr double fadeDuration = 0.32;
    static constexpr double hideAfterCopyDelay = 0.5;

    // The model's environment provides the main queue and the user defaults. Without an engine
    // the window carries the root view only (no board surface), which is how tests drive it.
    BoardWindowController(BoardModel &model, ApplicationShell &shell, QQmlEngine *engine = nullptr,
                          QObject *parent = nullptr);
    ~BoardWindowController() override;

    BoardWindow *window() const { return m_window.get(); }
    BoardRootView *rootView() const { return m_rootView; }
    // The item the board view is loaded into.
    QQuickItem *boardViewSlot() const;

    void showBoard(bool activate);
    void fadeOutBoard();
    void scheduleHideAfterCopy();
    void refitToScreen();
    void saveFrame();
    void handleBackgroundClick(QPointF point);
    void updateBoardSize(double width, double height);

signals:
    // The board's settings button: show the settings window on the given tab (0 is General).
    void settingsRequested(int tab);
    // A right-click on the empty board: show the application's menu at this global position.
    void contextMenuRequested(QPoint globalPosition);

protected:
    // The Escape key ends a running edit while the board is key, and does nothing else.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSurface(QQmlEngine &engine);

    std::unique_ptr<BoardWindow> m_window;
    BoardModel &m_model;
    ApplicationShell &m_shell;
    BoardRootView *m_rootView = nullptr;
    QPointer<QQuickItem> m_surface;
    QPropertyAnimation *m_fadeAnimation = nullptr;
};

} // namespace tesserine
