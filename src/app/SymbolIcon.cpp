// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/SymbolIcon.h"

#include "platform/Symbols.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace tesserine {

namespace {

// Draws symbols of the icon font as QIcons and finds the symbol's name again from such an icon.
// symbolIcon looks up the glyph once and gives it to an engine, which draws it as text each time a
// picture is asked for; both pixmap methods go through paint. The symbol's name travels as the
// icon name, which is what symbolNameOf reads.
constexpr const char *engineKey = "tesserine.symbol";

class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString name, QString glyph) : m_name(std::move(name)), m_glyph(std::move(glyph)) {}

    const QString &name() const { return m_name; }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // Read at each paint and not stored, so a palette change shows at the next drawing.
        const QPalette palette = QGuiApplication::palette();
        QColor color = palette.color(QPalette::Active, QPalette::WindowText);
        if (mode == QIcon::Disabled)
            color = palette.color(QPalette::Disabled, QPalette::WindowText);
        else if (mode == QIcon::Active || mode == QIcon::Selected)
            color = palette.color(QPalette::Active, QPalette::HighlightedText);
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        // The shorter side sets the font size, so a 24 by 16 rectangle gives 16; an empty one
        // still gives 1, a valid size.
        painter->setFont(symbolFont(qMax(1, qMin(rect.width(), rect.height()))));
        painter->setPen(color);
        painter->drawText(rect, Qt::AlignCenter, m_glyph);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // At scale 2 a 16 by 16 icon gets 32 by 32 pixels. The pixel ratio lets the painter keep
        // using the 16 by 16 rectangle.
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap has undefined content, so it is cleared before the glyph goes on.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QString key() const override { return QString::fromLatin1(engineKey); }
    QString iconName() override { return m_name; }
    bool isNull() override { return false; }
    QIconEngine *clone() const override { return new SymbolIconEngine(m_name, m_glyph); }

private:
    QString m_name;
    QString m_glyph;
};

} // namespace

QIcon symbolIcon(const QString &symbolName)
{
    if (!hasSymbol(symbolName) || symbolFontFamily().isEmpty())
        return QIcon();
    // The QIcon takes ownership of the engine.
    return QIcon(new SymbolIconEngine(symbolName, symbolGlyph(symbolName)));
}

QString symbolNameOf(const QIcon &icon)
{
    const QString name = icon.name();
    // An icon from elsewhere may carry a name too, so only names the font knows are returned.
    return hasSymbol(name) ? name : QString();
}

} // namespace tesserine
