// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/UserDefaultsKeys.h"
#include "updates/VersionFeed.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace tesserine {

class Clock;
class MainScheduler;
class UserDefaults;

// The keys are spelt in platform/UserDefaultsKeys.h.
inline const QString &firstLaunchDateKey = DefaultsKeys::firstLaunchDate.name;
inline const QString &ratingPromptDateKey = DefaultsKeys::ratingPromptDate.name;
inline const QString &ratingPromptVersionKey = DefaultsKeys::ratingPromptVersion.name;
// Copies back since installation, counted by the board.
inline const QString &ratingSignificantActionCountKey = DefaultsKeys::significantActionCount.name;

// Stores the date of the very first launch; later launches leave it alone.
void recordFirstLaunch(UserDefaults &defaults, const Clock &clock);

// Whether a prompt may appear over the application now: it is active and shows no modal
// window and no window-modal dialog.
bool canPresentPrompt();

struct RatingPromptEnvironment {
    UserDefaults *defaults = nullptr;
    Clock *clock = nullptr;
    MainScheduler *scheduler = nullptr;
    // Hands the feed's offer (or none) to its argument later; the version check's fetchOffer.
    std::function<void(std::function<void(std::optional<VersionCheckOffer>)>)> fetchOffer;
    // canPresentPrompt unless replaced.
    std::function<bool()> canPresent;
    // showRatingAlert unless replaced.
    std::function<void(const VersionCheckOffer &)> showAlert;
};

// Asks, at most once per version and at most every 120 days, for a rating, once the user has had
// the application for a week and copied tiles back at least 15 times. What the prompt says and
// where its second button leads come from the version feed's offer; without one there is no
// prompt, and no further attempt until the next launch.
class RatingPrompt : public QObject {
    Q_OBJECT

public:
    static constexpr double delaySeconds = 1.5;
    static constexpr double firstUseSeconds = 7 * 24 * 3600;
    static constexpr double repeatSeconds = 120 * 24 * 3600;
    static constexpr qint64 minimumCopies = 15;

    explicit RatingPrompt(RatingPromptEnvironment environment, QObject *parent = nullptr);

    // All four conditions, in order: a week since the first launch, 15 copies back, 120 days
    // since the last prompt, and no prompt yet for this version.
    bool isPromptDue() const;
    // After a copy back: the prompt 1.5 seconds later, unless one is already scheduled.
    void schedulePrompt();
    // Fetches the offer and, if the prompt is still due and can be shown, records it and shows it.
    void presentPromptIfDue();

    bool hasPendingPrompt() const { return m_pendingPrompt; }
    bool noOfferThisRun() const { return m_noOfferThisRun; }

private:
    RatingPromptEnvironment m_environment;
    bool m_pendingPrompt = false;
    bool m_noOfferThisRun = false;
};

} // namespace tesserine
