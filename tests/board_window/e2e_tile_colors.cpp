// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The installed application under Xvfb + openbox with a private HOME: a swatch of the colour
// popover colours a tile, and the colour dialog opens above the board with the keyboard, under
// openbox alone and with a compositing manager beside it, and gives the tile a custom colour.
// Screenshots land in <build>/tests/screenshots/ for a person to look at.
#include "support/EndToEnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tesserine;
using namespace tesserine::test;

namespace {

// The popover and bar as the tile view lays them out.
constexpr int buttonSize = 32;
constexpr int buttonSpacing = 8;
constexpr int barGap = 6;
constexpr int arrowHeight = 9;
constexpr int swatchSize = 28;
constexpr int swatchPitch = swatchSize + 6;
constexpr int pickerPadding = 10;
constexpr int pickerWidth = 3 * swatchSize + 2 * 6 + 2 * pickerPadding;
const char dialogTitle[] = "Tile Colour";

// The card's gradient at a fraction of its height: 22 % towards white at the top, 10 % towards
// black at the bottom.
QColor cardColourAt(const QColor &fill, double fraction)
{
    const auto channel = [fraction](int value) {
        const double top = value + (255 - value) * 0.22;
        const double bottom = value * 0.9;
        return qRound(top + (bottom - top) * fraction);
    };
    return QColor(channel(fill.red()), channel(fill.green()), channel(fill.blue()));
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &color)
{
    return QStringLiteral("(%1, %2, %3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

} // namespace

class TileColorsEndToEnd : public QObject {
    Q_OBJECT

public:
    explicit TileColorsEndToEnd(EndToEnd &environment) : m_home(environment.home()), m_session(environment.session()) {}

private:
    IsolatedHome &m_home;
    X11Session &m_session;
    std::unique_ptr<InstalledBuild> m_installed;
    QString m_binary;
    QProcess *m_app = nullptr;
    QString m_window;
    QString m_screenshots;

    QJsonArray boardTiles() const { return savedRecords(m_home); }
    QJsonObject firstTile() const
    {
        const QJsonArray tiles = boardTiles();
        return tiles.isEmpty() ? QJsonObject() : tiles.first().toObject();
    }
    // Client windows from the bottom of the stack to the top.
    QList<qulonglong> stacking() const
    {
        const QString out =
            QString::fromUtf8(xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}).out);
        QList<qulonglong> windows;
        for (const auto &match : QRegularExpression(QStringLiteral("0x[0-9a-f]+")).globalMatch(out))
            windows.append(match.captured(0).toULongLong(nullptr, 16));
        return windows;
    }
    // Whether the board is among the application's visible windows. The dialog is one of them
    // too, and the order xdotool lists them in follows the window manager's stacking, so the first
    // of them is not necessarily the board.
    bool boardIsVisible() const
    {
        const QByteArray out = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--pid"), QString::number(m_app->processId())})
                                   .out;
        for (const QByteArray &line : out.split('\n')) {
            if (QString::fromUtf8(line.trimmed()) == m_window)
                return true;
        }
        return false;
    }
    // Where the first tile's card lies on the screen.
    QRect firstCard() const { return cardOnScreen(firstTile(), windowGeometry(m_window)); }
    // The colour button of a plain tile's bar is its third: edit, make rich, colours.
    QPoint colorButton(const QRect &card) const
    {
        return QPoint(card.x() + 2 * (buttonSize + buttonSpacing) + buttonSize / 2, card.y() - barGap - buttonSize / 2);
    }
    // Cell i of the popover hanging from that button: 0 to 13 the palette, 14 the rainbow.
    QPoint swatch(const QRect &card, int i) const
    {
        const QPoint button = colorButton(card);
        const int left = button.x() - pickerWidth / 2 + pickerPadding + swatchSize / 2;
        const int top = button.y() + buttonSize / 2 + arrowHeight + pickerPadding + swatchSize / 2;
        return QPoint(left + (i % 3) * swatchPitch, top + (i / 3) * swatchPitch);
    }
    QString screenshot(const QString &name)
    {
        const QString path = m_screenshots + QLatin1Char('/') + name;
        return saveScreenshot(path) ? path : QString();
    }
    bool click(QPoint point)
    {
        return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                        QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("1")})
            .ok();
    }
    // The card near its right edge, away from its text, as drawn in the screenshot at path.
    QColor drawnCardColour(const QString &path, const QRect &card, double fraction) const
    {
        const QImage image(path);
        return image.pixelColor(card.right() - 14, card.y() + qRound(card.height() * fraction));
    }
    void openPopover(const QRect &card)
    {
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(card.center().x()),
                         QString::number(card.center().y())})
                    .ok());
        // The bar comes with the hover; a click before it is drawn lands on the empty board.
        QTest::qWait(400);
        QVERIFY(click(colorButton(card)));
        QTest::qWait(500);
    }
    // Opens the dialog from the popover's rainbow swatch; returns its window.
    QString openDialog(const QRect &card)
    {
        openPopover(card);
        if (!click(swatch(card, 14)))
            return {};
        QString dialog;
        (void)QTest::qWaitFor(
            [&] {
                dialog = firstVisibleWindow({QStringLiteral("--name"), QString::fromLatin1(dialogTitle)});
                return !dialog.isEmpty();
            },
            8000);
        return dialog;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareInstalledApplicationRun(m_home));
        m_screenshots = QStringLiteral(TESSERINE_BINARY_DIR "/tests/screenshots");
        QVERIFY(QDir().mkpath(m_screenshots));
        m_installed = std::make_unique<InstalledBuild>(QStringLiteral("colors"));
        QVERIFY2(m_installed->isReady(), qPrintable(m_installed->errorString()));
        m_binary = m_installed->binary();

        // A copy hides the board after it, unless the colour dialog is on screen.
        QVERIFY(QDir().mkpath(m_home.configHome() + QStringLiteral("/Tesserine")));
        QFile defaults(m_home.configHome() + QStringLiteral("/Tesserine/user-defaults.json"));
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        defaults.write(R"({"format": 1, "values": {"TesserineHidesAfterCopy": {"type": "bool", "value": true}}})");
        defaults.close();

        m_app = new QProcess(this);
        QVERIFY(startForwardingErrors(*m_app, m_binary));
        m_window = waitForVisibleWindowOf(m_app->processId());
        QVERIFY(!m_window.isEmpty());

        // A copy from another application in front.
        QProcess *xterm = m_session.startBackground(QStringLiteral("xterm"),
                                                    {QStringLiteral("-geometry"), QStringLiteral("40x5+0+0")});
        QVERIFY(xterm);
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() != m_window; }, 8000));
        QProcess *owner = m_session.offerWithXclip("Colour me", QStringLiteral("UTF8_STRING"));
        QVERIFY(owner);
        QVERIFY(QTest::qWaitFor([&] { return boardTiles().size() == 1; }, 8000));
        m_session.stopBackground(owner);
        m_session.stopBackground(xterm);

        QCOMPARE(runTool(m_binary, {}, {}, 15000).exitCode, 0);
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == m_window; }, 8000));
        QTest::qWait(1000);
    }

    void aSwatchFromThePopoverColoursTheTile()
    {
        const QRect card = firstCard();
        openPopover(card);
        QVERIFY(!screenshot(QStringLiteral("tile_colors_popover.png")).isEmpty());
        // Pink, the fifth swatch.
        QVERIFY(click(swatch(card, 4)));
        QVERIFY(QTest::qWaitFor([&] { return firstTile().value(QStringLiteral("colorSlot")).toInt(-1) == 4; }, 5000));
        QVERIFY(!firstTile().contains(QStringLiteral("customColor")));
        QTest::qWait(800);
        const QString path = screenshot(QStringLiteral("tile_colors_pink.png"));
        const QColor drawn = drawnCardColour(path, card, 0.5);
        const QColor expected = cardColourAt(QColor(242, 90, 154), 0.5);
        QVERIFY2(near(drawn, expected, 12), qPrintable(describe(drawn) + QStringLiteral(" vs ") + describe(expected)));
    }

    void theDialogOpensAboveTheBoardWithTheKeyboard_data()
    {
        QTest::addColumn<bool>("compositing");
        QTest::newRow("openbox") << false;
        QTest::newRow("openbox with a compositing manager") << true;
    }
    void theDialogOpensAboveTheBoardWithTheKeyboard()
    {
        QFETCH(bool, compositing);
        QProcess *compositor = nullptr;
        if (compositing) {
            compositor = m_session.startBackground(QStringLiteral("xcompmgr"), {});
            QVERIFY2(compositor, "xcompmgr (scripts/setup.sh installs it)");
            QTest::qWait(500);
        }
        const QRect card = firstCard();
        const QString dialog = openDialog(card);
        QVERIFY(!dialog.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == dialog; }, 5000));
        const QList<qulonglong> stack = stacking();
        QVERIFY(stack.indexOf(dialog.toULongLong()) > stack.indexOf(m_window.toULongLong()));
        QVERIFY(stack.indexOf(m_window.toULongLong()) >= 0);
        screenshot(compositing ? QStringLiteral("tile_colors_dialog_composited.png")
                               : QStringLiteral("tile_colors_dialog.png"));

        // A drag across the colour field on the dialog's right sends colours all the way.
        const QRect field = windowGeometry(dialog);
        const QPoint from(field.x() + field.width() * 62 / 100, field.y() + field.height() * 12 / 100);
        const QPoint to(field.x() + field.width() * (compositing ? 80 : 70) / 100,
                        field.y() + field.height() * 30 / 100);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                         QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                         QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2),
                         QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()),
                         QStringLiteral("mouseup"), QStringLiteral("1")})
                    .ok());
        QVERIFY(QTest::qWaitFor([&] { return firstTile().contains(QStringLiteral("customColor")); }, 5000));
        QTest::qWait(800);
        const QJsonObject custom = firstTile().value(QStringLiteral("customColor")).toObject();
        const QColor chosen = QColor::fromRgbF(float(custom.value(QStringLiteral("red")).toDouble()),
                                               float(custom.value(QStringLiteral("green")).toDouble()),
                                               float(custom.value(QStringLiteral("blue")).toDouble()));
        const QString path = screenshot(compositing ? QStringLiteral("tile_colors_custom_composited.png")
                                                    : QStringLiteral("tile_colors_custom.png"));
        const QColor drawn = drawnCardColour(path, card, 0.5);
        QVERIFY2(near(drawn, cardColourAt(chosen, 0.5), 12),
                 qPrintable(describe(drawn) + QStringLiteral(" vs ") + describe(cardColourAt(chosen, 0.5))));

        // A click copies the tile and gives the board the keyboard: the dialog stays above it, and
        // the board stays on screen past the hide after a copy. The hide is due half a second
        // after the board took the click, which a loaded machine may do well after the window
        // manager's focus change: the clipboard's new owner time tells when the copy was made.
        const QByteArray ownedBefore = readClipboard(QStringLiteral("TIMESTAMP")).out;
        QVERIFY(click(QPoint(card.x() + 30, card.center().y())));
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == m_window; }, 5000));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const ToolResult owned = readClipboard(QStringLiteral("TIMESTAMP"));
                return owned.ok() && !owned.out.isEmpty() && owned.out != ownedBefore;
            },
            10000));
        QTest::qWait(1500);
        QVERIFY(boardIsVisible());
        const QList<qulonglong> after = stacking();
        QVERIFY(after.indexOf(dialog.toULongLong()) > after.indexOf(m_window.toULongLong()));

        // Escape in the dialog closes it; the board stayed all along.
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), dialog}).ok());
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == dialog; }, 5000));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}).ok());
        QVERIFY(QTest::qWaitFor(
            [&] {
                return firstVisibleWindow({QStringLiteral("--name"), QString::fromLatin1(dialogTitle)}).isEmpty();
            },
            5000));
        QCOMPARE(firstVisibleWindow({QStringLiteral("--pid"), QString::number(m_app->processId())}), m_window);
        QVERIFY(firstTile().contains(QStringLiteral("customColor")));
        if (compositor)
            m_session.stopBackground(compositor);
        // Back to a palette colour for the next row.
        openPopover(card);
        QVERIFY(click(swatch(card, 4)));
        QVERIFY(QTest::qWaitFor([&] { return !firstTile().contains(QStringLiteral("customColor")); }, 5000));
    }

    void cleanupTestCase()
    {
        if (m_app && m_app->state() == QProcess::Running)
            quitWithKeyboard(*m_app);
        m_installed.reset();
    }
};

// A session bus of this test's own, for the single-instance service.
TESSERINE_E2E_MAIN(TileColorsEndToEnd, QCoreApplication, {.sessionBus = true})
#include "e2e_tile_colors.moc"
