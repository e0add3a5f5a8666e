// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board_window/BoardWindowLogging.h"

namespace tesserine {

Q_LOGGING_CATEGORY(lcBoardWindow, "tesserine.boardwindow", QtWarningMsg)
Q_LOGGING_CATEGORY(lcQml, "tesserine.qml", QtWarningMsg)

} // namespace tesserine
