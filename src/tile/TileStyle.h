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
