// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "updates/VersionFeed.h"

#include <memory>
#include <optional>

class QMessageBox;

namespace tesserine {

// The alerts of a check the user started. Each runs modally; the make functions build them
// without running them.

// Says the check failed; its first button opens the downloads page.
void showUnavailableAlert();
std::unique_ptr<QMessageBox> makeUnavailableAlert();
// Says this version is the newest, with the feed's offer and its button when there is one.
void showUpToDateAlert(const std::optional<VersionCheckOffer> &offer);
std::unique_ptr<QMessageBox> makeUpToDateAlert(const std::optional<VersionCheckOffer> &offer);

// A button title shown as it is: an ampersand is not taken for a keyboard mnemonic.
QString literalButtonTitle(const QString &title);

} // namespace tesserine
