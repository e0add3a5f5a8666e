// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/wayland/SelectionTracker.h"

namespace tesserine {

SelectionTracker::Verdict SelectionTracker::selection(OfferId offer, bool ownPending)
{
    m_lastOffer = offer;
    if (ownPending || m_syncPending) {
        m_unresolved = true;
        return {};
    }
    m_unresolved = false;
    return {true, offer};
}

quint64 SelectionTracker::published()
{
    m_current = ++m_nextToken;
    m_syncPending = true;
    m_cancelledEarly = false;
    // What was announced before this source was set is replaced by it.
    m_unresolved = false;
    return m_current;
}

SelectionTracker::Verdict SelectionTracker::cancelled(quint64 token)
{
    // An older source of ours is replaced by a newer one of ours: nothing changed for others.
    if (token != m_current)
        return {};
    if (m_syncPending)
        m_cancelledEarly = true;
    // Otherwise the selection event of whoever replaced it follows, and counts.
    return {};
}

SelectionTracker::Verdict SelectionTracker::synced(quint64 token)
{
    if (token != m_current || !m_syncPending)
        return {};
    m_syncPending = false;
    const bool replaced = m_cancelledEarly && m_unresolved;
    m_cancelledEarly = false;
    m_unresolved = false;
    if (replaced)
        return {true, m_lastOffer};
    return {};
}

} // namespace tesserine
