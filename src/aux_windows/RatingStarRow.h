// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QList>
#include <QWidget>

class QToolButton;

namespace tesserine {

// Five star buttons in a row. Clicking a star fills it and every star before it; clicking the
// last filled star again empties them all. What the user chose is not read by anyone: the stars
// are a gesture, the alert's buttons decide.
class RatingStarRow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int filledCount READ filledCount NOTIFY filledCountChanged)

public:
    static constexpr int starCount = 5;

    explicit RatingStarRow(QWidget *parent = nullptr);

    int filledCount() const { return m_filledCount; }
    // In order, tags 1 to 5.
    const QList<QToolButton *> &buttons() const { return m_buttons; }
    // Whether the star with that tag (1 to 5) is drawn filled.
    bool isFilled(int tag) const { return m_filledCount >= 1 && tag <= m_filledCount; }

public slots:
    void choose(int tag);

signals:
    void filledCountChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    int m_filledCount = 0;
    QList<QToolButton *> m_buttons;
};

} // namespace tesserine
