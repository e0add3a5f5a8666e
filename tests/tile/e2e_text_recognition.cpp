// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The installed application under Xvfb + openbox with a private HOME: a screenshot of a terminal
// copied from another program becomes an image tile whose text is recognised in the background,
// as the application's own log of each recognition tells (its length only, never its text); the
// tile's control bar then offers the text as a plain tile. The board with the tile and its bar is
// saved in <build>/tests/screenshots/ for a person to look at.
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

// 53 characters: two lines of 26 and the newline. The text is pasted into a single-quoted printf
// format below, so it must stay free of single quotes, percent signs and backslashes.
const QString terminalText = QStringLiteral("Invoice 4711 paid in March\nMeeting at noon in room 12");

QString firstWindowOf(qint64 pid)
{
    QString window;
    (void)QTest::qWaitFor(
        [&] {
            const QByteArray found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--pid"), QString::number(pid)})
                                         .out.trimmed();
            // Splitting empty output still yields one empty element, so first() is valid when no
            // window was found, and the wait goes on.
            window = QString::fromUtf8(found.split('\n').first());
            return !window.isEmpty();
        },
        15000);
    return window;
}

// Characters to change to turn one text into the other.
int editDistance(const QString &a, const QString &b)
{
    // One row of the Levenshtein table: after i rounds, row[j] is the distance between the first i
    // characters of a and the first j of b. It starts at i = 0, where j insertions are needed.
    QList<int> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // Holds the previous round's row[j - 1], which the inner loop has overwritten by the time
        // it is needed for a substitution.
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            // The three candidates are dropping a character of a, inserting one of b, and keeping
            // or replacing one. For "12" against "l2" the rows go [0,1,2], [1,1,2], [2,2,1], so
            // the distance is 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

// The slots run in the order they are declared and build on each other: the setup leaves a running
// application and the terminal's PNG, the first test turns that into an image tile, and the second
// needs that tile. They cannot be reordered or run singly.
class TextRecognitionEndToEnd : public QObject {
    Q_OBJECT

public:
    explicit TextRecognitionEndToEnd(EndToEnd &environment)
        : m_home(environment.home()), m_session(environment.session())
    {}

private:
    IsolatedHome &m_home;
    X11Session &m_session;
    // Removes the installed tree when reset, so it has to outlive the application that runs from
    // it.
    std::unique_ptr<QTemporaryDir> m_prefix;
    QString m_binary;
    QProcess *m_app = nullptr;
    // Everything read from the application's stderr so far. Reading drains the pipe, so without
    // this copy earlier messages would be lost.
    QByteArray m_log;
    QString m_screenshots;
    QByteArray m_terminalPng;
    QString m_window;

    // Reads the file afresh on every call, so polling sees what the application last saved. A
    // missing or unparsable file gives an empty array.
    QJsonArray boardTiles() const
    {
        QFile file(m_home.dataHome() + QStringLiteral("/Tesserine/board.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("tiles")).toArray();
    }
    int boardTileCount() const
    {
        // -1 means that no board was ever saved, as distinct from 0 for a saved board without
        // tiles.
        if (!QFile::exists(m_home.dataHome() + QStringLiteral("/Tesserine/board.json")))
            return -1;
        return int(boardTiles().size());
    }
    QJsonObject tileOfKind(const QString &kind) const
    {
        for (const QJsonValue &tile : boardTiles()) {
            if (tile.toObject().value(QStringLiteral("kind")).toString() == kind)
                return tile.toObject();
        }
        return {};
    }
    QRect boardGeometry() const { return windowGeometry(m_window); }
    // Centres are stored as fractions of the board, sizes in pixels. On a 1920x1080 board at 0,0 a
    // tile centred at 0.5, 0.5 without a stored size gets 204x141: x = 960 - 102 = 858, y = 540 -
    // 70.5, rounded to 470.
    QRect cardOf(const QJsonObject &tile) const
    {
        const QRect board = boardGeometry();
        const double width = tile.value(QStringLiteral("width")).toDouble(204);
        const double height = tile.value(QStringLiteral("height")).toDouble(141);
        const double x = board.x() + tile.value(QStringLiteral("centerX")).toDouble() * board.width() - width / 2;
        const double y = board.y() + tile.value(QStringLiteral("centerY")).toDouble() * board.height() - height / 2;
        return QRect(qRound(x), qRound(y), qRound(width), qRound(height));
    }
    // An image tile's bar starts with the text button: it has no edit or format buttons.
    static QPoint textButton(const QRect &card) { return QPoint(card.x() + 16, card.y() - 6 - 16); }
    // The pointer rests on the card first, so that its bar is up, and only then moves to the
    // button. For a card at 858,470 the click lands at 874,448. The pauses add up to 0.7 s, well
    // within xdotool's 5 s limit.
    bool pressTextButton(const QRect &card)
    {
        const QPoint button = textButton(card);
        return xdotool({QStringLiteral("mousemove"), QString::number(card.center().x()),
                        QString::number(card.center().y()), QStringLiteral("sleep"), QStringLiteral("0.4"),
                        QStringLiteral("mousemove"), QString::number(button.x()), QString::number(button.y()),
                        QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("1")})
            .ok();
    }
    // The lengths of the texts the application logged as recognised so far.
    QList<int> recognizedLengths()
    {
        // The whole log is scanned again each time, so a message that arrived in two reads is
        // still matched, and the list covers every recognition since the start.
        m_log += m_app->readAllStandardError();
        QList<int> lengths;
        // Tied to the wording of the application's log message: if that changes, no length is
        // found and the first test times out.
        static const QRegularExpression found(QStringLiteral("Text recognition of a \\d+ byte image took \\d+ ms "
                                                             "and found (\\d+) characters"));
        for (auto it = found.globalMatch(QString::fromUtf8(m_log)); it.hasNext();)
            lengths.append(it.next().captured(1).toInt());
        return lengths;
    }

private slots:
    void initTestCase()
    {
        // A platform forced on the test run, such as offscreen, would be inherited by the
        // application and keep its window off the X server.
        qunsetenv("QT_QPA_PLATFORM");
        keepExitStatusUnderLeakSanitizer();
        m_screenshots = QStringLiteral(TESSERINE_BINARY_DIR "/tests/screenshots");
        QVERIFY(QDir().mkpath(m_screenshots));
        QVERIFY(usePrivateRuntimeDirectory(m_home));
        // The location check wants an applications folder of the account.
        const QString applications = accountHomeDirectory() + QStringLiteral("/.local");
        QVERIFY(QDir().mkpath(applications));
        m_prefix = std::make_unique<QTemporaryDir>(applications + QStringLiteral("/tesserine-e2e-ocr-XXXXXX"));
        QVERIFY(m_prefix->isValid());
        const ToolResult install = installApplication(m_prefix->path());
        QVERIFY2(install.ok(), install.err.constData());
        m_binary = m_prefix->path() + QStringLiteral("/bin/tesserine");

        m_app = new QProcess(this);
        // Starts from this process's environment because the application needs the DISPLAY and
        // private folders set up there; only the logging rule is added.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tesserine.tile.debug=true"));
        m_app->setProcessEnvironment(environment);
        m_app->start(m_binary, {});
        QVERIFY(m_app->waitForStarted(5000));
        m_window = firstWindowOf(m_app->processId());
        QVERIFY(!m_window.isEmpty());
        // Both -1 and 0 pass: the application may or may not have saved an empty board yet, but no
        // tile may exist before the copy.
        QVERIFY(boardTileCount() <= 0);

        // The terminal is the application in front when the copy is made.
        QString script = terminalText;
        // Turns the real newline into a backslash and an n, which the shell's printf turns back
        // into a line break.
        script.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        // The sleep keeps the terminal open after printing, as xterm closes when its command ends.
        // With 48 columns the 26-character lines do not wrap.
        QProcess *xterm = m_session.startBackground(
            QStringLiteral("xterm"),
            {QStringLiteral("-geometry"), QStringLiteral("48x4+0+0"), QStringLiteral("-fa"),
             QStringLiteral("DejaVu Sans Mono"), QStringLiteral("-fs"), QStringLiteral("12"), QStringLiteral("-e"),
             QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("printf '%1'; sleep 300").arg(script)});
        QVERIFY(xterm);
        const QString terminal = firstWindowOf(xterm->processId());
        QVERIFY(!terminal.isEmpty());
        // The window can be visible before the shell has printed its text, so give it time to
        // draw.
        QTest::qWait(800);
        // "png:-" makes import write the image to stdout, which runTool returns byte for byte in
        // out.
        const ToolResult shot = runTool(QStringLiteral("import"),
                                        {QStringLiteral("-window"), terminal, QStringLiteral("png:-")}, {}, 10000);
        QVERIFY2(shot.ok(), shot.err.constData());
        m_terminalPng = shot.out;
        QVERIFY(!QImage::fromData(m_terminalPng).isNull());
        QFile saved(m_screenshots + QStringLiteral("/text_recognition_terminal.png"));
        QVERIFY(saved.open(QIODevice::WriteOnly) && saved.write(m_terminalPng) == m_terminalPng.size());
    }

    void aCopiedScreenshotIsReadInTheBackground()
    {
        // Only image/png is offered, without any text target, so text that later shows up on the
        // board must have come from recognition.
        QProcess *owner = m_session.offerWithXclip(m_terminalPng, QStringLiteral("image/png"));
        QVERIFY(owner);
        QVERIFY(QTest::qWaitFor([&] { return boardTileCount() == 1; }, 8000));
        // Done only once the tile is on the board; stopping xclip earlier would take the image
        // away while it might still be read.
        m_session.stopBackground(owner);
        QVERIFY2(QTest::qWaitFor([&] { return !recognizedLengths().isEmpty(); }, 60000), m_log.constData());
        // The terminal's two lines, give or take a character Tesseract reads differently.
        const int length = recognizedLengths().constFirst();
        qInfo("recognised %d characters of %d", length, int(terminalText.size()));
        // Accepts 49 to 57 characters. The log gives no more than the length; the characters
        // themselves are compared in the next test, from the plain tile.
        QVERIFY2(std::abs(length - int(terminalText.size())) <= 4, qPrintable(QString::number(length)));

        // Launching the program again while the first instance runs brings up the board; this
        // second process must return by itself with 0.
        QCOMPARE(runTool(m_binary, {}, {}, 15000).exitCode, 0);
        QTest::qWait(1000);
        const QString path = m_screenshots + QStringLiteral("/text_recognition_board.png");
        QVERIFY(runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}, {}, 10000)
                    .ok());
        qInfo("screenshot %s", qPrintable(path));
        // Showing the board makes no second recognition of the same tile.
        QCOMPARE(recognizedLengths().size(), 1);
    }

    void theBarsTextButtonAddsTheTextAsAPlainTile()
    {
        // Computed once and used for both presses, which relies on the image tile staying where it
        // is when the plain tile is added.
        const QRect card = cardOf(tileOfKind(QStringLiteral("image")));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(card.center().x()),
                         QString::number(card.center().y())})
                    .ok());
        QTest::qWait(700);
        const QString path = m_screenshots + QStringLiteral("/text_recognition_bar.png");
        QVERIFY(runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}, {}, 10000)
                    .ok());
        qInfo("screenshot %s", qPrintable(path));

        QVERIFY(pressTextButton(card));
        QVERIFY(QTest::qWaitFor([&] { return boardTileCount() == 2; }, 5000));
        const QJsonObject plain = tileOfKind(QStringLiteral("plain"));
        const QString text = plain.value(QStringLiteral("text")).toString();
        // Up to 4 of the 53 characters may differ. Unlike the length check, this also notices
        // characters that were read wrongly but in the right number.
        QVERIFY2(editDistance(text, terminalText) <= 4, qPrintable(text));

        // The same text again refreshes that tile instead of making a second one.
        QVERIFY(pressTextButton(card));
        // A fixed wait, because the count is already 2: polling for it would succeed at once and
        // miss a third tile that appears a moment later.
        QTest::qWait(1500);
        QCOMPARE(boardTileCount(), 2);
        // An equal id shows that the tile was kept; the count alone would also fit one that was
        // deleted and made anew.
        QCOMPARE(tileOfKind(QStringLiteral("plain")).value(QStringLiteral("id")), plain.value(QStringLiteral("id")));
        const QString after = m_screenshots + QStringLiteral("/text_recognition_added.png");
        QVERIFY(runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), after}, {}, 10000)
                    .ok());
        qInfo("screenshot %s", qPrintable(after));
    }

    void cleanupTestCase()
    {
        // This slot also runs after a failed setup, when m_app may still be null or the program
        // may never have started.
        if (m_app && m_app->state() == QProcess::Running) {
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
            // Waits for the exit, forced if need be, before the installed files are removed below.
            if (!m_app->waitForFinished(10000)) {
                m_app->kill();
                m_app->waitForFinished(5000);
            }
        }
        m_prefix.reset();
    }
};

// A session bus of this test's own, for the single-instance service.
TESSERINE_E2E_MAIN(TextRecognitionEndToEnd, QCoreApplication, {.sessionBus = true})

#include "e2e_text_recognition.moc"
