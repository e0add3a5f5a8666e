// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/AppColorMemory.h"

#include "board/BoardLogging.h"
#include "board/model/Tile.h"
#include "platform/AtomicFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace tesserine {

namespace {

// Keeps the colour slot and slot preferences of each application in a small JSON file inside the
// board directory. Encoding and decoding are plain conversions between the memory and bytes;
// reading and writing wrap them in file access relative to an opened directory. Decoding gives up
// on the whole file only if its outer structure is wrong, and otherwise skips single bad records.
// A failed read ends in an empty memory, so callers can go on without one.
constexpr qint64 memoryFileLimit = 4 * 1024 * 1024;
const QByteArray memoryFileName = QByteArrayLiteral("app-colors.json");

// JSON has only one number type, so whole numbers are checked by hand: 2 and 2.0 pass if the
// palette is large enough, while 2.5, -1 and the string "2" do not. A value that passes can be
// used as an index below paletteSize.
bool isSlot(const QJsonValue &value)
{
    const double number = value.toDouble(-1);
    return value.isDouble() && number >= 0 && number < paletteSize && number == std::floor(number);
}

} // namespace

QString appColorMemoryPath(const QString &boardDirectory)
{
    return boardDirectory + QLatin1Char('/') + QString::fromLatin1(memoryFileName);
}

QByteArray encodeAppColorMemory(const AppColorMemory &memory)
{
    // Sorted keys: the same memory always gives the same bytes.
    QStringList keys = memory.keys();
    keys.sort();
    QJsonObject apps;
    for (const QString &key : std::as_const(keys)) {
        const RememberedAppColor &color = memory.value(key);
        QJsonArray preference;
        // The array keeps the order of the preferences, and decoding restores it unchanged.
        for (int slot : color.preference)
            preference.append(slot);
        apps.insert(key, QJsonObject{{QStringLiteral("slot"), color.slot}, {QStringLiteral("prefers"), preference}});
    }
    // The version must match the one decodeAppColorMemory accepts, or the file is rejected as a
    // whole when it is next read.
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("apps"), apps}})
        .toJson(QJsonDocument::Compact);
}

std::optional<AppColorMemory> decodeAppColorMemory(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    // A missing or non-numeric version reads as 0 and is refused. An empty "apps" object is
    // accepted and gives an empty memory, which differs from no result: the reader warns only
    // about the latter.
    if (root.value(QStringLiteral("version")).toInt(0) != 1 || !root.value(QStringLiteral("apps")).isObject())
        return std::nullopt;
    AppColorMemory memory;
    const QJsonObject apps = root.value(QStringLiteral("apps")).toObject();
    for (auto it = apps.constBegin(); it != apps.constEnd(); ++it) {
        const QJsonObject record = it.value().toObject();
        const QJsonValue slot = record.value(QStringLiteral("slot"));
        const QJsonValue prefers = record.value(QStringLiteral("prefers"));
        // A damaged record costs only its own application the remembered colour; the others are
        // still loaded.
        if (it.key().isEmpty() || !isSlot(slot) || !prefers.isArray())
            continue;
        RememberedAppColor color;
        color.slot = slot.toInteger();
        bool valid = true;
        for (const QJsonValue &value : prefers.toArray()) {
            // One bad or repeated slot discards the whole record: in [3, 1, 3] the last 3 is
            // already in the list. An empty list is valid, and the record's own slot need not
            // appear in it.
            valid = valid && isSlot(value) && !color.preference.contains(value.toInt());
            color.preference.append(value.toInt());
        }
        if (valid)
            memory.insert(it.key(), color);
    }
    return memory;
}

AppColorMemory readAppColorMemory(const QString &boardDirectory)
{
    if (boardDirectory.isEmpty())
        return {};
    // Like the board's own files: never through a link, and private to the account.
    const FileDescriptor folder = openDirectory(boardDirectory);
    if (!folder)
        return {};
    // No result here, for instance because no file has been written yet, gives an empty memory
    // without a warning. The warning below is for a file that was read but cannot be used.
    const std::optional<QByteArray> bytes = readRegularFileAt(folder.get(), memoryFileName, 0, ReadAccess::ownerOnly);
    if (!bytes)
        return {};
    std::optional<AppColorMemory> memory;
    // A file above 4 MiB is not parsed at all and is reported in the same way as a malformed one.
    if (bytes->size() <= memoryFileLimit)
        memory = decodeAppColorMemory(*bytes);
    if (!memory) {
        qCWarning(lcModel) << "application colours: unreadable memory file; colours are chosen afresh";
        return {};
    }
    return *memory;
}

bool writeAppColorMemory(const QString &boardDirectory, const AppColorMemory &memory)
{
    if (boardDirectory.isEmpty())
        return false;
    // The directory is created before it is opened, so the first write works on a new board. If
    // creating fails, the empty descriptor leads to the same error path as a failed open.
    const FileDescriptor folder =
        makePrivateDirectory(boardDirectory) ? openDirectory(boardDirectory) : FileDescriptor();
    // The descriptor is tested first, so nothing is encoded or written without an open directory.
    // The file is replaced atomically, so a reader finds either the old memory or the new one, not
    // half of it.
    if (!folder || !writeFileAtomicallyAt(folder.get(), memoryFileName, encodeAppColorMemory(memory))) {
        qCWarning(lcModel) << "application colours: cannot write the memory file:" << qt_error_string(errno);
        return false;
    }
    return true;
}

} // namespace tesserine
