// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QDateTime>
#include <QString>

namespace tesserine {

// A user-defaults key and the type its value is stored as. Absence means "not set": typed reads
// give none when the key is missing or holds a value of another type.
template <typename T>
struct OptionalDefaultsKey {
    using Value = T;
    QString name;
};

// A key read as its fallback when it is missing or holds a value of another type.
template <typename T>
struct DefaultsKey : OptionalDefaultsKey<T> {
    T fallback;
};

// Every key the application keeps in the user defaults, with its type and fallback. A new setting
// gets its entry here, so that a key is spelt, typed and defaulted in one place only.
namespace DefaultsKeys {

// Board preferences: what capture accepts, how copy back behaves, the tile size preset and limit.
inline const DefaultsKey<bool> acceptsHugeCopies{{QStringLiteral("TesserineAcceptsHugeCopies")}, false};
inline const DefaultsKey<bool> hidesAfterCopy{{QStringLiteral("TesserineHidesAfterCopy")}, false};
inline const DefaultsKey<bool> copiesPlainText{{QStringLiteral("TesserineCopiesPlainText")}, false};
// The preset's raw value: "small", "medium" or "large".
inline const DefaultsKey<QString> tileSize{{QStringLiteral("TesserineTileSize")}, QStringLiteral("medium")};
inline const DefaultsKey<qint64> tileLimit{{QStringLiteral("TesserineTileLimit")}, 18};

// The board window's last frame, as the text of its rectangle.
inline const OptionalDefaultsKey<QString> windowFrame{QStringLiteral("TesserineWindowFrame")};
// Written once ("bottomRight") when the archive has been put at its default corner.
inline const OptionalDefaultsKey<QString> archiveCorner{QStringLiteral("TesserineArchiveCorner")};
// Copies back since installation, for the rating prompt.
inline const DefaultsKey<qint64> significantActionCount{{QStringLiteral("TesserineSignificantActionCount")}, 0};

// The settings tab shown last (0 General, 1 Updates). The one key without the product prefix.
inline const DefaultsKey<qint64> settingsSelectedTab{{QStringLiteral("settingsSelectedTab")}, 0};
inline const DefaultsKey<bool> autoCheckForUpdates{{QStringLiteral("TesserineAutoCheckForUpdates")}, true};
// When a version feed was last downloaded and parsed.
inline const OptionalDefaultsKey<QDateTime> lastSuccessfulUpdateCheckDate{
    QStringLiteral("TesserineLastSuccessfulUpdateCheckDate")};

// Rating prompt: when the application first ran, and when and for which version it last asked.
inline const OptionalDefaultsKey<QDateTime> firstLaunchDate{QStringLiteral("TesserineFirstLaunchDate")};
inline const OptionalDefaultsKey<QDateTime> ratingPromptDate{QStringLiteral("TesserineRatingPromptDate")};
inline const OptionalDefaultsKey<QString> ratingPromptVersion{QStringLiteral("TesserineRatingPromptVersion")};

} // namespace DefaultsKeys

} // namespace tesserine
