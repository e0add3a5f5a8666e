// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/x11/DesktopEntryMatcher.h"

#include <QStringList>

#include <functional>

namespace tesserine {

namespace {

using Predicate = std::function<bool(const DesktopEntry &)>;

// Two empty strings do not count as equal here, so an unknown window name never matches an entry
// whose own field is empty.
bool sameText(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first entry that matches, preferring one shown in menus; -1 for none.
qsizetype firstMatch(const QList<DesktopEntry> &entries, const Predicate &matches, const Predicate &preferred = nullptr)
{
    // Both positions are remembered during the walk: the first match of any kind and the first one
    // shown in menus. A NoDisplay entry found this way is returned only when no shown entry
    // matches.
    qsizetype fallback = -1;
    qsizetype shown = -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const DesktopEntry &entry = entries.at(i);
        if (!matches(entry))
            continue;
        // A preferred entry ends the search at once, even when it is NoDisplay or a shown match
        // came before it.
        if (preferred && preferred(entry))
            return i;
        if (fallback < 0)
            fallback = i;
        if (shown < 0 && !entry.noDisplay)
            shown = i;
        // Only without a preference may the first shown match end the loop; otherwise a preferred
        // entry may still follow.
        if (!preferred && shown >= 0)
            return shown;
    }
    return shown >= 0 ? shown : fallback;
}

// An id without a dot is returned whole. One that ends in a dot gives an empty string, which
// sameText rejects.
QString lastIdPart(const QString &id)
{
    const qsizetype dot = id.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? id : id.mid(dot + 1);
}

QString baseName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// The words of an Exec value: separated by spaces, double quotes group, and inside them a
// backslash escapes the next character.
QStringList execWords(const QString &exec)
{
    QStringList words;
    QString word;
    // Tracked apart from the text of the word, so that a quoted empty string still counts as a
    // word.
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            // A backslash that is the very last character has nothing to escape and is kept as it
            // is.
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                word += exec.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                word += c;
        } else if (c == QLatin1Char('"')) {
            // Quotes may open in the middle of a word and do not end it: a"b c"d is the single
            // word "ab cd".
            quoted = true;
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no separator after it, so it is added here. An unclosed quote ends here
    // too, with what it has collected.
    if (inWord)
        words.append(word);
    return words;
}

} // namespace

QString execProgram(const QString &exec)
{
    // For `/usr/bin/env LANG=C "/opt/my app/run" %U` the words are "/usr/bin/env", "LANG=C",
    // "/opt/my app/run" and "%U". The first has the base name "env", the second is skipped for its
    // '=', and the third gives "run".
    const QStringList words = execWords(exec);
    qsizetype i = 0;
    if (i < words.size() && baseName(words.at(i)) == QLatin1String("env")) {
        ++i;
        while (i < words.size() && (words.at(i).startsWith(QLatin1Char('-')) || words.at(i).contains(QLatin1Char('='))))
            ++i;
    }
    return i < words.size() ? baseName(words.at(i)) : QString();
}

QString desktopIdFromFileName(QString value)
{
    // Accepts each form the property may take: "/usr/share/applications/foo.desktop",
    // "foo.desktop" and "foo" all give "foo". Trimming comes first, as a trailing space would hide
    // the suffix.
    value = baseName(value.trimmed());
    if (value.endsWith(QLatin1String(".desktop")))
        value.chop(int(qstrlen(".desktop")));
    return value;
}

std::optional<DesktopEntryMatch> matchDesktopEntry(const QList<DesktopEntry> &entries, const WindowProperties &window)
{
    using Kind = DesktopEntryMatchKind;
    // Turns firstMatch's -1 into no result and labels a hit with the step that found it, so each
    // step below can return directly.
    const auto found = [](qsizetype index, Kind kind) -> std::optional<DesktopEntryMatch> {
        if (index < 0)
            return std::nullopt;
        return DesktopEntryMatch{index, kind};
    };
    // The window's own word is taken as written: ids are case-sensitive.
    for (const QString &id : {window.applicationId.trimmed(), desktopIdFromFileName(window.kdeDesktopFile)}) {
        if (id.isEmpty())
            continue;
        if (auto hit =
                found(firstMatch(entries, [&](const DesktopEntry &e) { return e.id == id; }), Kind::ApplicationId))
            return hit;
    }

    // A name as the program wrote it wins over one in another case: `xterm -class AlphaTerm` keeps
    // the instance "xterm", which XTerm's entry claims only case-insensitively.
    const QString names[] = {window.instance.trimmed(), window.windowClass.trimmed()};
    // Case is the outer loop, so both names are tried exactly before either is tried loosely. With
    // the loops swapped, the instance "xterm" would reach XTerm's entry before the class was
    // looked at.
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (const QString &name : names) {
            if (auto hit = found(firstMatch(entries,
                                            [&](const DesktopEntry &e) {
                                                // Entries without a StartupWMClass hold an empty
                                                // string, which an empty window name would otherwise
                                                // equal.
                                                return !name.isEmpty() && e.startupWMClass.compare(name, cs) == 0;
                                            }),
                                 Kind::StartupWMClass))
                return hit;
        }
    }
    for (const QString &name : names) {
        if (auto hit =
                found(firstMatch(entries, [&](const DesktopEntry &e) { return sameText(e.id, name); }), Kind::EntryId))
            return hit;
    }
    // A separate pass, so a whole id equal to the class still wins over a last part equal to the
    // instance.
    for (const QString &name : names) {
        if (auto hit =
                found(firstMatch(entries, [&](const DesktopEntry &e) { return sameText(lastIdPart(e.id), name); }),
                      Kind::EntryId))
            return hit;
    }

