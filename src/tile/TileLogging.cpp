// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/TileLogging.h"

namespace tesserine {

Q_LOGGING_CATEGORY(lcTile, "tesserine.tile", QtWarningMsg)

} // namespace tesserine
