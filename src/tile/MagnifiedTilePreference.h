// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>
#include <optional>

namespace tesserine {

// The tile id that tile views publish while their copy pulse lasts, collected for the board view.
// Values combine in view order: a present value replaces what came before, an absent one keeps
// it, so the board learns the last magnified tile.
class MagnifiedTilePreference : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Folds published values in view order.
    static std::optional<QUuid> combine(const QList<std::optional<QUuid>> &values);

    // Records what the view of tile id publishes now.
    void publish(const QUuid &id, bool magnified);
    // The views in the order they are laid out (the board's visible tiles).
    void setViewOrder(QList<QUuid> order);
    std::optional<QUuid> value() const { return m_value; }

signals:
    void valueChanged();

private:
    void recompute();

    QList<QUuid> m_order;
    QList<QUuid> m_magnified;
    std::optional<QUuid> m_value;
};

} // namespace tesserine
