// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "updates/VersionFeed.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace tesserine {

class RatingStarRow;

// The rating prompt: an alert with the application's icon, a title naming this version, a row of
// stars above the feed's sentence, and two buttons, OK and the feed's own. A message box cannot
// hold the stars, so this is a dialog laid out like one.
class RatingAlert : public QDialog {
    Q_OBJECT

public:
    // exec() gives this when the offer's button was chosen.
    static constexpr int offerChosen = 2;

    explicit RatingAlert(const VersionCheckOffer &offer, QWidget *parent = nullptr);

    RatingStarRow *starRow() const { return m_stars; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *sentenceLabel() const { return m_sentence; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *offerButton() const { return m_offerButton; }

private:
    RatingStarRow *m_stars = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_sentence = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_offerButton = nullptr;
};

// Runs the alert modally; the offer's button opens the offer's address in the browser.
void showRatingAlert(const VersionCheckOffer &offer);

} // namespace tesserine
