// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <pwd.h>
#include <unistd.h>

namespace tesserine::test {

namespace {
// Gives a test a private home and small helpers for looking at the files the application leaves
// there. IsolatedHome saves these four variables, redirects them, and puts them back when it goes;
// m_saved pairs with this array by index, so both must keep the same length and order.
const char *const variables[4] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
}

IsolatedHome::IsolatedHome()
{
    for (int i = 0; i < 4; ++i)
        m_saved[i] = qgetenv(variables[i]);
    const QString home = m_dir.path();
    QDir().mkpath(dataHome());
    QDir().mkpath(configHome());
    QDir().mkpath(home + QStringLiteral("/.cache"));
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
}

bool fileContains(const QString &path, const QByteArray &needle)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(needle);
}

std::optional<QJsonObject> readJsonObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

IsolatedHome::~IsolatedHome()
{
    for (int i = 0; i < 4; ++i) {
        // A null value means the variable was not set at all; one set to an empty string comes
        // back empty but not null, and is restored as such.
        if (m_saved[i].isNull())
            qunsetenv(variables[i]);
        else
            qputenv(variables[i], m_saved[i]);
    }
}

bool writesFile(const QString &path, const std::function<void()> &action)
{
    // A file left from before would otherwise count as written. The check follows at once, so an
    // action that saves later must itself wait for it.
    QFile::remove(path);
    action();
    return QFile::exists(path);
}

QJsonArray savedRecords(const IsolatedHome &home, const QString &list)
{
    // A missing document, list or array falls through to an empty array.
    return readJsonObject(home.boardDocument()).value_or(QJsonObject()).value(list).toArray();
}

QString testDataPath(const QString &relative)
{
    return QStringLiteral(TESSERINE_TEST_DATA_DIR "/") + relative;
}

QString accountHomeDirectory()
{
    const passwd *entry = getpwuid(getuid());
    return entry && entry->pw_dir ? QString::fromLocal8Bit(entry->pw_dir) : QDir::homePath();
}

} // namespace tesserine::test
