// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "aux_windows/AboutWindow.h"

#include "aux_windows/AuxWindows.h"
#include "aux_windows/CommandClosableWindow.h"
#include "platform/ProductLink.h"
#include "updates/ApplicationInfo.h"

#include <QGuiApplication>
#include <QTextDocument>

namespace tesserine {

namespace {
// Builds and shows the About window. The first request makes a controller from the stored sources
// and hands it to makeAuxiliaryWindow with this view; later requests present the same window
// again. The controller computes icon and credits once, and passes the link actions on to
// openProductLink.
const QUrl viewUrl(QStringLiteral("qrc:/Tesserine/AuxWindows/AboutView.qml"));
}

// Reads the window icon at the moment of the call, so the application must have set it before an
// AboutWindow is constructed with default sources.
AboutSources AboutSources::application()
{
    AboutSources sources;
    sources.icon = QGuiApplication::windowIcon();
    return sources;
}

// The credits document lives only until its conversion to a string is done; dereferencing it is
// valid because aboutCreditsText falls back to a plain document.
AboutViewController::AboutViewController(const AboutSources &sources, QObject *parent)
    : QObject(parent), m_icon(aboutIcon(sources.icon)),
      m_creditsText(richTextForView(*aboutCreditsText(sources.creditsPath)))
{}

QString AboutViewController::displayName() const
{
    return appDisplayName();
}

QString AboutViewController::versionLine() const
{
    return qtTrId("about.version").arg(appShortVersion(), appBuildNumber());
}

void AboutViewController::openWebsite()
{
    openProductLink(ProductLink::Website);
}

void AboutViewController::openPrivacy()
{
    openProductLink(ProductLink::Privacy);
}

void AboutViewController::openSupport()
{
    openProductLink(ProductLink::Support);
}

AboutWindow::AboutWindow(QQmlEngine &engine, AboutSources sources, QObject *parent)
    : QObject(parent), m_engine(engine), m_sources(std::move(sources))
{}

// The window has no parent, so it is deleted here; the QPointer is null if it is already gone, and
// deleting null does nothing.
AboutWindow::~AboutWindow()
{
    delete m_window.data();
}

void AboutWindow::showAboutWindow()
{
    if (!m_window) {
        auto *controller = new AboutViewController(m_sources);
        m_window = makeAuxiliaryWindow(m_engine, viewUrl, controller, QSize(contentWidth, contentHeight),
                                       qtTrId("about.title"));
        // On failure the controller is already deleted and m_window stays null, so the next
        // request tries again.
        if (!m_window)
            return;
    }
    presentAuxiliaryWindow(*m_window);
}

} // namespace tesserine
