// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Feeds arbitrary bytes to the board document reader. Whatever it accepts must encode, the
// encoding must read back to a document that encodes to the same bytes, and writing it in pieces
// must give those bytes too.
#include "board/storage/BoardDocument.h"
#include "board/storage/BoardStorage.h"

#include <cstdint>
#include <cstdlib>

using namespace tesserine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<BoardFile> file = decodeBoardFile(bytes);
    if (!file)
        return 0;
    for (const TileRecord &record : file->tiles) {
        // Without a folder no data file can be read; plain and files records still decode.
        (void)contentFromRecord(record, QString());
        if (canonicalIdString(record.id).size() != 36)
            std::abort();
    }
    const std::optional<QByteArray> encoded = encodeBoardFile(*file);
    if (!encoded)
        std::abort(); // everything the reader accepts is finite
    QByteArray pieces;
    const bool written = writeBoardFile(*file, [&](QByteArrayView piece) {
        pieces.append(piece);
        return true;
    });
    if (!written || pieces != *encoded)
        std::abort();
    const std::optional<BoardFile> again = decodeBoardFile(*encoded);
    if (!again)
        std::abort();
    const std::optional<QByteArray> reencoded = encodeBoardFile(*again);
    if (!reencoded || *reencoded != *encoded)
        std::abort();
    return 0;
}
