// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "aux_windows/RatingPrompt.h"

#include "aux_windows/RatingAlert.h"
#include "platform/Clock.h"
#include "platform/MainScheduler.h"
#include "platform/UserDefaults.h"
#include "updates/ApplicationInfo.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

namespace tesserine {

// Decides when to ask for a rating and does so. The first launch date stored here starts the
// waiting period; schedulePrompt then delays a check, presentPromptIfDue fetches an offer, and the
// alert follows if the conditions still hold. They are tested again after each wait, because the
// stored values and the windows may have changed.
void recordFirstLaunch(UserDefaults &defaults, const Clock &clock)
{
    if (!defaults.contains(firstLaunchDateKey))
        defaults.setDate(firstLaunchDateKey, clock.now().toDateTime());
}

bool canPresentPrompt()
{
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    // Application-modal and window-modal windows alike (a dialog over one window is the sheet).
    if (QGuiApplication::modalWindow() || QApplication::activeModalWidget())
        return false;
    for (const QWindow *window : QGuiApplication::topLevelWindows()) {
        // Hidden windows remain in the top-level list, so a closed modal dialog must not count.
        if (window->isVisible() && window->modality() != Qt::NonModal)
            return false;
    }
    return true;
}

RatingPrompt::RatingPrompt(RatingPromptEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{
    // Only these two functions get defaults. A missing store, clock, scheduler or fetchOffer
    // instead means that no prompt appears.
    if (!m_environment.canPresent)
        m_environment.canPresent = canPresentPrompt;
    if (!m_environment.showAlert)
        m_environment.showAlert = showRatingAlert;
}

bool RatingPrompt::isPromptDue() const
{
    const UserDefaults *defaults = m_environment.defaults;
    if (!defaults || !m_environment.clock)
        return false;
    const Date now = m_environment.clock->now();
    const std::optional<QDateTime> firstLaunch = defaults->dateValue(firstLaunchDateKey);
    // Without a stored first launch nothing is due. The limit is 604800 seconds, and exactly that
    // much passes; a clock set back gives a negative difference and blocks the prompt.
    if (!firstLaunch || now - Date::fromDateTime(*firstLaunch) < firstUseSeconds)
        return false;
    if (defaults->integerForKey(ratingSignificantActionCountKey) < minimumCopies)
        return false;
    const std::optional<QDateTime> lastPrompt = defaults->dateValue(ratingPromptDateKey);
    // Having no earlier prompt passes; otherwise 10368000 seconds must have gone by.
    if (lastPrompt && now - Date::fromDateTime(*lastPrompt) < repeatSeconds)
        return false;
    const std::optional<QString> lastVersion = defaults->stringValue(ratingPromptVersionKey);
    return !lastVersion || *lastVersion != appShortVersion();
}

void RatingPrompt::schedulePrompt()
{
    if (m_pendingPrompt || !isPromptDue() || m_noOfferThisRun || !m_environment.scheduler)
        return;
    m_pendingPrompt = true;
    // The QPointer turns the callback into a no-op if this object is destroyed during the delay.
    m_environment.scheduler->after(delaySeconds, [self = QPointer<RatingPrompt>(this)] {
        if (!self)
            return;
        // Cleared before the check, so a prompt that cannot appear now can be scheduled again by a
        // later call.
        self->m_pendingPrompt = false;
        self->presentPromptIfDue();
    });
}

void RatingPrompt::presentPromptIfDue()
{
    if (!isPromptDue() || !m_environment.canPresent() || m_noOfferThisRun || !m_environment.fetchOffer)
        return;
    m_environment.fetchOffer([self = QPointer<RatingPrompt>(this)](std::optional<VersionCheckOffer> offer) {
        if (!self)
            return;
        // The wait may have changed everything: another prompt, another window in front.
        if (!self->isPromptDue() || !self->m_environment.canPresent())
            return;
        if (!offer) {
            // Blocks further scheduling and fetching for the life of this object; nothing is
            // stored, so the next run may try again.
            self->m_noOfferThisRun = true;
            return;
        }
        // Recorded first, so that however the alert is dismissed, it counts as shown.
        UserDefaults &defaults = *self->m_environment.defaults;
        // The default alert runs a nested event loop, in which a second fetch may deliver its
        // offer. The date and version stored by then make isPromptDue false for it, so no second
        // alert opens.
        defaults.setDate(ratingPromptDateKey, self->m_environment.clock->now().toDateTime());
        defaults.setString(ratingPromptVersionKey, appShortVersion());
        self->m_environment.showAlert(*offer);
    });
}

} // namespace tesserine
