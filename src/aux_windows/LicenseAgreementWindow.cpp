// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "aux_windows/LicenseAgreementWindow.h"

#include "aux_windows/AuxWindows.h"
#include "aux_windows/CommandClosableWindow.h"

#include <QTextDocument>

namespace tesserine {

namespace {
// Builds and shows the licence window. The first request creates a controller, which reads the
// agreement into a string, and passes it with this view to makeAuxiliaryWindow; later requests
// present the same window without reading the text again.
const QUrl viewUrl(QStringLiteral("qrc:/Tesserine/AuxWindows/LicenseAgreementView.qml"));
}

LicenseAgreementViewController::LicenseAgreementViewController(const QString &path, QObject *parent)
    : QObject(parent), m_text(richTextForView(*licenseAgreementText(path)))
{}

LicenseAgreementWindow::LicenseAgreementWindow(QQmlEngine &engine, QString path, QObject *parent)
    : QObject(parent), m_engine(engine), m_path(std::move(path))
{}

// Nothing else owns the parentless window; its view and controller go with it.
LicenseAgreementWindow::~LicenseAgreementWindow()
{
    delete m_window.data();
}

void LicenseAgreementWindow::showLicenseAgreementWindow()
{
    // Closing only hides the window, so this is null just before the first success or after the
    // window was destroyed elsewhere.
    if (!m_window) {
        m_window = makeAuxiliaryWindow(m_engine, viewUrl, new LicenseAgreementViewController(m_path),
                                       QSize(contentWidth, contentHeight), qtTrId("help.license"));
        if (!m_window)
            return;
    }
    presentAuxiliaryWindow(*m_window);
}

} // namespace tesserine
