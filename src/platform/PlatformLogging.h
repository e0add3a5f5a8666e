// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QLoggingCategory>

namespace tesserine {

// User-defaults store: unreadable or unwritable files, values of unknown types.
Q_DECLARE_LOGGING_CATEGORY(lcUserDefaults)
// Rich text codec: documents it cannot read or write.
Q_DECLARE_LOGGING_CATEGORY(lcRichText)

} // namespace tesserine
