// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QtGlobal>

namespace tesserine {

// Tells another program's new selection from this process's own on a data-control device, where
// both arrive as the same selection event. After setting a source the device asks for a sync:
// every selection event before the sync's answer is this process's own or was already replaced
// by it, unless the source was cancelled meanwhile, in which case the last one is another
// program's. Pure bookkeeping, so the rules can be tested without a compositor.
class SelectionTracker {
public:
    // An offer as the device knows it; 0 is no selection.
    using OfferId = quint64;

    // What a selection event or an answer means: another program's selection became current (a
    // new change to count and fetch), or nothing new.
    struct Verdict {
        bool foreign = false;
        OfferId offer = 0;
        bool operator==(const Verdict &) const = default;
    };

    // ownPending: this process has written content that is not set as a selection yet, which
    // replaces whatever is announced now.
    Verdict selection(OfferId offer, bool ownPending);
    // A source with this process's content was set, followed by a sync; returns the source's token.
    quint64 published();
    Verdict cancelled(quint64 token);
    Verdict synced(quint64 token);

private:
    quint64 m_nextToken = 0;
    quint64 m_current = 0;
    bool m_syncPending = false;
    bool m_cancelledEarly = false;
    bool m_unresolved = false;
    OfferId m_lastOffer = 0;
};

} // namespace tesserine
