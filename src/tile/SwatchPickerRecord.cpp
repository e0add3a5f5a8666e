// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/SwatchPickerRecord.h"

#include "platform/MainScheduler.h"

namespace tesserine {

namespace {

struct Record {
    QSet<QUuid> open;
    bool justClosed = false;
    // Only the reset queued by the latest close clears the flag.
    quint64 closeGeneration = 0;
};

Record &record()
{
    static Record shared;
    return shared;
}

} // namespace

const QSet<QUuid> &openSwatchPickers()
{
    return record().open;
}

bool swatchPickerJustClosed()
{
    return record().justClosed;
}

void noteSwatchPicker(const QUuid &id, bool open, MainScheduler &mainQueue)
{
    Record &r = record();
    if (open) {
        r.open.insert(id);
        return;
    }
    if (!r.open.remove(id))
        return;
    r.justClosed = true;
    const quint64 generation = ++r.closeGeneration;
    mainQueue.nextTurn([generation] {
        Record &current = record();
        if (current.closeGeneration == generation)
            current.justClosed = false;
    });
}

} // namespace tesserine
