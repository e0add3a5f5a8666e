// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The installed application under Xvfb + openbox with a private HOME: copies of every kind become
// tiles, a click copies a tile back with its feedback, and deleting all brings the welcome panel.
// Screenshots land in <build>/tests/screenshots/ for a person to look at.
#include "support/EndToEnd.h"
#include "support/Images.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace tesserine;
using namespace tesserine::test;

namespace {

QImage sample(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    for (int y = 0; y < size.height(); y += 8)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, Qt::white);
    return image;
}

// Pixels clearly lighter than the board's black background within rect of a screenshot.
int lightPixels(const QString &path, QRect rect)
{
    const QImage image(path);
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom() && y < image.height(); ++y)
        for (int x = rect.left(); x <= rect.right() && x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) > 100 ? 1 : 0;
    return count;
}

} // namespace

class BoardViewEndToEnd : public QObject {
    Q_OBJECT

public:
    explicit BoardViewEndToEnd(EndToEnd &environment) : m_home(environment.home()), m_session(environment.session()) {}

private:
    IsolatedHome &m_home;
    X11Session &m_session;
    std::unique_ptr<InstalledBuild> m_installed;
    QString m_binary;
    QProcess *m_app = nullptr;
    QString m_window;
    QString m_screenshots;
    QTemporaryDir m_files;

