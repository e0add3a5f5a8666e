// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace tesserine {

// Whether the archive stack is raised (hovered long enough or being dragged), as the stack's view
// publishes it for the board view. Values combine with "or"; with no view publishing true it is
// false, so a stack that goes away takes its raise with it.
class ArchiveRaisedPreference : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the board view controller")
    Q_PROPERTY(bool value READ value NOTIFY valueChanged)

public:
    using QObject::QObject;

    bool value() const { return !m_raised.isEmpty(); }
    // What the view `source` publishes now; a view that is going away publishes false.
    void publish(const void *source, bool raised);

signals:
    void valueChanged();

private:
    QSet<const void *> m_raised;
};

} // namespace tesserine
