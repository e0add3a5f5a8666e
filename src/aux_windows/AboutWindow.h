// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "aux_windows/AboutContent.h"
#include "aux_windows/CommandClosableWindow.h"

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace tesserine {

// Where the About window takes its icon and credits from; the application's own by default.
struct AboutSources {
    QIcon icon;
    QString creditsPath = aboutTextResource;

    static AboutSources application();
};

// What the About window shows and does: the icon, name, version and build, the credits, the
// copyright line and the three links to the maker's site.
class AboutViewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the About window")
    Q_PROPERTY(QImage icon READ icon CONSTANT)
    Q_PROPERTY(bool hasIcon READ hasIcon CONSTANT)
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QString creditsText READ creditsText CONSTANT)
    Q_PROPERTY(QString copyright READ copyright CONSTANT)

public:
    explicit AboutViewController(const AboutSources &sources, QObject *parent = nullptr);

    QImage icon() const { return m_icon; }
    bool hasIcon() const { return !m_icon.isNull(); }
    QString displayName() const;
    QString versionLine() const;
    QString creditsText() const { return m_creditsText; }
    QString copyright() const { return appCopyright(); }

    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void openPrivacy();
    Q_INVOKABLE void openSupport();

private:
    QImage m_icon;
    QString m_creditsText;
};

// The About window: made on first use, then shown again as it was, where it was.
class AboutWindow : public QObject {
    Q_OBJECT

public:
    static constexpr int contentWidth = 500;
    static constexpr int contentHeight = 600;

    explicit AboutWindow(QQmlEngine &engine, AboutSources sources = AboutSources::application(),
                         QObject *parent = nullptr);
    ~AboutWindow() override;

    // None before the first showAboutWindow.
    CommandClosableWindow *window() const { return m_window; }

public slots:
    void showAboutWindow();

private:
    QQmlEngine &m_engine;
    AboutSources m_sources;
    QPointer<CommandClosableWindow> m_window;
};

} // namespace tesserine
