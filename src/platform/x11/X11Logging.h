// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QLoggingCategory>

namespace tesserine {

// X11 clipboard and workspace: transfers refused, cut or timed out; properties that cannot be read.
Q_DECLARE_LOGGING_CATEGORY(lcX11)

} // namespace tesserine
