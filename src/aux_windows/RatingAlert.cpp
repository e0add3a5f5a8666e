// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "aux_windows/RatingAlert.h"

#include "aux_windows/RatingStarRow.h"
#include "updates/ApplicationInfo.h"
#include "updates/VersionCheckAlerts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tesserine {

namespace {
// Lays out the rating dialog and runs it. The constructor fills a grid of icon, title, stars with
// sentence, and buttons; the button clicked becomes the dialog's result, and showRatingAlert opens
// the offer's address only for the offer button.
constexpr int accessoryWidth = 360;
}

RatingAlert::RatingAlert(const VersionCheckOffer &offer, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(appDisplayName());
    setModal(true);

    // The same grid as a message box: the icon on the left, the texts on its right, the buttons
    // below across the width.
    auto *grid = new QGridLayout(this);
    // Keeps the dialog at its size hint, so it follows the wrapped texts and the user cannot
    // resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setHorizontalSpacing(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) * 2);
    grid->setVerticalSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing) * 2);

    auto *icon = new QLabel(this);
    const QIcon appIcon = QApplication::windowIcon();
    const QIcon shown = appIcon.isNull() ? style()->standardIcon(QStyle::SP_MessageBoxInformation) : appIcon;
    icon->setPixmap(shown.pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // Spans rows 0 and 1, beside the title and the stars with their sentence; the buttons take row
    // 2 across both columns.
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);

    m_title =
        new QLabel(qtTrId("ratingShare.title").arg(appDisplayName() + QLatin1Char(' ') + appShortVersion()), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    grid->addWidget(m_title, 0, 1);

    auto *accessory = new QWidget(this);
    // A fixed width gives the wrapped sentence a definite line length, from which its height
    // follows.
    accessory->setFixedWidth(accessoryWidth);
    auto *stack = new QVBoxLayout(accessory);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    m_stars = new RatingStarRow(accessory);
    stack->addWidget(m_stars, 0, Qt::AlignHCenter);
    m_sentence = new QLabel(offer.sentence, accessory);
    // From the feed: shown as it stands, never as markup.
    m_sentence->setTextFormat(Qt::PlainText);
    m_sentence->setWordWrap(true);
    m_sentence->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Keeps 18 pixels for the sentence even when it is empty.
    m_sentence->setMinimumHeight(18);
    stack->addWidget(m_sentence);
    grid->addWidget(accessory, 1, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(qtTrId("buttonOK"), QDialogButtonBox::AcceptRole);
    m_offerButton = buttons->addButton(literalButtonTitle(offer.button), QDialogButtonBox::ActionRole);
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    // An auto-default button becomes the default when it gets the focus. With that off, Enter
    // still means OK while the offer button is focused.
    m_offerButton->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // An ActionRole button does not close the dialog by itself. The result 2 differs from
    // QDialog's Rejected (0) and Accepted (1), so the caller can tell the offer from OK.
    connect(m_offerButton, &QPushButton::clicked, this, [this] { done(offerChosen); });
    grid->addWidget(buttons, 2, 0, 1, 2);
    m_ok->setFocus();
}

void showRatingAlert(const VersionCheckOffer &offer)
{
    RatingAlert alert(offer);
    // Blocks in a nested event loop until the dialog ends. OK gives 1, Escape or the title bar's
    // close button 0, and neither opens anything.
    if (alert.exec() == RatingAlert::offerChosen)
        QDesktopServices::openUrl(offer.url);
}

} // namespace tesserine
