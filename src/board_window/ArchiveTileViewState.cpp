// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board_window/ArchiveTileViewState.h"

#include "board/geometry/BoardPlacement.h"
#include "board/model/BoardOperations.h"
#include "board/storage/BoardStorage.h"
#include "platform/MainScheduler.h"

#include <cmath>

namespace tesserine {

ArchiveTileViewState::ArchiveTileViewState(QObject *parent) : QObject(parent)
{}

ArchiveTileViewState::~ArchiveTileViewState()
{
    // A stack that goes away in the middle of a drag (its last tile left the archive) must not
    // leave the board believing a drag is still on: board size changes would stop moving tiles.
    if (m_dragging)
        finishDrag();
    if (m_preference)
        m_preference->publish(this, false);
}

void ArchiveTileViewState::setModel(BoardModel *model)
{
    if (m_model == model)
        return;
    m_model = model;
    emit modelChanged();
}

void ArchiveTileViewState::setPreference(ArchiveRaisedPreference *preference)
{
    if (m_preference == preference)
        return;
    if (m_preference)
        m_preference->publish(this, false);
    m_preference = preference;
    if (m_preference)
        m_preference->publish(this, m_raised);
    emit preferenceChanged();
}

void ArchiveTileViewState::setRaised(bool raised)
{
    if (m_preference)
        m_preference->publish(this, raised);
    if (m_raised == raised)
        return;
    m_raised = raised;
    emit raisedChanged();
}

void ArchiveTileViewState::setDragging(bool dragging)
{
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    emit draggingChanged();
}

void ArchiveTileViewState::hoverChanged(bool inside)
{
    const qint64 token = ++m_hoverToken;
    emit hoverTokenChanged();
    if (!inside) {
        setRaised(false);
        return;
    }
    MainScheduler *scheduler = m_model ? m_model->environment().scheduler : nullptr;
    if (!scheduler)
        return;
    scheduler->after(raiseDelay, [this, alive = std::weak_ptr<int>(m_alive), token] {
        if (alive.expired() || m_hoverToken != token || !m_model)
            return;
        raiseArchive(*m_model);
        setRaised(true);
    });
}

void ArchiveTileViewState::dragChanged(double dx, double dy)
{
    if (!m_model)
        return;
    if (!m_dragStart) {
        m_dragStart = archiveCenter(*m_model);
        raiseArchive(*m_model);
        setRaised(true);
    }
    if (std::hypot(dx, dy) <= dragThreshold || !m_dragStart)
        return;
    if (!m_dragging) {
        setDragging(true);
        m_model->setIsDragging(true);
    }
    setArchiveCenter(*m_model, *m_dragStart + QPointF(dx, dy));
}

void ArchiveTileViewState::finishDrag()
{
    if (!m_model)
        return;
    m_model->setIsDragging(false);
    // Always a new rank, even for a stack already on top: the drag is the latest thing done.
    m_model->setArchiveZRank(m_model->takeZRank());
    saveBoard(*m_model);
}

void ArchiveTileViewState::dragEnded()
{
    if (m_dragging)
        finishDrag();
    setDragging(false);
    m_dragStart.reset();
}

} // namespace tesserine