    QString boardDocument() const { return m_home.dataHome() + QStringLiteral("/Tesserine/board.json"); }
    int boardTileCount() const
    {
        QFile file(boardDocument());
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("tiles")).toArray().size();
    }
    bool isActive() const { return activeWindow() == m_window; }
    void showBoard()
    {
        QCOMPARE(runTool(m_binary, {}, {}, 15000).exitCode, 0);
        QVERIFY(QTest::qWaitFor([&] { return isActive(); }));
        QTest::qWait(1000);
    }
    void screenshot(const QString &name) { QVERIFY(saveScreenshot(m_screenshots + QLatin1Char('/') + name)); }
    void click(QPoint point)
    {
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                         QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("1")})
                    .ok());
    }
    // Offers data on CLIPBOARD from another client and waits for the board to take it.
    void copy(const QByteArray &data, const QString &target)
    {
        const int before = std::max(0, boardTileCount());
        QProcess *owner = m_session.offerWithXclip(data, target);
        QVERIFY(owner);
        QVERIFY2(QTest::qWaitFor([&] { return boardTileCount() == before + 1; }, 8000), qPrintable(target));
        m_session.stopBackground(owner);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareInstalledApplicationRun(m_home));
        m_screenshots = QStringLiteral(TESSERINE_BINARY_DIR "/tests/screenshots");
        QVERIFY(QDir().mkpath(m_screenshots));
        m_installed = std::make_unique<InstalledBuild>(QStringLiteral("view"));
        QVERIFY2(m_installed->isReady(), qPrintable(m_installed->errorString()));
        m_binary = m_installed->binary();

        m_app = new QProcess(this);
        QVERIFY(startForwardingErrors(*m_app, m_binary));
        m_window = waitForVisibleWindowOf(m_app->processId());
        QVERIFY(!m_window.isEmpty());
        QVERIFY(boardTileCount() <= 0);
        // Copies come from another application in front.
        QProcess *xterm = m_session.startBackground(QStringLiteral("xterm"),
                                                    {QStringLiteral("-geometry"), QStringLiteral("40x5+0+0")});
        QVERIFY(xterm);
        QVERIFY(QTest::qWaitFor([&] { return !isActive(); }, 8000));
    }

    void everyKindOfCopyBecomesATile()
    {
        QStringList texts{QStringLiteral("Hello board"), QStringLiteral("Second copy"),
                          QStringLiteral("A long text that goes on and on, long enough to wrap over several lines "
                                         "inside a card of the default width on the board.")};
        QString many;
        for (int i = 1; i <= 30; ++i)
            many += QStringLiteral("line %1\n").arg(i);
        texts << many << QStringLiteral("short") << QStringLiteral("sixth text");
        for (const QString &text : texts)
            copy(text.toUtf8(), QStringLiteral("UTF8_STRING"));
        copy(encodedImage(sample(QSize(320, 200), QColor(30, 120, 200)), "PNG"), QStringLiteral("image/png"));
        copy(encodedImage(sample(QSize(200, 300), QColor(200, 60, 40)), "PNG"), QStringLiteral("image/png"));
        copy(encodedImage(sample(QSize(96, 64), QColor(40, 160, 80)), "TIFF"), QStringLiteral("image/tiff"));
        QFile first(m_files.filePath(QStringLiteral("notes.txt")));
        QFile second(m_files.filePath(QStringLiteral("budget.ods")));
        QVERIFY(first.open(QIODevice::WriteOnly) && second.open(QIODevice::WriteOnly));
        const QByteArray uris = QUrl::fromLocalFile(first.fileName()).toEncoded() + "\r\n" +
                                QUrl::fromLocalFile(second.fileName()).toEncoded() + "\r\n";
        copy(uris, QStringLiteral("text/uri-list"));
        QFile rtf(testDataPath(QStringLiteral("richtext/lo_formatting.rtf")));
        QVERIFY(rtf.open(QIODevice::ReadOnly));
        copy(rtf.readAll(), QStringLiteral("text/rtf"));
        QCOMPARE(boardTileCount(), 11);
        showBoard();
        screenshot(QStringLiteral("board_view_full.png"));
    }

    void aClickCopiesTheTileBackWithFeedback()
    {
        // The first copy lies in the top-left slot under the toolbar.
        const QByteArray ownedBefore = readClipboard(QStringLiteral("TIMESTAMP")).out;
        click(QPoint(60, 125));
        // The mark comes with the copy, which a loaded machine (or a sanitizer build) makes well
        // after the click was sent: the clipboard's new owner time tells when it was made.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const ToolResult owned = readClipboard(QStringLiteral("TIMESTAMP"));
                return owned.ok() && !owned.out.isEmpty() && owned.out != ownedBefore;
            },
            10000));
        QElapsedTimer sinceCopy;
        sinceCopy.start();
        // The copy mark is taller than this one-line card: its "copied" line and the light shadow
        // of its dark ink show on the empty board just below the card, which is black before.
        // The mark stays 1.05 s before it fades; the screenshot tool takes 0.1 to 0.3 s to start
        // (longer on a loaded machine), so look until the fade would begin, not at one instant.
        const QRect belowCard(60, 158, 140, 30);
        const int before = lightPixels(m_screenshots + QStringLiteral("/board_view_full.png"), belowCard);
        int after = 0;
        do {
            screenshot(QStringLiteral("board_view_burst.png"));
            after = lightPixels(m_screenshots + QStringLiteral("/board_view_burst.png"), belowCard);
        } while (after <= before + 40 && sinceCopy.elapsed() < 900);
        QVERIFY2(after > before + 40, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
        const ToolResult pasted = readClipboard();
        QVERIFY(pasted.ok());
        QCOMPARE(QString::fromUtf8(pasted.out), QStringLiteral("Hello board"));
        QTest::qWait(1500);
        QCOMPARE(boardTileCount(), 11);
        // A second copy of the same tile, once the board has settled after its activation.
        click(QPoint(60, 125));
        QTest::qWait(150);
        screenshot(QStringLiteral("board_view_burst_again.png"));
        QCOMPARE(boardTileCount(), 11);
    }

    void deleteAllShowsTheWelcomePanel()
    {
        if (!isActive())
            showBoard();
        const QStringList size =
            QString::fromUtf8(xdotool({QStringLiteral("getdisplaygeometry")}).out.trimmed()).split(QLatin1Char(' '));
        QCOMPARE(size.size(), 2);
        // "Delete all", the toolbar's second button, just left of the board's centre line.
        click(QPoint(size[0].toInt() / 2 - 40, 32));
        QVERIFY(QTest::qWaitFor([&] { return boardTileCount() == 0; }));
        QTest::qWait(600);
        screenshot(QStringLiteral("board_view_welcome.png"));
    }

    void cleanupTestCase()
    {
        if (m_app && m_app->state() == QProcess::Running)
            quitWithKeyboard(*m_app);
        m_installed.reset();
    }
};

// A session bus of this test's own, for the single-instance service.
TESSERINE_E2E_MAIN(BoardViewEndToEnd, QCoreApplication, {.sessionBus = true})

#include "e2e_board_view.moc"
