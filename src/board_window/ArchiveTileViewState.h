// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/BoardModel.h"
#include "board_window/ArchiveRaisedPreference.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace tesserine {

// The state behind the archive stack's view: the delayed raise on hover and the drag by its
// header. Each appearance of the stack gets a fresh one. The view reports hover changes and the
// header gesture's translation (global coordinates: the stack moves under the pointer); delayed
// steps run on the model's main queue and check the hover token.
class ArchiveTileViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tesserine::BoardModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(
        tesserine::ArchiveRaisedPreference *preference READ preference WRITE setPreference NOTIFY preferenceChanged)
    Q_PROPERTY(qint64 hoverToken READ hoverToken NOTIFY hoverTokenChanged)
    Q_PROPERTY(bool raised READ raised NOTIFY raisedChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)

public:
    // Hovering this long raises the stack; a header gesture moves it once it went further.
    static constexpr double raiseDelay = 0.5;
    static constexpr double dragThreshold = 3;

    explicit ArchiveTileViewState(QObject *parent = nullptr);
    ~ArchiveTileViewState() override;

    BoardModel *model() const { return m_model; }
    void setModel(BoardModel *model);
    ArchiveRaisedPreference *preference() const { return m_preference; }
    void setPreference(ArchiveRaisedPreference *preference);

    qint64 hoverToken() const { return m_hoverToken; }
    bool raised() const { return m_raised; }
    bool dragging() const { return m_dragging; }
    // The archive centre when the current gesture began; none outside a gesture.
    const std::optional<QPointF> &dragStart() const { return m_dragStart; }

    Q_INVOKABLE void hoverChanged(bool inside);
    // Every change of the header gesture, from the press on, with its translation so far.
    Q_INVOKABLE void dragChanged(double dx, double dy);
    // The gesture ended (released or cancelled).
    Q_INVOKABLE void dragEnded();

signals:
    void modelChanged();
    void preferenceChanged();
    void hoverTokenChanged();
    void raisedChanged();
    void draggingChanged();

private:
    void setRaised(bool raised);
    void setDragging(bool dragging);
    // The end of a real drag: the board stops counting it as one, ranks the stack and saves.
    void finishDrag();

    QPointer<BoardModel> m_model;
    QPointer<ArchiveRaisedPreference> m_preference;
    qint64 m_hoverToken = 0;
    bool m_raised = false;
    bool m_dragging = false;
    std::optional<QPointF> m_dragStart;
    // Delayed raises hold this weakly: a stack that went away drops them.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tesserine
