// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/Localization.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace tesserine {

namespace {
// Stays empty until a translation other than English is installed; uiLanguage reports that as
// "en".
QString installedLanguage;
}

void installTranslations(QCoreApplication &app)
{
    static QTranslator *english = nullptr;
    static QTranslator *local = nullptr;
    // The pointers are set even when loading fails, so a later call neither tries again nor
    // installs a translator twice. The application owns both.
    if (!english) {
        english = new QTranslator(&app);
        if (english->load(QStringLiteral(":/i18n/tesserine_en.qm")))
            QCoreApplication::installTranslator(english);
    }
    if (!local) {
        local = new QTranslator(&app);
        // Installed last so it wins over English where it has a text.
        if (local->load(QLocale(), QStringLiteral("tesserine"), QStringLiteral("_"), QStringLiteral(":/i18n")) &&
            !local->language().startsWith(QLatin1String("en"))) {
            QCoreApplication::installTranslator(local);
            installedLanguage = local->language();
        }
    }
}

QString uiLanguage()
{
    return installedLanguage.isEmpty() ? QStringLiteral("en") : installedLanguage;
}

} // namespace tesserine
