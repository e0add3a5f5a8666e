// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The installed application under Xvfb + openbox with a private HOME: a copied text becomes a
// tile whose control bar shows on hover; the tile is edited by typing, made rich and partly
// bolded, pinned across a restart and closed with its data file, all through the bar as a user
// presses it. Screenshots go to <build>/tests/screenshots/ for a person to look at.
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

// The bar as the tile view lays it out above the card.
constexpr int buttonSize = 32;
constexpr int buttonSpacing = 8;
constexpr int barGap = 6;
// The editor's format bar: 28-point buttons, 8 in from the card's top left, 2 apart.
constexpr int formatButtonSize = 28;
constexpr int formatPadding = 8;

// How far two pictures of the same place differ: the largest channel difference of any pixel.
int largestDifference(const QImage &a, const QImage &b, const QRect &area)
{
    int largest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            largest = std::max(
                {largest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())});
        }
    }
    return largest;
}

} // namespace

class TileEditingEndToEnd : public QObject {
    Q_OBJECT

public:
    explicit TileEditingEndToEnd(EndToEnd &environment) : m_home(environment.home()), m_session(environment.session())
    {}

private:
    IsolatedHome &m_home;
    X11Session &m_session;
    std::unique_ptr<InstalledBuild> m_installed;
    QString m_binary;
    QProcess *m_app = nullptr;
    QString m_window;
    QString m_screenshots;

