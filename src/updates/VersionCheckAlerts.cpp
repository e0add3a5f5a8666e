// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "updates/VersionCheckAlerts.h"

#include "platform/ProductLink.h"
#include "updates/ApplicationInfo.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace tesserine {

namespace {

// Texts from the feed are never read as markup.
void usePlainText(QMessageBox &box)
{
    // This reaches the main text only. The informative text has a label of its own, which exists
    // only once that text is set, so the make functions call this after setting their texts.
    box.setTextFormat(Qt::PlainText);
    for (QLabel *label : box.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
}

} // namespace

// Qt draws a doubled ampersand as a single one: "Tips & Tricks" becomes "Tips && Tricks" here and
// appears as written.
QString literalButtonTitle(const QString &title)
{
    QString literal = title;
    return literal.replace(QLatin1Char('&'), QLatin1String("&&"));
}

std::unique_ptr<QMessageBox> makeUnavailableAlert()
{
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(appDisplayName());
    box->setText(qtTrId("updates.alert.unavailable.title"));
    box->setInformativeText(qtTrId("updates.alert.unavailable.message").arg(appShortVersion()));
    QPushButton *openPage = box->addButton(qtTrId("updates.alert.openPage"), QMessageBox::AcceptRole);
    box->addButton(qtTrId("updates.alert.ignore"), QMessageBox::RejectRole);
    box->setDefaultButton(openPage);
    usePlainText(*box);
    return box;
}

void showUnavailableAlert()
{
    // The box has to outlive exec(), because the clicked button is read from it afterwards.
    const std::unique_ptr<QMessageBox> box = makeUnavailableAlert();
    box->exec();
    // The role identifies the choice, so translated titles don't matter. The ignore button has
    // RejectRole and leads nowhere.
    if (box->clickedButton() && box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole)
        openProductLink(ProductLink::Downloads);
}

std::unique_ptr<QMessageBox> makeUpToDateAlert(const std::optional<VersionCheckOffer> &offer)
{
    auto box = std::make_unique<QMessageBox>();
    const QIcon icon = QApplication::windowIcon();
    // A null icon would give an empty pixmap, so the standard symbol stands in for it.
    if (icon.isNull())
        box->setIcon(QMessageBox::Information);
    else
        box->setIconPixmap(icon.pixmap(64, 64));
    box->setWindowTitle(appDisplayName());
    box->setText(qtTrId("updates.alert.upToDate.title"));
    // Name and version fill one placeholder together, for example "Tesserine 1.0" when the build
    // gives neither.
    QString message =
        qtTrId("updates.alert.upToDate.message").arg(appDisplayName() + QLatin1Char(' ') + appShortVersion());
    // A message box has no room of its own for more content: the offer is the informative text's
    // second paragraph.
    if (offer)
        message += QStringLiteral("\n\n") + offer->sentence;
    box->setInformativeText(message);
    QPushButton *ok = box->addButton(qtTrId("buttonOK"), QMessageBox::AcceptRole);
    // ActionRole sets this button apart from OK, which has AcceptRole; showUpToDateAlert() relies
    // on the difference.
    if (offer)
        box->addButton(literalButtonTitle(offer->button), QMessageBox::ActionRole);
    // With OK as both default and escape button, pressing Enter at once, pressing Esc or closing
    // the window does not open the offer's address.
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    usePlainText(*box);
    return box;
}

void showUpToDateAlert(const std::optional<VersionCheckOffer> &offer)
{
    const std::unique_ptr<QMessageBox> box = makeUpToDateAlert(offer);
    box->exec();
    // The offer is tested first because its address is dereferenced below.
    if (offer && box->clickedButton() && box->buttonRole(box->clickedButton()) == QMessageBox::ActionRole)
        QDesktopServices::openUrl(offer->url);
}

} // namespace tesserine
