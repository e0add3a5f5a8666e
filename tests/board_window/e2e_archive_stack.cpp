// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The installed application under Xvfb + openbox with a private HOME and a tile limit of 6: copies
// from two terminals with desktop entries fill the archive stack; a row's click brings its tile
// back, its close button deletes the tile and its data file, the header drags the stack, and the
// applications box excludes one terminal. Screenshots land in <build>/tests/screenshots/.
#include "support/EndToEnd.h"
#include "support/Images.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRectF>
#include <QTemporaryDir>
#include <QTest>

using namespace tesserine;
using namespace tesserine::test;

namespace {

const QString alphaId = QStringLiteral("org.example.AlphaTerminal");
const QString betaId = QStringLiteral("org.example.BetaTerminal");

// The archive stack's layout in points: header, list padding, row heights and gaps.
constexpr double stackWidth = 204;
constexpr double stackHeight = 360;
constexpr double headerHeight = 34;
constexpr double listPadding = 10;
constexpr double imageRowHeight = 58;
constexpr double textRowHeight = 32;
constexpr double rowGap = 6;

QImage stripes(QColor color)
{
    QImage image(QSize(320, 200), QImage::Format_RGB32);
    image.fill(color);
    for (int y = 0; y < image.height(); y += 10)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, Qt::white);
    return image;
}

} // namespace

class ArchiveStackEndToEnd : public QObject {
    Q_OBJECT

public:
    explicit ArchiveStackEndToEnd(EndToEnd &environment) : m_home(environment.home()), m_session(environment.session())
    {}

private:
    IsolatedHome &m_home;
    X11Session &m_session;
    std::unique_ptr<InstalledBuild> m_installed;
    QString m_binary;
    QProcess *m_app = nullptr;
    QString m_window;
    QString m_alpha;
    QString m_beta;
    QString m_screenshots;
    QSize m_screen;
    QProcess *m_owner = nullptr;

