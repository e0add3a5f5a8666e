// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QtGlobal>

namespace tesserine {

// True from the moment the application resigns active until one turn of the main queue after it
// becomes active again, so the mouse-down that activated the application can be recognised and
// ignored by every surface of the board that takes clicks.
inline bool activationClickPending = false;

// Moves on with every show of the board, every settings opening, every colour panel opening and
// every new hide request; a delayed hide runs only if the value it captured is still current.
inline qint64 hideRequestGeneration = 0;

} // namespace tesserine
