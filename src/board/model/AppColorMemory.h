// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace tesserine {

// What the board remembers of each application's colour between runs: the slot it had and how its
// icon ranked the palette then. The rebuild at launch keeps a remembered slot while the icon ranks
// the palette the same or cannot be found, so an application whose icon is only known while it
// runs keeps its colour after a restart. Kept in app-colors.json beside board.json, which stays
// as it is.
struct RememberedAppColor {
    qint64 slot = 0;
    QList<int> preference; // candidate slots, best first; empty when the icon had no colours
    bool operator==(const RememberedAppColor &) const = default;
};
using AppColorMemory = QHash<QString, RememberedAppColor>;

QString appColorMemoryPath(const QString &boardDirectory);

// Compact JSON: {"version":1,"apps":{"<key>":{"slot":n,"prefers":[n,...]}}}.
QByteArray encodeAppColorMemory(const AppColorMemory &memory);
// None when the bytes are not such a document; records with values out of range are left out.
std::optional<AppColorMemory> decodeAppColorMemory(const QByteArray &bytes);

// Empty when the folder is not set, the file is missing, a link or unreadable.
AppColorMemory readAppColorMemory(const QString &boardDirectory);
// Durable and atomic, 0600 in a 0700 folder; false when it could not be written.
bool writeAppColorMemory(const QString &boardDirectory, const AppColorMemory &memory);

} // namespace tesserine
