// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace tesserine {

// One installed application as its desktop entry describes it.
struct DesktopEntry {
    QString id;            // file name without ".desktop", subfolders joined by '-'
    QString path;          // the entry file
    QString name;          // untranslated Name
    QString localizedName; // Name in the user's language
    QString icon;          // Icon: a theme name or an absolute path
    QString startupWMClass;
    QString execProgram; // base name of the program Exec starts (see execProgram)
    bool noDisplay = false;
    bool terminal = false; // runs in a terminal, whose window it is
};

// What a window and its process say about the program behind it. Empty fields are unknown.
struct WindowProperties {
    QString applicationId;  // _GTK_APPLICATION_ID
    QString kdeDesktopFile; // _KDE_NET_WM_DESKTOP_FILE (an id, a file name or a path)
    QString instance;       // WM_CLASS, first part
    QString windowClass;    // WM_CLASS, second part
    QString executable;     // the process's executable file, only when it runs on this machine
    QString flatpakId;      // FLATPAK_ID of the process
    QString snapName;       // from the process's snap.<name>.<app> cgroup
    QString snapApp;
};

// How a window was matched, in the order the steps are tried.
enum class DesktopEntryMatchKind { ApplicationId, StartupWMClass, EntryId, ExecProgram, Sandbox };

struct DesktopEntryMatch {
    qsizetype index = -1; // into the entries searched
    DesktopEntryMatchKind kind = DesktopEntryMatchKind::ApplicationId;
};

// The desktop entry of a window, found as desktop shells find it; the first step with a hit wins:
// 1. the id the window names (_GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE);
// 2. StartupWMClass equal to the instance, else the class, in the same case, else in another;
// 3. an id, else the last dot-separated part of an id, equal to the instance or class
//    (case-insensitive), so "org.xfce.ristretto" is found for the class "Ristretto";
// 4. the Exec program equal to the instance or class (case-insensitive), else to the process's
//    executable; entries of programs that run in a terminal are left out, as their windows are
//    the terminal's;
// 5. the Flatpak or Snap application the process runs in.
// entries are in precedence order (earlier folders first); within a step an entry shown in menus
// wins over a NoDisplay one, and for Exec an entry named after the program over its helpers.
std::optional<DesktopEntryMatch> matchDesktopEntry(const QList<DesktopEntry> &entries, const WindowProperties &window);

// The base name of the program an Exec value starts: the first word after unquoting, past an
// `env` and its VAR=value assignments. Empty when there is none.
QString execProgram(const QString &exec);

// The desktop-entry id in a _KDE_NET_WM_DESKTOP_FILE value: without folders and ".desktop".
QString desktopIdFromFileName(QString value);

} // namespace tesserine
