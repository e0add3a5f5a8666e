// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board_window/BoardFrame.h"
#include "platform/fake/FakeUserDefaults.h"

#include <QTest>

using namespace tesserine;

// Checks how the board window's frame is kept as text, read back and fitted to a screen, using
// integer rectangles and a fake defaults store instead of a window. The tests follow the data:
// text is parsed and written, a stored value becomes a saved frame or nothing, and a frame is then
// placed in a visible area, on showing or on a later refit. An empty optional stands for absent,
// malformed and too small values alike, so showing has a single fallback to handle.
Q_DECLARE_METATYPE(std::optional<QRect>)

namespace {
const QString key = QStringLiteral("TesserineWindowFrame");
}

class TestBoardFrame : public QObject {
    Q_OBJECT

private slots:
    void parsesTheRectangleTextForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QRect>>("expected");
        const std::optional<QRect> none;
        QTest::newRow("written form") << QStringLiteral("{{10, 20}, {500, 400}}")
                                      << std::optional(QRect(10, 20, 500, 400));
        // Origins may be negative, as for a screen placed left of or above the main one.
        QTest::newRow("negative origin") << QStringLiteral("{{-1440, -25}, {1440, 875}}")
                                         << std::optional(QRect(-1440, -25, 1440, 875));
        // Spaces are optional and fractions are rounded, not cut off: 10.4 gives 10, 20.6 gives 21
        // and 500.5 gives 501.
        QTest::newRow("no spaces, fractions")
            << QStringLiteral("{{10.4,20.6},{500.5,400}}") << std::optional(QRect(10, 21, 501, 400));
        QTest::newRow("empty") << QString() << none;
        QTest::newRow("garbage") << QStringLiteral("frame") << none;
        QTest::newRow("three numbers") << QStringLiteral("{{1, 2}, {3}}") << none;
        // The whole text has to match; a valid rectangle followed by anything else is rejected
        // rather than read in part.
        QTest::newRow("trailing junk") << QStringLiteral("{{1, 2}, {3, 4}} x") << none;
        // 1e12 is a well-formed number but does not fit the int coordinates of a QRect, so it has
        // to be refused before conversion.
        QTest::newRow("beyond any screen") << QStringLiteral("{{1e12, 0}, {500, 400}}") << none;
    }
    void parsesTheRectangleTextForm()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QRect>, expected);
        QCOMPARE(rectFromString(text), expected);
    }

    void writesWhatItReads()
    {
        const QRect frame(-300, 25, 1280, 775);
        QCOMPARE(rectToString(frame), QStringLiteral("{{-300, 25}, {1280, 775}}"));
        // The round trip guards the pair: a change to the written form that the parser does not
        // follow would lose the saved frame.
        QCOMPARE(rectFromString(rectToString(frame)), std::optional(frame));
    }

    void savedFrameBelowTheMinimumIsIgnored_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::optional<QRect>>("expected");
        QTest::newRow("absent") << QVariant() << std::optional<QRect>();
        QTest::newRow("300 x 200") << QVariant(QStringLiteral("{{0, 0}, {300, 200}}")) << std::optional<QRect>();
        // This row and the next miss the minimum by one in a single dimension, so width and height
        // must each be checked. The row after them shows that 420 x 320 itself is accepted.
        QTest::newRow("419 wide") << QVariant(QStringLiteral("{{0, 0}, {419, 320}}")) << std::optional<QRect>();
        QTest::newRow("319 high") << QVariant(QStringLiteral("{{0, 0}, {420, 319}}")) << std::optional<QRect>();
        QTest::newRow("exactly the minimum")
            << QVariant(QStringLiteral("{{5, 6}, {420, 320}}")) << std::optional(QRect(5, 6, 420, 320));
        QTest::newRow("not text") << QVariant(qint64(42)) << std::optional<QRect>();
        QTest::newRow("unparsable") << QVariant(QStringLiteral("{{a, b}, {c, d}}")) << std::optional<QRect>();
    }
    void savedFrameBelowTheMinimumIsIgnored()
    {
        QFETCH(QVariant, stored);
        QFETCH(std::optional<QRect>, expected);
        FakeUserDefaults defaults;
        // An invalid variant stands for a key that was never written, so the store is left
        // untouched for that row.
        if (stored.isValid())
            defaults.seed(key, stored);
        QCOMPARE(savedBoardFrame(defaults, key), expected);
    }

    void showFrameFitsTheVisibleArea_data()
    {
        QTest::addColumn<std::optional<QRect>>("saved");
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QRect>("expected");
        const QRect visible(0, 25, 1280, 775);
        QTest::newRow("no saved frame fills the visible area") << std::optional<QRect>() << visible << visible;
        QTest::newRow("saved frame inside")
            << std::optional(QRect(100, 100, 600, 400)) << visible << QRect(100, 100, 600, 400);
        // The size is cut to 1280 x 775 first; a frame that fills the area can then only start at
        // its origin, (0, 25).
        QTest::newRow("saved frame larger than the screen")
            << std::optional(QRect(-50, 0, 3000, 2000)) << visible << visible;
        // The size is kept and the frame moves back to the nearest fit: x = 1280 - 600 = 680 and y
        // = 25 + 775 - 400 = 400.
        QTest::newRow("saved frame of a screen that is gone")
            << std::optional(QRect(2000, 900, 600, 400)) << visible << QRect(680, 400, 600, 400);
        QTest::newRow("left of the visible area")
            << std::optional(QRect(-900, 10, 600, 400)) << visible << QRect(0, 25, 600, 400);
        QTest::newRow("second screen") << std::optional(QRect(100, 100, 600, 400)) << QRect(1280, 0, 1920, 1080)
                                       << QRect(1280, 100, 600, 400);
        // The visible area takes precedence over the 420 x 320 minimum, so the frame may be
        // smaller than a saved one is allowed to be.
        QTest::newRow("screen smaller than the minimum")
            << std::optional<QRect>() << QRect(0, 0, 400, 300) << QRect(0, 0, 400, 300);
    }
    void showFrameFitsTheVisibleArea()
    {
        QFETCH(std::optional<QRect>, saved);
        QFETCH(QRect, visible);
        QFETCH(QRect, expected);
        QCOMPARE(showFrame(saved, visible), expected);
    }

    void refitPullsTheWindowBackInside_data()
    {
        QTest::addColumn<QRect>("current");
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("unchanged") << QRect(0, 25, 1280, 775) << QRect(0, 25, 1280, 775) << QRect(0, 25, 1280, 775);
        QTest::newRow("screen shrank") << QRect(0, 0, 1920, 1080) << QRect(0, 25, 1280, 775) << QRect(0, 25, 1280, 775);
        QTest::newRow("moved off the right")
            << QRect(1000, 100, 600, 400) << QRect(0, 0, 1280, 800) << QRect(680, 100, 600, 400);
        // Unlike savedBoardFrame, which rejects a frame that is too small, a refit enlarges it and
        // keeps its origin when there is room.
        QTest::newRow("grown to the minimum")
            << QRect(10, 10, 100, 100) << QRect(0, 0, 1280, 800) << QRect(10, 10, 420, 320);
    }
    void refitPullsTheWindowBackInside()
    {
        QFETCH(QRect, current);
        QFETCH(QRect, visible);
        QFETCH(QRect, expected);
        QCOMPARE(refitFrame(current, visible), expected);
    }
};

QTEST_GUILESS_MAIN(TestBoardFrame)
#include "test_board_frame.moc"
