// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "settings/SettingsPlacement.h"

#include <QTest>

using namespace tesserine;
using namespace tesserine::SettingsPlacement;

using OptionalRect = std::optional<QRect>;
using OptionalPoint = std::optional<QPoint>;
// Lets the optional values be stored in the QVariant cells of the test tables. The macro has to
// stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(OptionalRect)
Q_DECLARE_METATYPE(OptionalPoint)

namespace {

// Coordinates start at the top left with y growing downwards, so the usable area ends at x 1280
// and y 800.
const QRect screen(0, 0, 1280, 800);
// Below a 30-point top panel.
const QRect belowPanel(0, 30, 1280, 770);
// The window manager's frame: borders of 1, a title bar of 20, a bottom handle of 5.
const QMargins frame(1, 20, 1, 5);

} // namespace

// Checks the window arithmetic with plain rectangles, so no window or screen is needed. One
// function finds the origin for a window opening over the board, the other the new frame when the
// content's height changes. In both, an empty optional as the result means there is no position to
// apply, while an empty visible area means there is nothing to clamp to.
class TestSettingsPlacement : public QObject {
    Q_OBJECT

private slots:
    // The origin is the reference's origin plus half the difference in size: (1280 - 482) / 2 =
    // 399 and (800 - 520) / 2 = 140. It is then clamped to stay 8 points inside the visible area.
    void placedOverBoard_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("reference");
        QTest::addColumn<OptionalRect>("visible");
        QTest::addColumn<OptionalPoint>("origin");

        const QSize window(482, 520);
        QTest::newRow("centred over a full-screen board")
            << window << screen << OptionalRect(screen) << OptionalPoint(QPoint(399, 140));
        // Centring gives 900 + (380 - 482) / 2 = 849, and the right limit is 1280 - 482 - 8 = 790.
        QTest::newRow("board at the right edge: kept 8 points inside")
            << window << QRect(900, 0, 380, 800) << OptionalRect(screen) << OptionalPoint(QPoint(790, 140));
        QTest::newRow("board hanging off the left edge")
            << window << QRect(-300, 0, 400, 800) << OptionalRect(screen) << OptionalPoint(QPoint(8, 140));
        // Centring gives y 640, and the bottom limit is 800 - 520 - 8 = 272.
        QTest::newRow("board low on the screen: bottom margin")
            << window << QRect(0, 500, 1280, 800) << OptionalRect(screen) << OptionalPoint(QPoint(399, 272));
        // Both margins can't hold here. The bottom limit is 800 - 900 - 8 = -108, but the top
        // limit of 8 wins, which keeps the title bar in view.
        QTest::newRow("taller than the screen: against the top margin")
            << QSize(482, 900) << screen << OptionalRect(screen) << OptionalPoint(QPoint(399, 8));
        // Horizontally the far edge wins instead: 1280 - 1400 - 8 = -128, not 8. The order of the
        // two clamps therefore differs between the axes.
        QTest::newRow("wider than the screen: against the right margin")
            << QSize(1400, 520) << screen << OptionalRect(screen) << OptionalPoint(QPoint(-128, 140));
        // Centring gives 35 and the bottom limit 32; the top limit, 30 + 8 = 38, overrides both.
        QTest::newRow("top panel: margin below it")
            << QSize(482, 760) << belowPanel << OptionalRect(belowPanel) << OptionalPoint(QPoint(399, 38));
        QTest::newRow("no screen: centred, not clamped")
            << window << QRect(-300, 0, 400, 800) << OptionalRect() << OptionalPoint(QPoint(-341, 140));
        QTest::newRow("reference 1 point wide: only centred")
            << window << QRect(0, 0, 1, 800) << OptionalRect(screen) << OptionalPoint();
        QTest::newRow("reference 1 point tall: only centred")
            << window << QRect(0, 0, 800, 1) << OptionalRect(screen) << OptionalPoint();
        QTest::newRow("no reference") << window << QRect() << OptionalRect(screen) << OptionalPoint();
    }
    void placedOverBoard()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, reference);
        QFETCH(OptionalRect, visible);
        QFETCH(OptionalPoint, origin);
        QCOMPARE(SettingsPlacement::placedOverBoard(size, reference, visible), origin);
    }

    // The fitted height is the content plus the frame's 20 + 5, so 600 becomes 625. Width stays
    // the same, and the top edge moves only when the result would leave the visible area.
    void fittedFrame_data()
    {
        QTest::addColumn<QRect>("current");
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<OptionalRect>("visible");
        QTest::addColumn<OptionalRect>("fitted");

        // 495 points of content in the frame.
        const QRect current(399, 150, 482, 520);
        QTest::newRow("taller content: top edge kept")
            << current << 600 << OptionalRect(screen) << OptionalRect(QRect(399, 150, 482, 625));
        QTest::newRow("shorter content: top edge kept")
            << current << 200 << OptionalRect(screen) << OptionalRect(QRect(399, 150, 482, 225));
        QTest::newRow("same height") << current << 495 << OptionalRect(screen) << OptionalRect();
        QTest::newRow("1 point taller: not moved") << current << 496 << OptionalRect(screen) << OptionalRect();
        QTest::newRow("1 point shorter: not moved") << current << 494 << OptionalRect(screen) << OptionalRect();
        QTest::newRow("2 points taller") << current << 497 << OptionalRect(screen)
                                         << OptionalRect(QRect(399, 150, 482, 522));
        // The 1-point tolerance is tested before any clamping, so a frame that is already off the
        // screen stays there.
        QTest::newRow("1 point change outside the screen: still not moved")
            << QRect(-50, 700, 482, 520) << 496 << OptionalRect(screen) << OptionalRect();
        // Height is capped first, at 800 - 24 = 776, and then the frame moves up until its bottom
        // meets 800, which gives y 24.
        QTest::newRow("taller than the screen: visible height less 24")
            << current << 2000 << OptionalRect(screen) << OptionalRect(QRect(399, 24, 482, 776));
        QTest::newRow("taller than the area below a panel")
            << current << 2000 << OptionalRect(belowPanel) << OptionalRect(QRect(399, 54, 482, 746));
        // The bottom edge would be 500 + 425 = 925, so y becomes 800 - 425 = 375. Unlike the
        // opening position, this clamp leaves no 8-point margin.
        QTest::newRow("would reach below the screen: moved up")
            << QRect(399, 500, 482, 225) << 400 << OptionalRect(screen) << OptionalRect(QRect(399, 375, 482, 425));
        QTest::newRow("off the left edge: moved in")
            << QRect(-60, 150, 482, 225) << 400 << OptionalRect(screen) << OptionalRect(QRect(0, 150, 482, 425));
        QTest::newRow("off the right edge: moved in")
            << QRect(1000, 150, 482, 225) << 400 << OptionalRect(screen) << OptionalRect(QRect(798, 150, 482, 425));
        // Without a visible area neither the height cap nor the move applies: 2000 + 25 = 2025.
        QTest::newRow("no screen: as computed")
            << current << 2000 << OptionalRect() << OptionalRect(QRect(399, 150, 482, 2025));
    }
    void fittedFrame()
    {
        QFETCH(QRect, current);
        QFETCH(int, contentHeight);
        QFETCH(OptionalRect, visible);
        QFETCH(OptionalRect, fitted);
        QCOMPARE(SettingsPlacement::fittedFrame(current, frame, contentHeight, visible), fitted);
    }
};

QTEST_APPLESS_MAIN(TestSettingsPlacement)
#include "test_settings_placement.moc"