    // Helpers often share their main program's Exec ("thunar --bulk-rename"): the entry named
    // after the program is the program.
    const auto execMatch = [&](const QString &program, Qt::CaseSensitivity cs) {
        // The preference looks at the entry alone: its id, or the last part of it, equals its own
        // program. A helper sharing the Exec is therefore passed over even when it comes first in
        // the list.
        return firstMatch(
            entries,
            [&](const DesktopEntry &e) {
                return !e.terminal && !program.isEmpty() && e.execProgram.compare(program, cs) == 0;
            },
            [&](const DesktopEntry &e) {
                return sameText(e.id, e.execProgram) || sameText(lastIdPart(e.id), e.execProgram);
            });
    };
    for (const QString &name : names) {
        if (auto hit = found(execMatch(name, Qt::CaseInsensitive), Kind::ExecProgram))
            return hit;
    }
    // Tried last among the Exec steps and with exact case, because this is a file name and not a
    // name the window chose. An unknown executable gives an empty program, which matches nothing.
    if (auto hit = found(execMatch(baseName(window.executable), Qt::CaseSensitive), Kind::ExecProgram))
        return hit;

    const QString flatpak = window.flatpakId.trimmed();
    if (auto hit =
            found(firstMatch(entries, [&](const DesktopEntry &e) { return !flatpak.isEmpty() && e.id == flatpak; }),
                  Kind::Sandbox))
        return hit;
    // Snap installs its entries as <snap>_<app>.desktop.
    const QString snap = window.snapName.trimmed();
    if (!snap.isEmpty()) {
        // The underscore is part of the prefix, so the snap "foo" does not claim the entry
        // "foobar_app".
        const QString prefix = snap + QLatin1Char('_');
        if (!window.snapApp.isEmpty()) {
            if (auto hit =
                    found(firstMatch(entries, [&](const DesktopEntry &e) { return e.id == prefix + window.snapApp; }),
                          Kind::Sandbox))
                return hit;
        }
        // Reached when the app is unknown or has no entry of its own. For snap "foo" and app
        // "bar", "foo_bar" was tried above; now the first shown entry such as "foo_baz" is
        // accepted.
        if (auto hit = found(firstMatch(entries, [&](const DesktopEntry &e) { return e.id.startsWith(prefix); }),
                             Kind::Sandbox))
            return hit;
    }
    return std::nullopt;
}

} // namespace tesserine