    QString dataFolder() const { return m_home.dataHome() + QStringLiteral("/Tesserine"); }
    QJsonArray boardTiles() const { return savedRecords(m_home); }
    QJsonObject firstTile() const
    {
        const QJsonArray tiles = boardTiles();
        return tiles.isEmpty() ? QJsonObject() : tiles.first().toObject();
    }
    QString dataFile(const QJsonObject &tile, const QString &extension) const
    {
        return dataFolder() + QStringLiteral("/blobs/") + tile.value(QStringLiteral("id")).toString() +
               QLatin1Char('.') + extension;
    }
    QRect firstCard() const { return cardOnScreen(firstTile(), windowGeometry(m_window)); }
    // The bar's left group counts from the card's left edge, pin and close from its right.
    static QPoint leftButton(const QRect &card, int index)
    {
        return QPoint(card.x() + index * (buttonSize + buttonSpacing) + buttonSize / 2,
                      card.y() - barGap - buttonSize / 2);
    }
    static QPoint rightButton(const QRect &card, int fromRight)
    {
        return QPoint(card.x() + card.width() - fromRight * (buttonSize + buttonSpacing) - buttonSize / 2,
                      card.y() - barGap - buttonSize / 2);
    }
    static QRect around(QPoint centre) { return QRect(centre - QPoint(10, 10), QSize(21, 21)); }
    QString screenshot(const QString &name)
    {
        const QString path = m_screenshots + QLatin1Char('/') + name;
        return saveScreenshot(path) ? path : QString();
    }
    bool moveTo(QPoint point)
    {
        return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())}).ok();
    }
    // Over the card first, so the bar shows, then on to the point and click it.
    bool press(const QRect &card, QPoint point)
    {
        return moveTo(card.center()) &&
               xdotool({QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousemove"),
                        QString::number(point.x()), QString::number(point.y()), QStringLiteral("sleep"),
                        QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("1")})
                   .ok();
    }
    bool keys(const QStringList &names)
    {
        return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} + names)
            .ok();
    }
    void startApplication()
    {
        m_app = new QProcess(this);
        QVERIFY(startForwardingErrors(*m_app, m_binary));
        m_window = waitForVisibleWindowOf(m_app->processId());
        QVERIFY(!m_window.isEmpty());
    }
    void showBoard()
    {
        QCOMPARE(runTool(m_binary, {}, {}, 15000).exitCode, 0);
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == m_window; }, 8000));
        QTest::qWait(800);
    }
    void quitApplication()
    {
        if (!m_app || m_app->state() != QProcess::Running)
            return;
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window});
        quitWithKeyboard(*m_app);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareInstalledApplicationRun(m_home));
        m_screenshots = QStringLiteral(TESSERINE_BINARY_DIR "/tests/screenshots");
        QVERIFY(QDir().mkpath(m_screenshots));
        m_installed = std::make_unique<InstalledBuild>(QStringLiteral("editing"));
        QVERIFY2(m_installed->isReady(), qPrintable(m_installed->errorString()));
        m_binary = m_installed->binary();
        startApplication();

        QProcess *xterm = m_session.startBackground(QStringLiteral("xterm"),
                                                    {QStringLiteral("-geometry"), QStringLiteral("40x5+0+0")});
        QVERIFY(xterm);
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() != m_window; }, 8000));
        QProcess *owner = m_session.offerWithXclip("Plain words", QStringLiteral("UTF8_STRING"));
        QVERIFY(owner);
        QVERIFY(QTest::qWaitFor([&] { return boardTiles().size() == 1; }, 8000));
        m_session.stopBackground(owner);
        m_session.stopBackground(xterm);
        showBoard();
    }

    void hoveringACardShowsItsBar()
    {
        const QRect card = firstCard();
        // Away from every tile first: the bar is laid out but not drawn.
        QVERIFY(moveTo(QPoint(card.right() + 300, card.bottom() + 200)));
        QTest::qWait(600);
        const QImage away(screenshot(QStringLiteral("tile_bar_away.png")));
        QVERIFY(moveTo(card.center()));
        QTest::qWait(600);
        const QImage over(screenshot(QStringLiteral("tile_bar_hovered.png")));
        QVERIFY(!away.isNull() && !over.isNull());
        // Edit, make rich, colours, pin and close are drawn.
        for (const QPoint button : {leftButton(card, 0), leftButton(card, 1), leftButton(card, 2), rightButton(card, 1),
                                    rightButton(card, 0)})
            QVERIFY2(largestDifference(away, over, around(button)) > 40,
                     qPrintable(QStringLiteral("no button at %1,%2").arg(button.x()).arg(button.y())));
        // Moving from the card up to its bar keeps it shown.
        QVERIFY(moveTo(leftButton(card, 1)));
        QTest::qWait(600);
        const QImage onBar(screenshot(QStringLiteral("tile_bar_on_bar.png")));
        QVERIFY(largestDifference(away, onBar, around(rightButton(card, 0))) > 40);
    }

    void typingIntoAnEditedTileIsSaved()
    {
        const QRect card = firstCard();
        QVERIFY(press(card, leftButton(card, 0)));
        QTest::qWait(500);
        QVERIFY(keys({QStringLiteral("ctrl+End")}));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                         QStringLiteral(" typed here")})
                    .ok());
        QTest::qWait(300);
        screenshot(QStringLiteral("tile_editing_typed.png"));
        // Done takes the edit button's place.
        QVERIFY(press(card, leftButton(card, 0)));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return firstTile().value(QStringLiteral("text")).toString() == QStringLiteral("Plain words typed here");
            },
            5000));
        QCOMPARE(firstTile().value(QStringLiteral("kind")).toString(), QStringLiteral("plain"));
    }

    void aWordMadeBoldIsSavedAsRtf()
    {
        const QRect card = firstCard();
        // Make rich starts editing the tile as rich text.
        QVERIFY(press(card, leftButton(card, 1)));
        QTest::qWait(600);
        QVERIFY(keys({QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+shift+Right")}));
        QTest::qWait(200);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(card.x() + formatPadding + formatButtonSize / 2),
                         QString::number(card.y() + formatPadding + formatButtonSize / 2), QStringLiteral("sleep"),
                         QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("1")})
                    .ok());
        QTest::qWait(400);
        screenshot(QStringLiteral("tile_editing_bold.png"));
        QVERIFY(press(card, leftButton(card, 0)));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QJsonObject tile = firstTile();
                return tile.value(QStringLiteral("kind")).toString() == QStringLiteral("rtf") &&
                       QFile::exists(dataFile(tile, QStringLiteral("rtf")));
            },
            5000));
        QFile rtf(dataFile(firstTile(), QStringLiteral("rtf")));
        QVERIFY(rtf.open(QIODevice::ReadOnly));
        const QByteArray data = rtf.readAll();
        // The first word bold, the rest not: the codec writes each run as a group of its own.
        const QString text = QString::fromLatin1(data);
        static const QRegularExpression boldRun(QStringLiteral("\\{[^{}]*\\\\b[ \\\\][^{}]*\\}"));
        QStringList bold;
        for (const QRegularExpressionMatch &match : boldRun.globalMatch(text))
            bold.append(match.captured(0));
        QVERIFY2(bold.size() == 1 && bold.first().contains(QStringLiteral("Plain")) &&
                     !bold.first().contains(QStringLiteral("words")),
                 data.constData());
        QVERIFY2(text.contains(QStringLiteral("words typed here")), data.constData());
        QTest::qWait(400);
        screenshot(QStringLiteral("tile_rich_done.png"));
    }

    void aPinnedTileStaysPinnedAfterARestart()
    {
        const QRect card = firstCard();
        QVERIFY(press(card, rightButton(card, 1)));
        QVERIFY(QTest::qWaitFor([&] { return firstTile().value(QStringLiteral("pinned")).toBool(); }, 5000));
        quitApplication();
        startApplication();
        QCOMPARE(boardTiles().size(), 1);
        QVERIFY(firstTile().value(QStringLiteral("pinned")).toBool());
        // Its pin shows with the pointer away.
        QVERIFY(moveTo(QPoint(card.right() + 300, card.bottom() + 200)));
        QTest::qWait(1000);
        const QImage image(screenshot(QStringLiteral("tile_pinned_after_restart.png")));
        const QPoint pin = rightButton(firstCard(), 1);
        const QPoint close = rightButton(firstCard(), 0);
        const QColor board = image.pixelColor(close);
        int largest = 0;
        for (int y = pin.y() - 10; y <= pin.y() + 10; ++y)
            for (int x = pin.x() - 10; x <= pin.x() + 10; ++x) {
                const QColor c = image.pixelColor(x, y);
                largest = std::max({largest, std::abs(c.red() - board.red()), std::abs(c.green() - board.green()),
                                    std::abs(c.blue() - board.blue())});
            }
        QVERIFY2(largest > 40, "the pin of a pinned tile shows");
    }

    void closingATileDeletesItsDataFile()
    {
        const QRect card = firstCard();
        const QString rtf = dataFile(firstTile(), QStringLiteral("rtf"));
        QVERIFY(QFile::exists(rtf));
        QVERIFY(press(card, rightButton(card, 0)));
        QVERIFY(QTest::qWaitFor([&] { return boardTiles().isEmpty(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !QFile::exists(rtf); }, 5000));
        QTest::qWait(500);
        screenshot(QStringLiteral("tile_closed.png"));
    }

    void cleanupTestCase()
    {
        quitApplication();
        m_installed.reset();
    }
};

// A session bus of this test's own, for the single-instance service.
TESSERINE_E2E_MAIN(TileEditingEndToEnd, QCoreApplication, {.sessionBus = true})

#include "e2e_tile_editing.moc"
