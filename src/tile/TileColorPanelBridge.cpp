// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/TileColorPanelBridge.h"

#include "platform/ProcessState.h"

#include <QApplication>
#include <QColorDialog>
#include <QWindow>

namespace tesserine {

namespace {

QPointer<SharedColorPanel> &sharedInstance()
{
    static QPointer<SharedColorPanel> instance;
    return instance;
}

} // namespace

SharedColorPanel::SharedColorPanel(QObject *parent) : QObject(parent), m_dialog(new QColorDialog)
{
    m_dialog->setObjectName(QStringLiteral("tileColorPanel"));
    m_dialog->setWindowTitle(qtTrId("tile.color.panelTitle"));
    // Qt's own dialog: a desktop's native one may report only the colour it closes with. Without
    // buttons, as a live panel: every colour applies at once, so there is nothing to confirm or
    // cancel.
    m_dialog->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons);
    m_dialog->setModal(false);
    connect(m_dialog, &QColorDialog::currentColorChanged, this, &SharedColorPanel::deliver);
    connect(m_dialog, &QDialog::finished, this, &SharedColorPanel::willClose);
    // Widgets go before the application object that they need.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        delete m_dialog;
        m_dialog = nullptr;
    });
}

SharedColorPanel &SharedColorPanel::shared()
{
    QPointer<SharedColorPanel> &instance = sharedInstance();
    if (!instance)
        instance = new SharedColorPanel(qApp);
    return *instance;
}

SharedColorPanel *SharedColorPanel::existing()
{
    return sharedInstance();
}

bool SharedColorPanel::isShown()
{
    const SharedColorPanel *instance = existing();
    return instance && instance->m_dialog && instance->m_dialog->isVisible();
}

void SharedColorPanel::present(const QColor &initial)
{
    if (!m_dialog)
        return;
    m_presetting = true;
    m_dialog->setCurrentColor(initial.toRgb());
    m_presetting = false;
    if (!m_dialog->isVisible()) {
        // A dialog that belongs to the board stays above it, also when the board takes the
        // keyboard back, yet not above other applications.
        QWindow *over = QGuiApplication::focusWindow();
        m_dialog->winId();
        if (QWindow *own = m_dialog->windowHandle(); own && over && over != own)
            own->setTransientParent(over);
        m_dialog->show();
    }
    m_dialog->raise();
    m_dialog->activateWindow();
}

void SharedColorPanel::deliver(const QColor &color)
{
    if (m_presetting || !m_target)
        return;
    m_target->colorChanged(color);
}

TileColorPanelBridge::~TileColorPanelBridge()
{
    releasePanel();
}

void TileColorPanelBridge::setOpen(bool open)
{
    if (m_isOpen == open)
        return;
    m_isOpen = open;
    emit isOpenChanged();
}

void TileColorPanelBridge::openSystemColors(const QColor &initial)
{
    ++hideRequestGeneration;
    SharedColorPanel &panel = SharedColorPanel::shared();
    panel.setTarget(this);
    m_ownsPanel = true;
    if (!m_watching) {
        connect(&panel, &SharedColorPanel::willClose, this, &TileColorPanelBridge::panelWillClose);
        m_watching = true;
    }
    setOpen(true);
    panel.present(initial);
}

void TileColorPanelBridge::colorChanged(const QColor &color)
{
    // The 16-bit components give 8-bit colours exactly (n / 255), which float ones would not.
    const QRgba64 rgb = color.toRgb().rgba64();
    constexpr double full = 65535.0;
    const TileColor picked{rgb.red() / full, rgb.green() / full, rgb.blue() / full};
    if (m_picked == picked)
        return;
    m_picked = picked;
    emit pickedChanged();
}

void TileColorPanelBridge::panelWillClose()
{
    releasePanel();
    setOpen(false);
}

void TileColorPanelBridge::releasePanel()
{
    if (!m_ownsPanel)
        return;
    m_ownsPanel = false;
    // Only its own: the dialog may have gone on to another tile since.
    if (SharedColorPanel *panel = SharedColorPanel::existing(); panel && panel->target() == this)
        panel->setTarget(nullptr);
}

} // namespace tesserine
