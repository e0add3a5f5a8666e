// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace tesserine::test {

// Records every message logged while it lives (from any thread) instead of printing it, so a test
// can check what reaches developers and what never may.
class LogCapture {
public:
    struct Message {
        QtMsgType type;
        QString category;
        QString text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QList<Message> messages() const;
    // The texts logged with that type under that category.
    QStringList texts(QtMsgType type, const QString &category) const;
    // Whether any message, of any category, contains text.
    bool anyContains(const QString &text) const;
};

} // namespace tesserine::test
