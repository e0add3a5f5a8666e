// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QString>
#include <QTemporaryDir>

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

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[4];
};

// A file under tests/data.
QString testDataPath(const QString &relative);

// The account's own home from the user database, wherever HOME points.
QString accountHomeDirectory();

} // namespace tesserine::test
