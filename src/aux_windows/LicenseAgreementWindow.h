// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "aux_windows/AboutContent.h"
#include "aux_windows/CommandClosableWindow.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace tesserine {

// What the licence window shows: the licence agreement, read-only.
class LicenseAgreementViewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the licence window")
    Q_PROPERTY(QString text READ text CONSTANT)

public:
    explicit LicenseAgreementViewController(const QString &path, QObject *parent = nullptr);

    QString text() const { return m_text; }

private:
    QString m_text;
};

// The licence agreement window: made on first use, then shown again as it was, where it was.
class LicenseAgreementWindow : public QObject {
    Q_OBJECT

public:
    static constexpr int contentWidth = 560;
    static constexpr int contentHeight = 640;

    explicit LicenseAgreementWindow(QQmlEngine &engine, QString path = licenseAgreementResource,
                                    QObject *parent = nullptr);
    ~LicenseAgreementWindow() override;

    // None before the first showLicenseAgreementWindow.
    CommandClosableWindow *window() const { return m_window; }

public slots:
    void showLicenseAgreementWindow();

private:
    QQmlEngine &m_engine;
    QString m_path;
    QPointer<CommandClosableWindow> m_window;
};

} // namespace tesserine
