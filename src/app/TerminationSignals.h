// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QObject>

class QSocketNotifier;

namespace tesserine {

// SIGTERM and SIGINT as a signal on the main thread, so that they end the application the way
// Quit does (edits committed, the board's pending save written) instead of at once. One at a
// time per process; the default actions come back with it.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // True once one of them came.
    bool received() const { return m_received; }

signals:
    void terminationRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
    bool m_received = false;
};

} // namespace tesserine
