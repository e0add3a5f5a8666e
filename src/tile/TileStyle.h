// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tesserine {

// Shadow behind the copy check mark: dark under a light ink, light under a dark one, so the mark
// reads on every tile colour.
QColor copyBurstShadowColor(const QColor &ink);

// Symbols and small style rules for the views, as one QML singleton.
class TileStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString symbolFamily READ symbolFamily CONSTANT)

public:
    using QObject::QObject;

    QString symbolFamily() const;
    Q_INVOKABLE QString glyph(const QString &symbolName) const;
    Q_INVOKABLE QColor burstShadowColor(const QColor &ink) const { return copyBurstShadowColor(ink); }
    // qtTrId for the views (QML's own qsTrId works too; this keeps one lookup path).
    Q_INVOKABLE QString text(const QString &key) const;
};

} // namespace tesserine

#include <QQuickImageProvider>

namespace tesserine {

// "image://tesserine-shadow/card": one pre-blurred card shadow (Theme's card shadow) that every
// card stretches as a nine-patch (CardShadow.qml), instead of a blur pass and offscreen textures
// per tile.
class ShadowImageProvider : public QQuickImageProvider {
public:
    static inline const QString providerId = QStringLiteral("tesserine-shadow");

    ShadowImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// A card's rounded rectangle in black at the given opacity, blurred by the card shadow's blur, on
// a transparent image.
QImage blurredCardShadow(double opacity);

} // namespace tesserine
