// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QLoggingCategory>

namespace tesserine {

// Tile views: thumbnails and content that cannot be shown.
Q_DECLARE_LOGGING_CATEGORY(lcTile)

} // namespace tesserine
