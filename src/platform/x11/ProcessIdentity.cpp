// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/x11/ProcessIdentity.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tesserine {

namespace {

// Environments and cgroup listings are small; this bounds a hostile one.
constexpr qint64 procFileLimit = 1024 * 1024;

// A file that cannot be opened gives the same empty result as an empty one. A longer file is cut
// at the limit, so its last item may be incomplete.
QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(procFileLimit);
}

QString environmentValue(const QByteArray &environ, QByteArrayView name)
{
    for (const QByteArray &entry : environ.split('\0')) {
        // The '=' has to follow the name directly, so "FLATPAK_ID_X=1" is not taken for
        // FLATPAK_ID. The size test comes first because at() needs an index within the entry. The
        // first entry with the name wins.
        if (entry.size() > name.size() && entry.startsWith(name) && entry.at(name.size()) == '=')
            return QString::fromUtf8(entry.mid(name.size() + 1));
    }
    return {};
}

} // namespace

SnapScope snapScopeFromCgroup(const QByteArray &cgroup)
{
    // snap.<name>.<app>, then the launch's uuid (after '-' or '.') on newer and older snapd.
    static const QRegularExpression scope(
        QStringLiteral("(?:^|/)snap\\.([a-z0-9][a-z0-9-]*)\\.([A-Za-z0-9][A-Za-z0-9-]*?)"
                       "(?:[.-][0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})?\\.(?:scope|service)$"));
    for (const QByteArray &line : cgroup.split('\n')) {
        // hierarchy-id:controllers:path
        const qsizetype colon = line.indexOf(':', line.indexOf(':') + 1);
        if (colon < 0)
            continue;
        // The line "0::/user.slice/snap.foo.bar.scope" leaves the path after its second colon and
        // gives the name "foo" and the app "bar". The app group matches as little as it can, which
        // leaves a trailing uuid to the optional group instead of making it part of the app.
        const QRegularExpressionMatch match = scope.match(QString::fromUtf8(line.mid(colon + 1)).trimmed());
        if (match.hasMatch())
            return {match.captured(1), match.captured(2)};
    }
    return {};
}

ProcessIdentity readProcessIdentity(qint64 pid, const QString &procRoot)
{
    ProcessIdentity identity;
    // Window properties can lack a process id; zero and negative values give an identity with all
    // fields empty.
    if (pid <= 0)
        return identity;
    const QString folder = procRoot + QLatin1Char('/') + QString::number(pid) + QLatin1Char('/');
    // The exe entry is a symbolic link to the running file. When it cannot be read, the target is
    // empty and so is the executable.
    QString executable = QFileInfo(folder + QStringLiteral("exe")).symLinkTarget();
    // The kernel marks an executable replaced since the start (an upgrade) this way.
    if (executable.endsWith(QLatin1String(" (deleted)")))
        executable.chop(int(qstrlen(" (deleted)")));
    identity.executable = executable;
    identity.flatpakId = environmentValue(readProcFile(folder + QStringLiteral("environ")), "FLATPAK_ID");
    const SnapScope snap = snapScopeFromCgroup(readProcFile(folder + QStringLiteral("cgroup")));
    identity.snapName = snap.name;
    identity.snapApp = snap.app;
    return identity;
}

bool isThisMachine(const QString &clientMachine, const QString &hostName)
{
    const QString client = clientMachine.trimmed();
    const QString host = hostName.trimmed();
    if (client.isEmpty() || host.isEmpty())
        return false;
    if (client.compare(host, Qt::CaseInsensitive) == 0)
        return true;
    const auto shortName = [](const QString &name) { return name.section(QLatin1Char('.'), 0, 0); };
    // Short names decide only when at least one side has no domain: "box" matches "box.lan", but
    // "box.lan" and "box.org" stay different machines.
    return (!client.contains(QLatin1Char('.')) || !host.contains(QLatin1Char('.'))) &&
           shortName(client).compare(shortName(host), Qt::CaseInsensitive) == 0;
}

} // namespace tesserine
