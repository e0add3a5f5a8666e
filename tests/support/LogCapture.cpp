// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "support/LogCapture.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace tesserine::test {

namespace {

// Qt's message handler is a plain function with no object to carry, so what a capture records
// lives in these file-level variables, guarded by one mutex. The constructor empties the list and
// installs record(), and the destructor puts the earlier handler back.
QMutex g_mutex;
QList<LogCapture::Message> g_messages;
QtMessageHandler g_previous = nullptr;
bool g_capturing = false;

void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QMutexLocker lock(&g_mutex);
    g_messages.append({type, QString::fromUtf8(context.category ? context.category : "default"), text});
}

} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&g_mutex);
    Q_ASSERT(!g_capturing);
    g_capturing = true;
    g_messages.clear();
    g_previous = qInstallMessageHandler(record);
}

LogCapture::~LogCapture()
{
    // Goes first, so that messages logged from here on reach the earlier handler.
    qInstallMessageHandler(g_previous);
    QMutexLocker lock(&g_mutex);
    g_capturing = false;
    g_messages.clear();
}

QList<LogCapture::Message> LogCapture::messages() const
{
    // The list is copied under the lock, so texts() and anyContains() can walk it while other
    // threads log.
    QMutexLocker lock(&g_mutex);
    return g_messages;
}

QStringList LogCapture::texts(QtMsgType type, const QString &category) const
{
    QStringList found;
    for (const Message &message : messages()) {
        if (message.type == type && message.category == category)
            found.append(message.text);
    }
    return found;
}

bool LogCapture::anyContains(const QString &text) const
{
    const QList<Message> all = messages();
    return std::any_of(all.begin(), all.end(), [&](const Message &message) { return message.text.contains(text); });
}

} // namespace tesserine::test
