// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The About, licence and update windows and the rating prompt on a real X server with openbox, on a
// light and a dark desktop: each follows the desktop's palette, and asks the window manager for a
// close button only (_MOTIF_WM_HINTS). Screenshots land in <build>/tests/screenshots/ for a person
// to look at.
#include "support/EndToEnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using namespace tesserine;
using namespace tesserine::test;

namespace {

// Breeze Dark's colours, as a KDE desktop keeps them; Qt's KDE desktop support reads them.
const QByteArray darkColours = "[General]\nColorScheme=BreezeDark\n\n"
                               "[Colors:Button]\nBackgroundNormal=49,54,59\nForegroundNormal=239,240,241\n\n"
                               "[Colors:Selection]\nBackgroundNormal=61,174,233\nForegroundNormal=252,252,252\n\n"
                               "[Colors:Tooltip]\nBackgroundNormal=49,54,59\nForegroundNormal=239,240,241\n\n"
                               "[Colors:View]\nBackgroundNormal=27,30,32\nBackgroundAlternate=35,38,41\n"
                               "ForegroundNormal=239,240,241\n\n"
                               "[Colors:Window]\nBackgroundNormal=42,46,50\nForegroundNormal=239,240,241\n";

// _MOTIF_WM_HINTS: flags, functions, decorations (the Motif window manager's bits).
constexpr quint32 hintsFunctions = 1;
constexpr quint32 hintsDecorations = 2;
constexpr quint32 functionMinimize = 8;
constexpr quint32 functionMaximize = 16;
constexpr quint32 functionClose = 32;
constexpr quint32 decorationMinimize = 32;
constexpr quint32 decorationMaximize = 64;

QRect clientArea(const QString &window)
{
    const QString info = QString::fromUtf8(runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}).out);
    const auto number = [&](const char *label) {
        const QRegularExpressionMatch match =
            QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
}

QList<quint32> motifHints(const QString &window)
{
    const QString line =
        QString::fromUtf8(xprop({QStringLiteral("-id"), window, QStringLiteral("_MOTIF_WM_HINTS")}).out.trimmed());
    QList<quint32> values;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return values;
    for (const QString &value : line.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        values.append(value.trimmed().toUInt(nullptr, 0));
    return values;
}

// The median grey of a band of the client area (the window's own background between its parts).
int backgroundGray(const QImage &shot, const QRect &client)
{
    QList<int> grays;
    for (int y = client.top() + 2; y < client.bottom() - 2; y += 3)
        grays.append(qGray(shot.pixel(client.left() + 4, y)));
    if (grays.isEmpty())
        return -1;
    std::sort(grays.begin(), grays.end());
    return grays.at(grays.size() / 2);
}

// Pixels brighter than light grey in the band of the client area that holds the update window's
// buttons: light buttons on a dark window fill thousands, their labels alone a few hundred.
int brightPixelsInTheButtonRow(const QImage &shot, const QRect &client)
{
    int bright = 0;
    for (int y = client.bottom() - 60; y < client.bottom() - 10; ++y)
        for (int x = client.left(); x <= client.right(); ++x)
            bright += qGray(shot.pixel(x, y)) > 200 ? 1 : 0;
    return bright;
}

} // namespace

class E2EAuxWindows : public QObject {
    Q_OBJECT

public:
    explicit E2EAuxWindows(EndToEnd &environment) : m_home(environment.home()), m_session(environment.session()) {}

private:
    IsolatedHome &m_home;
    X11Session &m_session;
    QString m_screenshots;

private slots:
    void initTestCase()
    {
        m_screenshots = QStringLiteral(TESSERINE_BINARY_DIR "/tests/screenshots");
        QVERIFY(QDir().mkpath(m_screenshots));
        QFile colours(m_home.configHome() + QStringLiteral("/kdeglobals"));
        QVERIFY(colours.open(QIODevice::WriteOnly) && colours.write(darkColours) == darkColours.size());
        // The helper draws with the X server, not this process.
        qputenv("QT_QPA_PLATFORM", "xcb");
    }

    void followsTheDesktopAndOffersOnlyClose_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("dark");
        for (const char *window : {"about", "license", "update", "rating"}) {
            QTest::addRow("%s, light desktop", window) << QString::fromLatin1(window) << false;
            QTest::addRow("%s, dark desktop", window) << QString::fromLatin1(window) << true;
        }
    }
    void followsTheDesktopAndOffersOnlyClose()
    {
        QFETCH(QString, window);
        QFETCH(bool, dark);
        // Qt takes a KDE desktop's colours from kdeglobals; elsewhere it keeps its light default.
        if (dark) {
            qputenv("XDG_CURRENT_DESKTOP", "KDE");
            qputenv("KDE_SESSION_VERSION", "5");
        } else {
            qunsetenv("XDG_CURRENT_DESKTOP");
            qunsetenv("KDE_SESSION_VERSION");
        }
        QProcess *helper =
            m_session.startBackground(X11Session::helperPath(QStringLiteral("helper_aux_window")), {window});
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("KDE_SESSION_VERSION");
        QVERIFY(helper);
        const auto stop = qScopeGuard([&] { m_session.stopBackground(helper); });
        QByteArray out;
        QVERIFY(QTest::qWaitFor(
            [&] {
                out += helper->readAllStandardOutput();
                return out.contains('\n') || helper->state() != QProcess::Running;
            },
            10000));
        const QRegularExpressionMatch shown =
            QRegularExpression(QStringLiteral("^shown (\\d+)")).match(QString::fromUtf8(out));
        QVERIFY2(shown.hasMatch(), out.constData());
        const QString id = shown.captured(1);
        // The window manager frames it, and the first frame is drawn.
        QTest::qWait(800);

        const QString path = m_screenshots + QStringLiteral("/aux_%1_%2.png").arg(window, dark ? "dark" : "light");
        QVERIFY(saveScreenshot(path));
        const QRect client = clientArea(id);
        QVERIFY(client.isValid());
        const QImage shot(path);
        const int gray = backgroundGray(shot, client);
        if (dark)
            QVERIFY2(gray < 80, qPrintable(QString::number(gray)));
        else
            QVERIFY2(gray > 180, qPrintable(QString::number(gray)));
        // The controls too, not only the window behind them.
        if (dark && window == QLatin1String("update")) {
            const int bright = brightPixelsInTheButtonRow(shot, client);
            QVERIFY2(bright < 1500, qPrintable(QString::number(bright)));
        }

        const QList<quint32> hints = motifHints(id);
        QVERIFY2(hints.size() >= 3, qPrintable(QString::number(hints.size())));
        QCOMPARE(hints[0] & (hintsFunctions | hintsDecorations), hintsFunctions | hintsDecorations);
        QCOMPARE(hints[1] & (functionMinimize | functionMaximize | functionClose), functionClose);
        QCOMPARE(hints[2] & (decorationMinimize | decorationMaximize), 0u);
    }
};

TESSERINE_E2E_MAIN(E2EAuxWindows, QCoreApplication, {})
#include "e2e_aux_windows.moc"
