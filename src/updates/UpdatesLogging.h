// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QLoggingCategory>

namespace tesserine {

// Version check: feeds that could not be fetched or read, refused redirects and oversized bodies.
Q_DECLARE_LOGGING_CATEGORY(lcUpdates)

} // namespace tesserine
