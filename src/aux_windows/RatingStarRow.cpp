// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "aux_windows/RatingStarRow.h"

#include "platform/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace tesserine {

namespace {

// Builds a row of star buttons and redraws them from one stored count. The constructor makes the
// buttons once; a click goes through choose(), which updates the count, has refresh() repaint all
// stars, then signals. Palette changes reach refresh() too, without a signal.
constexpr int buttonSize = 28;
constexpr int glyphSize = 20;

QString starGlyph(bool filled)
{
    // Must agree with the constructor's font test: without a symbol font the buttons keep their
    // default font, so plain Unicode stars are used.
    if (symbolFontFamily().isEmpty())
        return filled ? QStringLiteral("\u2605") : QStringLiteral("\u2606");
    return symbolGlyph(filled ? QStringLiteral("star.fill") : QStringLiteral("star"));
}

} // namespace

RatingStarRow::RatingStarRow(QWidget *parent) : QWidget(parent)
{
    // Five 28-pixel buttons and four 8-pixel gaps take 172; the two stretches share the other 24.
    setFixedSize(196, 32);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch();
    for (int tag = 1; tag <= starCount; ++tag) {
        auto *button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFixedSize(buttonSize, buttonSize);
        button->setFocusPolicy(Qt::TabFocus);
        if (!symbolFontFamily().isEmpty())
            button->setFont(symbolFont(glyphSize));
        button->setAccessibleName(qtTrId("ratingShare.stars", tag));
        connect(button, &QToolButton::clicked, this, [this, tag] { choose(tag); });
        layout->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons.append(button);
    }
    layout->addStretch();
    refresh();
}

void RatingStarRow::choose(int tag)
{
    // With 3 filled, tag 3 gives 0 and tag 2 gives 2. The tag isn't range-checked.
    m_filledCount = tag == m_filledCount ? 0 : tag;
    refresh();
    emit filledCountChanged();
}

void RatingStarRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The buttons hold explicit colours, so they must be recoloured here.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void RatingStarRow::refresh()
{
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    for (int i = 0; i < m_buttons.size(); ++i) {
        QToolButton *button = m_buttons[i];
        const bool filled = isFilled(i + 1);
        button->setText(starGlyph(filled));
        QPalette buttonPalette = button->palette();
        buttonPalette.setColor(QPalette::ButtonText, filled ? accent : secondary);
        button->setPalette(buttonPalette);
    }
}

} // namespace tesserine