    QString dataFolder() const { return m_home.dataHome() + QStringLiteral("/Tesserine"); }
    QJsonObject board() const
    {
        QFile file(dataFolder() + QStringLiteral("/board.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    QJsonArray list(const QString &name) const { return board().value(name).toArray(); }
    int tileCount() const { return int(list(QStringLiteral("tiles")).size() + list(QStringLiteral("archive")).size()); }
    static bool holds(const QJsonArray &records, const QString &key, const QString &value)
    {
        return std::any_of(records.begin(), records.end(),
                           [&](const QJsonValue &record) { return record[key].toString() == value; });
    }
    QString blobFile(const QString &id) const { return dataFolder() + QStringLiteral("/blobs/") + id + ".png"; }

    QString windowOfClass(const QString &windowClass) const
    {
        const ToolResult search = xdotool(
            {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--class"), windowClass}, 10000);
        return QString::fromLatin1(search.out.split('\n').first().trimmed());
    }
    bool isActive(const QString &window) const { return activeWindow() == window; }
    void activate(const QString &window)
    {
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}).ok());
        QVERIFY(QTest::qWaitFor([&] { return isActive(window); }));
        // The watcher notes the application in front on an idle poll or on the activation, but
        // not while a copy is pending: a board lagging behind (a loaded machine, the sanitizers)
        // would hand the next copy to the terminal before. Leave it a few polls.
        QTest::qWait(1500);
    }
    void showBoard()
    {
        QCOMPARE(runTool(m_binary, {}, {}, 15000).exitCode, 0);
        QVERIFY(QTest::qWaitFor([&] { return isActive(m_window); }));
        QTest::qWait(1000);
    }
    void screenshot(const QString &name) { QVERIFY(saveScreenshot(m_screenshots + QLatin1Char('/') + name)); }
    void pointer(const QStringList &steps) { QVERIFY(xdotool(steps).ok()); }
    void click(QPointF point)
    {
        pointer({QStringLiteral("mousemove"), QString::number(qRound(point.x())), QString::number(qRound(point.y())),
                 QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("1")});
    }
    // Offers data on CLIPBOARD and waits for the board to take it. The owner stays until the next
    // copy takes over, as a copying application does: an owner going away changes the clipboard
    // too, and the board keeps a pending change's attribution when another application comes to
    // the front.
    void copy(const QByteArray &data, const QString &target)
    {
        const int before = std::max(0, tileCount());
        QProcess *owner = m_session.offerWithXclip(data, target);
        QVERIFY(owner);
        QVERIFY2(QTest::qWaitFor([&] { return tileCount() == before + 1; }, 8000), qPrintable(target));
        if (m_owner)
            m_session.stopBackground(m_owner);
        m_owner = owner;
    }

    // The stack on screen, from the centre the board document holds (the board fills the screen).
    QRectF stack() const
    {
        const QJsonObject document = board();
        const QPointF center(document.value(QStringLiteral("archiveCenterX")).toDouble() * m_screen.width(),
                             document.value(QStringLiteral("archiveCenterY")).toDouble() * m_screen.height());
        return QRectF(center.x() - stackWidth / 2, center.y() - stackHeight / 2, stackWidth, stackHeight);
    }
    // The vertical middle of row `index`, given the rows' kinds from the top.
    double rowMiddle(int index) const
    {
        const QJsonArray archive = list(QStringLiteral("archive"));
        double y = stack().top() + headerHeight + listPadding;
        for (int i = 0;; ++i) {
            const double height = archive.at(i)[QStringLiteral("kind")].toString() == QLatin1String("image")
                                      ? imageRowHeight
                                      : textRowHeight;
            if (i == index)
                return y + height / 2;
            y += height + rowGap;
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareInstalledApplicationRun(m_home));
        m_screenshots = QStringLiteral(TESSERINE_BINARY_DIR "/tests/screenshots");
        QVERIFY(QDir().mkpath(m_screenshots));
        m_installed = std::make_unique<InstalledBuild>(QStringLiteral("archive"));
        QVERIFY2(m_installed->isReady(), qPrintable(m_installed->errorString()));
        m_binary = m_installed->binary();

        // Two terminals the desktop knows by name, and a tile limit of 6.
        const QString entries = m_home.dataHome() + QStringLiteral("/applications");
        QVERIFY(QDir().mkpath(entries));
        for (const auto &[id, name, windowClass] :
             {std::tuple{alphaId, "Alpha Terminal", "AlphaTerm"}, std::tuple{betaId, "Beta Terminal", "BetaTerm"}}) {
            QFile entry(entries + QLatin1Char('/') + id + QStringLiteral(".desktop"));
            QVERIFY(entry.open(QIODevice::WriteOnly));
            entry.write(QByteArray("[Desktop Entry]\nType=Application\nName=") + name +
                        "\nExec=xterm\nStartupWMClass=" + windowClass + "\n");
        }
        const QString config = m_home.configHome() + QStringLiteral("/Tesserine");
        QVERIFY(QDir().mkpath(config));
        QFile defaults(config + QStringLiteral("/user-defaults.json"));
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        defaults.write(R"({"format": 1, "values": {"TesserineTileLimit": {"type": "integer", "value": 6}}})");
        defaults.close();
        QVERIFY(defaults.setPermissions(QFile::ReadOwner | QFile::WriteOwner));

        const QStringList size =
            QString::fromUtf8(xdotool({QStringLiteral("getdisplaygeometry")}).out.trimmed()).split(QLatin1Char(' '));
        QCOMPARE(size.size(), 2);
        m_screen = QSize(size[0].toInt(), size[1].toInt());

        m_app = new QProcess(this);
        QVERIFY(startForwardingErrors(*m_app, m_binary));
        m_window = waitForVisibleWindowOf(m_app->processId());
        QVERIFY(!m_window.isEmpty());
        // The launch activates the board once it is on screen; a terminal brought forward before
        // that, on a loaded machine, would lose the keyboard to it.
        QVERIFY(QTest::qWaitFor([&] { return isActive(m_window); }, 15000));

        for (const auto &[windowClass, geometry] :
             {std::pair{"AlphaTerm", "40x5+0+0"}, std::pair{"BetaTerm", "40x5+400+0"}}) {
            QVERIFY(m_session.startBackground(QStringLiteral("xterm"),
                                              {QStringLiteral("-class"), QString::fromLatin1(windowClass),
                                               QStringLiteral("-geometry"), QString::fromLatin1(geometry),
                                               QStringLiteral("-e"), QStringLiteral("sleep 600")}));
        }
        m_alpha = windowOfClass(QStringLiteral("AlphaTerm"));
        m_beta = windowOfClass(QStringLiteral("BetaTerm"));
        QVERIFY(!m_alpha.isEmpty() && !m_beta.isEmpty());
    }

    void twentyCopiesFillTheArchive()
    {
        // Ten from each terminal; the 13th and 14th are images, so they are the newest archived.
        for (int i = 0; i < 20; ++i) {
            if (i == 0 || i == 10)
                activate(i < 10 ? m_alpha : m_beta);
            if (i == 12 || i == 13)
                copy(encodedImage(stripes(i == 12 ? QColor(30, 120, 200) : QColor(200, 90, 30))),
                     QStringLiteral("image/png"));
            else
                copy(QStringLiteral("Copy %1 from %2\nsecond line").arg(i + 1).arg(i < 10 ? "Alpha" : "Beta").toUtf8(),
                     QStringLiteral("UTF8_STRING"));
        }
        QCOMPARE(list(QStringLiteral("tiles")).size(), 6);
        const QJsonArray archive = list(QStringLiteral("archive"));
        QCOMPARE(archive.size(), 14);
        QCOMPARE(archive.at(0)[QStringLiteral("kind")].toString(), QStringLiteral("image"));
        QVERIFY(holds(archive, QStringLiteral("sourceBundleIdentifier"), alphaId));
        QVERIFY(holds(archive, QStringLiteral("sourceBundleIdentifier"), betaId));
        showBoard();
        screenshot(QStringLiteral("archive_stack_14_rows.png"));
    }

    void clickingARowBringsItsTileBack()
    {
        // The fifth row, the newest of Alpha's (the board then holds one of its tiles again).
        const QJsonObject record = list(QStringLiteral("archive")).at(4).toObject();
        const QString id = record.value(QStringLiteral("id")).toString();
        QCOMPARE(record.value(QStringLiteral("text")).toString(), QStringLiteral("Copy 10 from Alpha\nsecond line"));
        click(QPointF(stack().center().x() - 20, rowMiddle(4)));
        QVERIFY(QTest::qWaitFor([&] { return holds(list(QStringLiteral("tiles")), QStringLiteral("id"), id); }));
        QVERIFY(!holds(list(QStringLiteral("archive")), QStringLiteral("id"), id));
        // The board was at its limit: its oldest tile took the row's place in the archive.
        QCOMPARE(list(QStringLiteral("tiles")).size(), 6);
        QCOMPARE(list(QStringLiteral("archive")).size(), 14);
        QTest::qWait(600);
        screenshot(QStringLiteral("archive_row_restored.png"));
    }

    void closingARowDeletesTheTileAndItsFile()
    {
        const QJsonArray archive = list(QStringLiteral("archive"));
        int index = -1;
        for (int i = 0; i < archive.size() && index < 0; ++i)
            index = archive.at(i)[QStringLiteral("kind")].toString() == QLatin1String("image") ? i : -1;
        QVERIFY(index >= 0);
        const QString id = archive.at(index)[QStringLiteral("id")].toString();
        QVERIFY(QFile::exists(blobFile(id)));
        // The close button sits 6 in from the row's right edge, the row 10 in from the stack's.
        click(QPointF(stack().right() - listPadding - 6 - 9, rowMiddle(index)));
        QVERIFY(QTest::qWaitFor([&] { return !holds(list(QStringLiteral("archive")), QStringLiteral("id"), id); }));
        QVERIFY(!holds(list(QStringLiteral("tiles")), QStringLiteral("id"), id));
        QVERIFY(!QFile::exists(blobFile(id)));
        QCOMPARE(list(QStringLiteral("archive")).size(), 13);
    }

    void draggingTheHeaderMovesTheStack()
    {
        const QRectF before = stack();
        const QPointF grab(before.center().x(), before.top() + headerHeight / 2);
        const QPointF to = grab - QPointF(700, 300);
        QStringList steps{QStringLiteral("mousemove"), QString::number(qRound(grab.x())),
                          QString::number(qRound(grab.y())), QStringLiteral("mousedown"), QStringLiteral("1")};
        for (int i = 1; i <= 10; ++i) {
            const QPointF at = grab + (to - grab) * (i / 10.0);
            steps << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove")
                  << QString::number(qRound(at.x())) << QString::number(qRound(at.y()));
        }
        steps << QStringLiteral("mouseup") << QStringLiteral("1");
        pointer(steps);
        QVERIFY(QTest::qWaitFor([&] { return stack().center() != before.center(); }));
        const QPointF moved = stack().center() - before.center();
        QVERIFY2(qAbs(moved.x() + 700) <= 1 && qAbs(moved.y() + 300) <= 1,
                 qPrintable(QStringLiteral("%1, %2").arg(moved.x()).arg(moved.y())));
        QTest::qWait(300);
        screenshot(QStringLiteral("archive_stack_dragged.png"));
    }

    void excludingAnApplicationFromTheBox()
    {
        // The toolbar's third button, right of the board's centre line.
        click(QPointF(m_screen.width() / 2.0 + 60, 32));
        QTest::qWait(500);
        screenshot(QStringLiteral("apps_box_open.png"));
        // Alpha's row comes first (its colour was handed out first); its checkbox at the right.
        const double boxRight = m_screen.width() / 2.0 + 150;
        click(QPointF(boxRight - 12 - 8 - 8, 56 + 12 + 16));
        QVERIFY(QTest::qWaitFor([&] {
            return !holds(list(QStringLiteral("tiles")), QStringLiteral("sourceBundleIdentifier"), alphaId) &&
                   !holds(list(QStringLiteral("archive")), QStringLiteral("sourceBundleIdentifier"), alphaId);
        }));
        QVERIFY(board().value(QStringLiteral("excludedAppKeys")).toArray().contains(alphaId));
        QVERIFY(holds(list(QStringLiteral("tiles")), QStringLiteral("sourceBundleIdentifier"), betaId));
        QTest::qWait(500);
        screenshot(QStringLiteral("apps_box_alpha_excluded.png"));

        // A copy made in the excluded terminal is not taken.
        const int before = tileCount();
        activate(m_alpha);
        QProcess *owner = m_session.offerWithXclip("Made in Alpha after excluding it", QStringLiteral("UTF8_STRING"));
        QVERIFY(owner);
        QTest::qWait(2500);
        QCOMPARE(tileCount(), before);
        QVERIFY(!holds(list(QStringLiteral("tiles")), QStringLiteral("text"),
                       QStringLiteral("Made in Alpha after excluding it")));
        // A copy from the other terminal is.
        m_session.stopBackground(m_owner);
        m_owner = owner;
        activate(m_beta);
        copy("Made in Beta", QStringLiteral("UTF8_STRING"));
    }

    void cleanupTestCase()
    {
        if (m_app && m_app->state() == QProcess::Running) {
            m_app->terminate();
            if (!m_app->waitForFinished(10000)) {
                m_app->kill();
                m_app->waitForFinished(5000);
            }
        }
        m_installed.reset();
    }
};

TESSERINE_E2E_MAIN(ArchiveStackEndToEnd, QCoreApplication, {.sessionBus = true})

#include "e2e_archive_stack.moc"
