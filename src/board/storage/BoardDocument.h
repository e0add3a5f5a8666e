// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/Tile.h"
#include "platform/Date.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <string_view>

namespace tesserine {

// The canonical text form of an id: 36 characters, upper-case hex in 8-4-4-4-12 groups.
QString canonicalIdString(const QUuid &id);
// The id written in that form, its hex digits in either case, or none. Ids name data files, so
// anything else (braces, separators in other places, path characters) is refused here.
std::optional<QUuid> parseCanonicalId(std::string_view text);

// One tile as the board document stores it.
struct TileRecord {
    QUuid id;
    Date createdAt;
    double centerX = 0;
    double centerY = 0;
    qint64 zRank = 0;
    std::optional<QString> sourceAppName;
    std::optional<QString> sourceBundleIdentifier;
    std::optional<qint64> colorSlot;
    std::optional<TileColor> customColor;
    std::optional<bool> pinned;
    std::optional<double> width;
    std::optional<double> height;
    QString kind;
    std::optional<QString> text;
    std::optional<QStringList> filePaths;
    std::optional<QList<QByteArray>> fileBookmarks;

    bool operator==(const TileRecord &) const = default;
};

// The board document's top-level object.
struct BoardFile {
    qint64 version = 1;
    QStringList colorOrder;
    std::optional<QStringList> excludedAppKeys;
    QList<TileRecord> tiles;
    std::optional<QList<TileRecord>> archive;
    std::optional<double> archiveCenterX;
    std::optional<double> archiveCenterY;
    std::optional<qint64> archiveZRank;

    bool operator==(const BoardFile &) const = default;
};

// Compact UTF-8 JSON. Optional members that are not set are left out; numbers are written in
// the shortest form that reads back bit-identical. None if a number is not finite.
std::optional<QByteArray> encodeBoardFile(const BoardFile &file);
// The same bytes handed to write in order, piece by piece, without building them in one buffer:
// texts of a quarter of a million units and more are encoded on worker threads meanwhile.
// False, before any write, if a number is not finite; false as soon as a write returns false.
bool writeBoardFile(const BoardFile &file, const std::function<bool(QByteArrayView)> &write);

// Strict reading: the document is refused as a whole when it is not valid UTF-8 JSON, a
// required key is missing or any known key holds a value of the wrong type (an id that is not a
// UUID in the 8-4-4-4-12 form included). Unknown keys are ignored; null reads as absent for optional keys. The
// version is not checked here. The bytes are read in place, never past their end; long strings
// are decoded on worker threads.
std::optional<BoardFile> decodeBoardFile(QByteArrayView bytes);

// The shortest text that parses back to exactly value (negative zero included). value must be
// finite.
void appendJsonDouble(QByteArray &out, double value);

} // namespace tesserine
