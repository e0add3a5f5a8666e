// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QByteArray>
#include <QString>

namespace tesserine {

// What a process says about the program it runs, read from procfs; empty fields are unknown
// (another user's process, a process that is gone, no sandbox).
struct ProcessIdentity {
    QString executable; // the executable file's path
    QString flatpakId;  // FLATPAK_ID of its environment
    QString snapName;   // the snap.<name>.<app> cgroup it runs in
    QString snapApp;
};

// procRoot is "/proc" but for tests.
ProcessIdentity readProcessIdentity(qint64 pid, const QString &procRoot = QStringLiteral("/proc"));

// The snap and application of a /proc/<pid>/cgroup listing, from its snap.<name>.<app> scope.
struct SnapScope {
    QString name;
    QString app;
};
SnapScope snapScopeFromCgroup(const QByteArray &cgroup);

// True when a window's WM_CLIENT_MACHINE names this host (a short name and its fully qualified
// form count as the same); an absent value proves nothing and is false.
bool isThisMachine(const QString &clientMachine, const QString &hostName);

} // namespace tesserine
