// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "updates/window/VersionCheckWindows.h"

#include "aux_windows/CommandClosableWindow.h"
#include "updates/UpdatesLogging.h"
#include "updates/VersionCheckAlerts.h"
#include "updates/window/VersionCheckUpdateView.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QtQml/qqmlextensionplugin.h>

// The view's root comes from the auxiliary windows' module.
Q_IMPORT_QML_PLUGIN(Tesserine_AuxWindowsPlugin)

namespace tesserine {

namespace {
const QUrl viewUrl(QStringLiteral("qrc:/Tesserine/UpdateWindow/UpdateOfferView.qml"));
}

VersionCheckWindows::VersionCheckWindows(QQmlEngine &engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    // The view imports the auxiliary windows' module by name; the modules lie at the resources' root.
    engine.addImportPath(QStringLiteral("qrc:/"));
}

VersionCheckWindows::~VersionCheckWindows()
{
    delete m_updateWindow.data();
}

void VersionCheckWindows::dropUpdateWindow()
{
    if (!m_updateWindow)
        return;
    m_updateWindow->close();
    m_updateWindow->deleteLater();
    m_updateWindow = nullptr;
}

void VersionCheckWindows::showUpdateWindow(const VersionFeed &feed)
{
    dropUpdateWindow();

    auto *window = new CommandClosableWindow;
    window->setTitle(QString());
    auto *view = new VersionCheckUpdateView(feed, window);
    QQmlComponent component(&m_engine, viewUrl);
    // Qt 6.4 crashes when a component that failed to load is made with initial properties.
    auto *content = component.isReady() ? qobject_cast<QQuickItem *>(component.createWithInitialProperties(
                                              {{QStringLiteral("view"), QVariant::fromValue(view)}}))
                                        : nullptr;
    if (!content) {
        qCWarning(lcUpdates) << "update window:" << component.errorString();
        delete window;
        return;
    }
    content->setParent(window);
    content->setParentItem(window->contentItem());
    // Goes with its view, after the view's bindings.
    view->setParent(content);
    content->setWidth(windowWidth);

    // The content decides the height (long notes make the window taller), never below the minimum.
    // Layouts size themselves when polished, before the first frame; the window's size is wanted
    // before it is shown. Inner layouts first, as the outer ones ask them.
    const QList<QQuickItem *> items = content->findChildren<QQuickItem *>();
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        (*it)->ensurePolished();
    content->ensurePolished();
    const auto fit = [window, content] {
        const int height = std::max(minimumContentHeight, int(std::ceil(content->implicitHeight())));
        content->setHeight(height);
        window->setMinimumSize(QSize(windowWidth, height));
        window->setMaximumSize(QSize(windowWidth, height));
        window->resize(windowWidth, height);
    };
    fit();
    connect(content, &QQuickItem::implicitHeightChanged, window, fit);

    connect(view, &VersionCheckUpdateView::closeRequested, this, [this, window] {
        window->close();
        if (m_updateWindow == window)
            dropUpdateWindow();
    });

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        window->setPosition(available.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    window->show();
    window->raise();
    window->requestActivate();
    m_updateWindow = window;
}

void VersionCheckWindows::showUpToDateAlert(const std::optional<VersionCheckOffer> &offer)
{
    tesserine::showUpToDateAlert(offer);
}

void VersionCheckWindows::showUnavailableAlert()
{
    tesserine::showUnavailableAlert();
}

} // namespace tesserine
