// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QByteArray>
#include <QString>

namespace tesserine {

// Whether Tesserine starts when the user logs in: the XDG autostart entry
// $XDG_CONFIG_HOME/autostart/app.tesserine.Tesserine.desktop. Enabled means the entry exists and does
// not say Hidden=true; it is read from disk on every question, so a change made elsewhere shows.
class LoginItem {
public:
    // directory: the autostart folder; executable: the absolute path the entry starts.
    explicit LoginItem(QString directory = defaultDirectory(), QString executable = runningExecutable());
    virtual ~LoginItem() = default;

    // $XDG_CONFIG_HOME/autostart, with ~/.config when the variable is unset, empty or relative.
    static QString defaultDirectory();
    // The canonical path of the running binary.
    static QString runningExecutable();

    QString entryPath() const;
    virtual bool isEnabled() const;
    // Writes the entry (atomically, 0644 as desktop entries are, the folder made 0700 if missing) or
    // removes it. False when the disk was not changed as asked; isEnabled then says what is there.
    virtual bool setEnabled(bool enabled);

    // The entry that starts executable.
    static QByteArray desktopEntry(const QString &executable);
    // path as one argument of an Exec key: quoted where the desktop-entry rules reserve a character,
    // then escaped as a string value.
    static QString execArgument(const QString &path);
    // Whether an entry's text starts its program: its [Desktop Entry] group does not say Hidden=true.
    static bool entryIsEnabled(const QByteArray &entry);

private:
    QString m_directory;
    QString m_executable;
};

} // namespace tesserine
