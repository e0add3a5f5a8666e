// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace tesserine::test {

// Points HOME and the XDG folders at a fresh temporary directory for the life of the object, so
// a test never reads or writes the user's real settings and board.
class IsolatedHome {
public:
    IsolatedHome();
    ~IsolatedHome();
    IsolatedHome(const IsolatedHome &) = delete;
    IsolatedHome &operator=(const IsolatedHome &) = delete;

    QString path() const { return m_dir.path(); }
    QString dataHome() const { return m_dir.path() + QStringLiteral("/.local/share"); }
    QString configHome() const { return m_dir.path() + QStringLiteral("/.config"); }
    QString boardDocument() const { return dataHome() + QStringLiteral("/Tesserine/board.json"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[4];
};

// Whether the file at path can be read and holds needle (for waiting until a copy is saved).
bool fileContains(const QString &path, const QByteArray &needle);
// The JSON object the file at path holds; none when it cannot be read or is not a JSON object.
std::optional<QJsonObject> readJsonObject(const QString &path);
// Whether running action writes the file at path (removed first).
bool writesFile(const QString &path, const std::function<void()> &action);

// The records of one list ("tiles" or "archive") of the board document under home; none when the
// document cannot be read.
QJsonArray savedRecords(const IsolatedHome &home, const QString &list = QStringLiteral("tiles"));

// A file under tests/data.
QString testDataPath(const QString &relative);

// The account's own home from the user database, wherever HOME points.
QString accountHomeDirectory();

} // namespace tesserine::test
