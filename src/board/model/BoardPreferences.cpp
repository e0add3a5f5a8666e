// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/BoardPreferences.h"

#include "platform/FileUserDefaults.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <cstdlib>

namespace tesserine {

namespace {

// Holds the user's settings in memory in front of a UserDefaults store. The constructor reads them
// once and writes back a corrected tile limit. After that a setter ignores an unchanged value, and
// otherwise updates the member, writes the store and emits its signal, in that order, so a
// listener already finds the new value in both. This pointer, which owns nothing, decides which
// instance shared() returns.
BoardPreferences *installedShared = nullptr;

} // namespace

const QList<qint64> &tileLimitChoices()
{
    // The order must stay ascending, since snapTileLimit takes the first and last entries as the
    // bounds of its clamp.
    static const QList<qint64> choices{6, 12, 18, 24, 48};
    return choices;
}

qint64 snapTileLimit(qint64 value)
{
    const QList<qint64> &choices = tileLimitChoices();
    // Beyond either end the nearest choice is that end; clamping first keeps the differences small.
    const qint64 v = std::clamp(value, choices.first(), choices.last());
    qint64 best = choices.first();
    qint64 bestDistance = std::llabs(best - v);
    for (const qint64 choice : choices) {
        const qint64 distance = std::llabs(choice - v);
        // The strict comparison gives a tie to the smaller choice: 21 lies 3 from both 18 and 24
        // and becomes 18.
        if (distance < bestDistance) {
            best = choice;
            bestDistance = distance;
        }
    }
    return best;
}

BoardPreferences::BoardPreferences(UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    // A value of the wrong type counts as absent.
    m_acceptsHugeCopies = defaults.read(DefaultsKeys::acceptsHugeCopies);
    m_hidesAfterCopy = defaults.read(DefaultsKeys::hidesAfterCopy);
    m_copiesPlainText = defaults.read(DefaultsKeys::copiesPlainText);

    // Unknown text means medium for this object, but the stored text is not corrected as the tile
    // limit is.
    const QString size = defaults.read(DefaultsKeys::tileSize);
    if (size == QLatin1String("small"))
        m_tileSize = TileSize::small;
    else if (size == QLatin1String("large"))
        m_tileSize = TileSize::large;
    else
        m_tileSize = TileSize::medium;

    // Read as an optional so that a missing limit can be told from a stored one that equals the
    // fallback; a missing one is written too.
    const std::optional<qint64> stored = defaults.stored(DefaultsKeys::tileLimit);
    m_tileLimit = snapTileLimit(stored.value_or(DefaultsKeys::tileLimit.fallback));
    // The defaults always hold an allowed limit, so a hand-written 20 becomes 18 here.
    if (!stored || *stored != m_tileLimit)
        defaults.write(DefaultsKeys::tileLimit, m_tileLimit);
}

BoardPreferences &BoardPreferences::shared()
{
    // An installed instance wins, and the static one is then not even created.
    if (installedShared)
        return *installedShared;
    // Never released: the preferences live as long as the process.
    static BoardPreferences preferences(FileUserDefaults::standard());
    installedShared = &preferences;
    return preferences;
}

void BoardPreferences::installShared(BoardPreferences *preferences)
{
    // The caller keeps ownership, so the object must outlive its use through shared(). Passing
    // null makes shared() return to the static instance.
    installedShared = preferences;
}

void BoardPreferences::setAcceptsHugeCopies(bool accepts)
{
    if (accepts == m_acceptsHugeCopies)
        return;
    m_acceptsHugeCopies = accepts;
    m_defaults.write(DefaultsKeys::acceptsHugeCopies, accepts);
    emit acceptsHugeCopiesChanged();
}

void BoardPreferences::setHidesAfterCopy(bool hides)
{
    if (hides == m_hidesAfterCopy)
        return;
    m_hidesAfterCopy = hides;
    m_defaults.write(DefaultsKeys::hidesAfterCopy, hides);
    emit hidesAfterCopyChanged();
}

void BoardPreferences::setCopiesPlainText(bool copies)
{
    if (copies == m_copiesPlainText)
        return;
    m_copiesPlainText = copies;
    m_defaults.write(DefaultsKeys::copiesPlainText, copies);
    emit copiesPlainTextChanged();
}

void BoardPreferences::setTileSize(TileSize size)
{
    if (size == m_tileSize)
        return;
    m_tileSize = size;
    m_defaults.write(DefaultsKeys::tileSize, tileSizeRawValue(size));
    emit tileSizeChanged();
}

void BoardPreferences::setTileSizeName(const QString &name)
{
    // An unknown name changes nothing.
    if (const std::optional<TileSize> size = tileSizeFromRawValue(name))
        setTileSize(*size);
}

void BoardPreferences::setTileLimit(qint64 value)
{
    const qint64 snapped = snapTileLimit(value);
    // The comparison uses the snapped value: at a limit of 18, asking for 20 writes nothing and
    // sends no signal.
    if (snapped == m_tileLimit)
        return;
    m_tileLimit = snapped;
    m_defaults.write(DefaultsKeys::tileLimit, snapped);
    emit tileLimitChanged(snapped);
}

QVariantList BoardPreferences::tileLimitChoiceList() const
{
    QVariantList list;
    for (const qint64 choice : tileLimitChoices())
        list.append(QVariant(choice));
    return list;
}

} // namespace tesserine
