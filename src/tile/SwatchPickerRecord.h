// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QSet>
#include <QUuid>

namespace tesserine {

class MainScheduler;

// The colour popovers open on any tile, for the whole process (GUI thread only). While one is
// open, or on the turn a popover closes, a press on any tile only closes the popover.
const QSet<QUuid> &openSwatchPickers();
// True from the moment a popover closes until the main queue has run once more, so that the
// press that closed it still sees it.
bool swatchPickerJustClosed();

// Records that the colour popover of tile id opened or closed.
void noteSwatchPicker(const QUuid &id, bool open, MainScheduler &mainQueue);

} // namespace tesserine
