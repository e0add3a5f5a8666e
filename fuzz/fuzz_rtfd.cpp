// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// libFuzzer target for the flat RTFD reader; what it read is written as RTFD and read back, which
// must give the same text.
#include "platform/richtext/RichText.h"

#include <QGuiApplication>
#include <cstdlib>

using namespace tesserine;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto document = readRtfd(bytes);
    if (!document)
        return 0;
    const QString plain = plainRendering(*document);
    const auto again = readRtfd(writeRtfd(*document));
    if (!again || plainRendering(*again) != plain)
        __builtin_trap();
    return 0;
}
