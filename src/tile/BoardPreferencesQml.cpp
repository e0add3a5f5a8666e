// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/BoardPreferencesQml.h"

#include <QJSEngine>

namespace tesserine {

BoardPreferences *BoardPreferencesForeign::create(QQmlEngine *, QJSEngine *)
{
    BoardPreferences *preferences = &BoardPreferences::shared();
    QJSEngine::setObjectOwnership(preferences, QJSEngine::CppOwnership);
    return preferences;
}

} // namespace tesserine
