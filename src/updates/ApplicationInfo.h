// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QString>

namespace tesserine {

// The application's name as users see it in alerts and windows; "Tesserine" when the build gives
// none.
QString appDisplayName();
// The running version ("2.3.1"); "1.0" when the build gives none.
QString appShortVersion();

} // namespace tesserine
