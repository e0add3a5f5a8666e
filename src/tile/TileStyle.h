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

// "image://tesserine-shadow/card": one pre-blurred card shadow that every tile stretches as a
// nine-patch, instead of a blur pass and offscreen textures per tile.
class ShadowImageProvider : public QQuickImageProvider {
public:
    static inline const QString providerId = QStringLiteral("tesserine-shadow");
    // Blur radius and corner radius of the card, and the padding the blur spreads into.
    static constexpr int blurRadius = 18;
    static constexpr int cornerRadius = 28;
    static constexpr int padding = 2 * blurRadius;

    ShadowImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// A rounded rectangle of black at the given opacity, blurred by radius, on a transparent image.
QImage blurredCardShadow(double opacity);

} // namespace tesserine
