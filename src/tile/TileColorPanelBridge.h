// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/Tile.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QColorDialog;

namespace tesserine {

class TileColorPanelBridge;

// The one colour dialog of the process: non-modal, without alpha, reporting every change while
// the user drags. Like a target and action, only the bridge that opened it last receives its
// colours; every bridge that watches it hears it close. Made on first use, owned by the
// application object.
class SharedColorPanel : public QObject {
    Q_OBJECT

public:
    static SharedColorPanel &shared();
    // The dialog's holder if it was made, without making it.
    static SharedColorPanel *existing();
    // Whether the dialog is on screen, without making it.
    static bool isShown();

    QColorDialog *dialog() const { return m_dialog; }
    TileColorPanelBridge *target() const { return m_target; }
    void setTarget(TileColorPanelBridge *target) { m_target = target; }
    // Shows the dialog with initial as its colour, above the board and with the keyboard. The
    // initial colour goes to nobody: it is the tile's colour already.
    void present(const QColor &initial);

signals:
    // The user closed the dialog (its close button or Escape). Hiding it with the application is
    // not closing it.
    void willClose();

private:
    explicit SharedColorPanel(QObject *parent);
    void deliver(const QColor &color);

    QColorDialog *m_dialog = nullptr;
    QPointer<TileColorPanelBridge> m_target;
    bool m_presetting = false;
};

// A tile view's link to the shared colour dialog: opens it for the tile and holds the last colour
// picked there for it. Owned by the tile view; the tile view applies picked and mirrors isOpen.
class TileColorPanelBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the tile view")
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)

public:
    explicit TileColorPanelBridge(QObject *parent = nullptr) : QObject(parent) {}
    ~TileColorPanelBridge() override;

    const std::optional<TileColor> &picked() const { return m_picked; }
    bool isOpen() const { return m_isOpen; }
    void setOpen(bool open);
    bool watching() const { return m_watching; }
    bool ownsPanel() const { return m_ownsPanel; }

    void openSystemColors(const QColor &initial);
    // The dialog's colour changed while this bridge is its target.
    void colorChanged(const QColor &color);
    void panelWillClose();

signals:
    void pickedChanged();
    void isOpenChanged();

private:
    void releasePanel();

    std::optional<TileColor> m_picked;
    bool m_isOpen = false;
    bool m_watching = false;
    bool m_ownsPanel = false;
};

} // namespace tesserine
