// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QString>

class QCoreApplication;

namespace tesserine {

// Loads the compiled English texts behind the dotted localisation keys used with qtTrId, and a
// translation for the user's language when one is shipped. Safe to call more than once.
void installTranslations(QCoreApplication &app);

// The language the user interface is shown in: the installed translation's language code (for
// example "de" or "pt_BR"), or "en" when the English texts are in use.
QString uiLanguage();

} // namespace tesserine
