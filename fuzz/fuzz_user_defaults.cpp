// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Feeds arbitrary bytes to the user-defaults file decoder. Whatever decodes must encode and decode
// again to the same values, so that a rewrite never changes what the store holds.
#include "platform/FileUserDefaults.h"

#include <QDateTime>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using tesserine::FileUserDefaults;

namespace {

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::Double && std::isnan(a.toDouble()))
        return std::isnan(b.toDouble());
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<FileUserDefaults::Document> document = FileUserDefaults::decodeDocument(bytes);
    if (!document)
        return 0;
    const std::optional<FileUserDefaults::Document> again =
        FileUserDefaults::decodeDocument(FileUserDefaults::encodeDocument(*document));
    if (!again || again->values.size() != document->values.size())
        std::abort();
    for (auto it = document->values.cbegin(); it != document->values.cend(); ++it) {
        if (!sameValue(it.value(), again->values.value(it.key())))
            std::abort();
    }
    if (again->foreignEntries.keys() != document->foreignEntries.keys())
        std::abort();
    return 0;
}
