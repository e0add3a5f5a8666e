// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tesserine {

// What another program's HTML flavour becomes on the pasteboard, the same on every backend: RTF
// when it converts, else (if wanted, for an HTML-only copy) its text. HTML too large or too deeply
// nested to convert in time keeps only its text. Slow for large pages: call it off the GUI thread.
struct HtmlFlavours {
    std::optional<QByteArray> rtf;
    std::optional<QString> text;
};

HtmlFlavours flavoursFromHtml(const QByteArray &html, bool wantText);

} // namespace tesserine
