// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <memory>

class QTextDocument;

namespace tesserine {

// The texts shipped with the application, as rich text documents.
inline const QString aboutTextResource = QStringLiteral(":/Tesserine/AboutText.rtf");
inline const QString licenseAgreementResource = QStringLiteral(":/Tesserine/LicenseAgreement.rtf");
// Shown, unlocalised, when the licence agreement cannot be read.
inline const QString licenseAgreementFallback = QStringLiteral("License Agreement unavailable.");

// The build number ("1" when the build gives none) and the copyright line of the application.
QString appBuildNumber();
QString appCopyright();

// The widest of the icon's fixed sizes (the first of equal widths), or the scalable icon drawn at
// 256 pixels when it has none; a null image for a null icon.
QImage aboutIcon(const QIcon &icon);

// The credits read from the RTF at path with its own fonts and sizes but no colours of its own,
// so the view draws it in one text colour; the localised "about.credits.unavailable" at 14 pixels
// when the file is missing or not RTF.
std::unique_ptr<QTextDocument> aboutCreditsText(const QString &path = aboutTextResource);
// The licence agreement the same way; licenseAgreementFallback at 13 pixels when unreadable.
std::unique_ptr<QTextDocument> licenseAgreementText(const QString &path = licenseAgreementResource);

// Rich text a Qt Quick text item shows as the document is, without colours of its own.
QString richTextForView(const QTextDocument &document);

} // namespace tesserine
