// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/MagnifiedTilePreference.h"

namespace tesserine {

// Reduces what the tile views publish to one magnified id and signals when it changes. combine
// lets the last present value win: A, none, B, none gives B. publish and setViewOrder each update
// their own list and then call recompute, which alone sets m_value.
std::optional<QUuid> MagnifiedTilePreference::combine(const QList<std::optional<QUuid>> &values)
{
    std::optional<QUuid> result;
    for (const auto &value : values) {
        if (value)
            result = value;
    }
    return result;
}

void MagnifiedTilePreference::publish(const QUuid &id, bool magnified)
{
    // Repeated publishing stops here, which keeps m_magnified free of duplicates.
    const bool present = m_magnified.contains(id);
    if (magnified == present)
        return;
    if (magnified)
        m_magnified.append(id);
    else
        m_magnified.removeAll(id);
    recompute();
}

void MagnifiedTilePreference::setViewOrder(QList<QUuid> order)
{
    if (m_order == order)
        return;
    m_order = std::move(order);
    // Views that went away publish nothing any more.
    m_magnified.removeIf([this](const QUuid &id) { return !m_order.contains(id); });
    recompute();
}

void MagnifiedTilePreference::recompute()
{
    QList<std::optional<QUuid>> values;
    values.reserve(m_order.size());
    // The view order decides, not the order of publishing: with views A, B, publishing B and then
    // A still gives B.
    for (const QUuid &id : m_order)
        values.append(m_magnified.contains(id) ? std::optional<QUuid>(id) : std::nullopt);
    const std::optional<QUuid> next = combine(values);
    if (next == m_value)
        return;
    m_value = next;
    emit valueChanged();
}

} // namespace tesserine
