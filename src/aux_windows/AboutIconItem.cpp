// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "aux_windows/AboutIconItem.h"

#include <QPainter>
#include <QQuickWindow>

namespace tesserine {

// Paints an image centred in a Qt Quick item, as large as fits without distortion. Setting the
// image drops the scaled copy and requests a repaint; painting then builds a copy in device pixels
// and keeps it until the image or the target size changes.
AboutIconItem::AboutIconItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void AboutIconItem::setImage(const QImage &image)
{
    if (image == m_image)
        return;
    m_image = image;
    // Painting compares only sizes, so without this a new image with the same target size would be
    // drawn as the old one.
    m_scaled = QImage();
    update();
    emit imageChanged();
}

void AboutIconItem::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Works in device pixels: a 1024x512 image in a 64x64 item at ratio 2 gives a target of
    // 128x64, drawn as 64x32 item units at (0, 16).
    const QSize target = m_image.size().scaled(QSizeF(width(), height()).toSize() * ratio, Qt::KeepAspectRatio);
    if (m_scaled.size() != target)
        m_scaled = m_image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QSizeF drawn = QSizeF(m_scaled.size()) / ratio;
    const QRectF rect(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(rect, m_scaled);
}

} // namespace tesserine
