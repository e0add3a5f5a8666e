// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QLoggingCategory>

namespace tesserine {

// Board window: placement, frame and activation.
Q_DECLARE_LOGGING_CATEGORY(lcBoardWindow)
// QML components that fail to load.
Q_DECLARE_LOGGING_CATEGORY(lcQml)

} // namespace tesserine
