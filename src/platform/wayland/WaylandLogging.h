// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QLoggingCategory>

namespace tesserine {

// Wayland clipboard and workspace: missing protocols, lost connections, transfers refused, cut or
// timed out.
Q_DECLARE_LOGGING_CATEGORY(lcWayland)

} // namespace tesserine
