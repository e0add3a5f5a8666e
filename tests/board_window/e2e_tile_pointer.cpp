// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The installed application under Xvfb + openbox with a private HOME, driven with xdotool: a
// tile dragged onto its neighbour settles off it, a text tile and an image tile resized by their
// edges, Alt-click and middle click filter the board to one application, and the click that
// activates the application neither copies nor drags. Screenshots land in
// <build>/tests/screenshots/ for a person to look at.
#include "board/geometry/BoardGeometry.h"
#include "board/geometry/BoardPlacement.h"
#include "support/EndToEnd.h"
#include "support/FakeBoard.h"
#include "support/Images.h"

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
#include <functional>

using namespace tesserine;
using namespace tesserine::test;

namespace {

// A tile as board.json holds it, with its rectangle on the board.
struct StoredTile {
    QUuid id;
    QString text;
    QString app;
    QString kind;
    QPointF center;
    QSizeF size;
    QRectF rect() const { return QRectF(center - QPointF(size.width() / 2, size.height() / 2), size); }
};

double overlapRatio(const QRectF &a, const QRectF &b)
{
    const QRectF both = a.intersected(b);
    if (both.isEmpty())
        return 0;
    const double smaller = std::min(a.width() * a.height(), b.width() * b.height());
    return both.width() * both.height() / smaller;
}

// Whether a card is drawn at a point of a screenshot: the board itself is black there.
bool cardShownAt(const QImage &image, QPoint point)
{
    int sum = 0;
    int count = 0;
    for (int y = point.y() - 8; y <= point.y() + 8; ++y) {
        for (int x = point.x() - 3; x <= point.x() + 3; ++x) {
            sum += qGray(image.pixel(x, y));
            ++count;
        }
    }
    return sum / count > 12;
}

QString number(double value)
{
    return QString::number(qRound(value));
}

} // namespace

class TilePointerEndToEnd : public QObject {
    Q_OBJECT

public:
    explicit TilePointerEndToEnd(EndToEnd &environment) : m_home(environment.home()), m_session(environment.session())
    {}

private:
    IsolatedHome &m_home;
    X11Session &m_session;
    std::unique_ptr<InstalledBuild> m_installed;
    QString m_binary;
    QProcess *m_app = nullptr;
    QString m_window;
    QString m_mainTerminal;
    QString m_otherTerminal;
    QString m_screenshots;
    QSizeF m_board;

    QString boardDocument() const { return m_home.dataHome() + QStringLiteral("/Tesserine/board.json"); }
    QList<StoredTile> storedTiles() const
    {
        QFile file(boardDocument());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<StoredTile> tiles;
        const QJsonArray array =
            QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("tiles")).toArray();
        for (const QJsonValue &value : array) {
            const QJsonObject object = value.toObject();
            StoredTile tile;
            tile.id = QUuid::fromString(object.value(QStringLiteral("id")).toString());
            tile.text = object.value(QStringLiteral("text")).toString();
            tile.app = object.value(QStringLiteral("sourceAppName")).toString();
            tile.kind = object.value(QStringLiteral("kind")).toString();
            tile.center = QPointF(object.value(QStringLiteral("centerX")).toDouble() * m_board.width(),
                                  object.value(QStringLiteral("centerY")).toDouble() * m_board.height());
            Tile sized;
            if (object.contains(QStringLiteral("width")))
                sized.width = object.value(QStringLiteral("width")).toDouble();
            if (object.contains(QStringLiteral("height")))
                sized.height = object.value(QStringLiteral("height")).toDouble();
            tile.size = tileFrameSize(sized);
            tiles.append(tile);
        }
        return tiles;
    }
    std::optional<StoredTile> storedTile(const QString &text) const
    {
        for (const StoredTile &tile : storedTiles()) {
            if (tile.text == text)
                return tile;
        }
        return std::nullopt;
    }
    std::optional<StoredTile> storedImage() const
    {
        for (const StoredTile &tile : storedTiles()) {
            if (tile.kind == QStringLiteral("image"))
                return tile;
        }
        return std::nullopt;
    }
    bool isActive() const { return activeWindow() == m_window; }
    void showBoard()
    {
        QCOMPARE(runTool(m_binary, {}, {}, 15000).exitCode, 0);
        QVERIFY(QTest::qWaitFor([&] { return isActive(); }));
        QTest::qWait(800);
    }
    QString screenshot(const QString &name)
    {
        const QString path = m_screenshots + QLatin1Char('/') + name;
        return saveScreenshot(path) ? path : QString();
    }
    // A program's window of its own class and instance, which no desktop entry claims (a terminal
    // would be known by its executable), small in the screen corner right/bottom pixels away:
    // copies made while it is in front belong to an application of that name.
    QString startProgramWindow(const QString &windowClass, int right, int bottom)
    {
        QProcess *program = m_session.startBackground(
            X11Session::helperPath(QStringLiteral("helper_app_window")),
            {QStringLiteral("--instance"), windowClass.toLower(), QStringLiteral("--class"), windowClass});
        if (!program || !program->waitForReadyRead(10000))
            return {};
        const QByteArray line = program->readLine().trimmed();
        if (!line.startsWith("ready "))
            return {};
        const QString window = QString::fromLatin1(line.mid(6));
        const QStringList screen =
            QString::fromUtf8(xdotool({QStringLiteral("getdisplaygeometry")}).out.trimmed()).split(QLatin1Char(' '));
        if (screen.size() != 2)
            return {};
        const int width = 200;
        const int height = 60;
        if (!xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), window, QString::number(width),
                      QString::number(height)})
                 .ok())
            return {};
        (void)xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), window,
                       QString::number(screen.at(0).toInt() - width - right),
                       QString::number(screen.at(1).toInt() - height - bottom)});
        return window;
    }
    void bringForward(const QString &window)
    {
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}).ok());
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == window; }, 5000));
        // The watcher reads the front application on its polls, once the clipboard that the last
        // copy's owner left empty has been given up on (2 s) and one more poll.
        QTest::qWait(3500);
    }
    void copy(const QByteArray &data, const QString &target)
    {
        const qsizetype before = storedTiles().size();
        QProcess *owner = m_session.offerWithXclip(data, target);
        QVERIFY(owner);
        QVERIFY2(QTest::qWaitFor([&] { return storedTiles().size() == before + 1; }, 8000), qPrintable(target));
        m_session.stopBackground(owner);
    }
    void copyText(const QString &text) { copy(text.toUtf8(), QStringLiteral("UTF8_STRING")); }

    // Presses at from, moves by translation in steps, and releases; between the last move and the
    // release the optional action runs (a screenshot of the drag).
    void drag(QPointF from, QPointF translation, const std::function<void()> &beforeRelease = {})
    {
        QStringList arguments{QStringLiteral("mousemove"), number(from.x()),      number(from.y()),
                              QStringLiteral("sleep"),     QStringLiteral("0.2"), QStringLiteral("mousedown"),
                              QStringLiteral("1")};
        constexpr int steps = 10;
        for (int i = 1; i <= steps; ++i) {
            const QPointF at = from + translation * (double(i) / steps);
            arguments << QStringLiteral("sleep") << QStringLiteral("0.03") << QStringLiteral("mousemove")
                      << number(at.x()) << number(at.y());
        }
        QVERIFY(xdotool(arguments).ok());
        QTest::qWait(300);
        if (beforeRelease)
            beforeRelease();
        QVERIFY(
            xdotool({QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mouseup"), QStringLiteral("1")})
                .ok());
        QTest::qWait(500);
    }
    void clickAt(QPointF point, const QString &button = QStringLiteral("1"), const QStringList &keys = {})
    {
        QStringList arguments{QStringLiteral("mousemove"), number(point.x()), number(point.y()),
                              QStringLiteral("sleep"), QStringLiteral("0.3")};
        for (const QString &key : keys)
            arguments << QStringLiteral("keydown") << key;
        arguments << QStringLiteral("click") << button;
        for (const QString &key : keys)
            arguments << QStringLiteral("keyup") << key;
        QVERIFY(xdotool(arguments).ok());
        QTest::qWait(700);
    }
    // Which stored tiles a screenshot shows, by the card's colour in its left padding.
    QStringList shownTiles(const QString &screenshotPath) const
    {
        const QImage image(screenshotPath);
        QStringList shown;
        for (const StoredTile &tile : storedTiles()) {
            const QPoint probe(qRound(tile.rect().left() + 7), qRound(tile.center.y()));
            if (cardShownAt(image, probe))
                shown.append(tile.text.isEmpty() ? tile.kind : tile.text);
        }
        shown.sort();
        return shown;
    }
    QStringList tilesOf(const QString &app) const
    {
        QStringList names;
        for (const StoredTile &tile : storedTiles()) {
            if (tile.app == app)
                names.append(tile.text.isEmpty() ? tile.kind : tile.text);
        }
        names.sort();
        return names;
    }
    QStringList allTiles() const
    {
        QStringList names;
        for (const StoredTile &tile : storedTiles())
            names.append(tile.text.isEmpty() ? tile.kind : tile.text);
        names.sort();
        return names;
    }
    // The "Show all" button of the filter panel, centred under the toolbar.
    void showAll()
    {
        clickAt(QPointF(m_board.width() / 2, 72));
        QTest::qWait(500);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareInstalledApplicationRun(m_home));
        m_screenshots = QStringLiteral(TESSERINE_BINARY_DIR "/tests/screenshots");
        QVERIFY(QDir().mkpath(m_screenshots));
        m_installed = std::make_unique<InstalledBuild>(QStringLiteral("pointer"));
        QVERIFY2(m_installed->isReady(), qPrintable(m_installed->errorString()));
        m_binary = m_installed->binary();

        m_app = new QProcess(this);
        QVERIFY(startForwardingErrors(*m_app, m_binary));
        m_window = waitForVisibleWindowOf(m_app->processId());
        QVERIFY(!m_window.isEmpty());
        m_board = QSizeF(windowGeometry(m_window).size());
        QVERIFY(m_board.width() > 1000 && m_board.height() > 700);

        // Two applications of their own, in the bottom-right corner away from the tiles.
        m_mainTerminal = startProgramWindow(QStringLiteral("PointerMain"), 0, 0);
        m_otherTerminal = startProgramWindow(QStringLiteral("PointerOther"), 0, 120);
        QVERIFY(!m_mainTerminal.isEmpty() && !m_otherTerminal.isEmpty());
        bringForward(m_mainTerminal);
        for (const QString &text :
             {QStringLiteral("drag me"), QStringLiteral("neighbour"), QStringLiteral("resize me")})
            copyText(text);
        copy(filledPng(QSize(400, 200), QColor(40, 120, 200)), QStringLiteral("image/png"));
        bringForward(m_otherTerminal);
        copyText(QStringLiteral("other one"));
        copyText(QStringLiteral("other two"));
        QCOMPARE(tilesOf(QStringLiteral("PointerOther")),
                 (QStringList{QStringLiteral("other one"), QStringLiteral("other two")}));
        showBoard();
        screenshot(QStringLiteral("tile_pointer_board.png"));
    }

    // The first click made while Tesserine is not active only activates it.
    void theActivatingClickNeitherCopiesNorDrags()
    {
        bringForward(m_mainTerminal);
        QVERIFY(!isActive());
        const StoredTile before = *storedTile(QStringLiteral("neighbour"));
        const ToolResult clipboardBefore = readClipboard();
        drag(before.center, QPointF(120, 60));
        QVERIFY(QTest::qWaitFor([&] { return isActive(); }, 3000));
        const StoredTile after = *storedTile(QStringLiteral("neighbour"));
        QCOMPARE(after.center, before.center);
        QCOMPARE(readClipboard().out, clipboardBefore.out);
        QVERIFY(readClipboard().out != "neighbour");
    }

    // Middle click always reaches the tile; Alt+click only where the window manager lets it
    // through (openbox's own bindings take Alt with the left button).
    void middleClickAndAltClickShowOnlyThatApplication()
    {
        const StoredTile other = *storedTile(QStringLiteral("other one"));
        const QStringList everything = allTiles();
        const QStringList onlyOther = tilesOf(QStringLiteral("PointerOther"));
        QCOMPARE(shownTiles(screenshot(QStringLiteral("tile_pointer_before_filter.png"))), everything);

        clickAt(other.center, QStringLiteral("2"));
        QCOMPARE(shownTiles(screenshot(QStringLiteral("tile_pointer_middle_click.png"))), onlyOther);
        showAll();
        QCOMPARE(shownTiles(screenshot(QStringLiteral("tile_pointer_show_all.png"))), everything);

        // With openbox's default bindings.
        clickAt(other.center, QStringLiteral("1"), {QStringLiteral("alt")});
        const QStringList underOpenbox = shownTiles(screenshot(QStringLiteral("tile_pointer_alt_click_openbox.png")));
        qInfo("Alt-click under openbox's default bindings: %s",
              underOpenbox == onlyOther ? "the board shows only that application's tiles"
                                        : "openbox keeps the click, the board stays as it was");
        if (underOpenbox != everything)
            showAll();

        // Without openbox's Alt+button bindings the Alt-click reaches the tile.
        QFile defaults(QStringLiteral("/etc/xdg/openbox/rc.xml"));
        QVERIFY(defaults.open(QIODevice::ReadOnly));
        QString rc = QString::fromUtf8(defaults.readAll());
        rc.remove(QRegularExpression(QStringLiteral("<mousebind button=\"A-[^\"]*\"[^>]*>.*?</mousebind>"),
                                     QRegularExpression::DotMatchesEverythingOption));
        const QString folder = m_home.configHome() + QStringLiteral("/openbox");
        QVERIFY(QDir().mkpath(folder));
        QFile own(folder + QStringLiteral("/rc.xml"));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write(rc.toUtf8());
        own.close();
        QVERIFY(runTool(QStringLiteral("openbox"), {QStringLiteral("--reconfigure")}).ok());
        QTest::qWait(500);
        clickAt(other.center, QStringLiteral("1"), {QStringLiteral("alt")});
        QCOMPARE(shownTiles(screenshot(QStringLiteral("tile_pointer_alt_click.png"))), onlyOther);
        // Nothing was copied by the filtering clicks.
        QVERIFY(readClipboard().out != "other one");
        showAll();
        QCOMPARE(shownTiles(screenshot(QStringLiteral("tile_pointer_show_all_again.png"))), everything);
    }

    void aTileDraggedOntoItsNeighbourSettlesOffIt()
    {
        if (!isActive())
            showBoard();
        const QList<StoredTile> before = storedTiles();
        const StoredTile dragged = *storedTile(QStringLiteral("drag me"));
        const QPointF dropped = dragged.center + QPointF(200, 0);
        // The drop covers the neighbour by more than three quarters, so the tile has to move on.
        const StoredTile neighbour = *storedTile(QStringLiteral("neighbour"));
        QRectF droppedRect = dragged.rect().translated(200, 0);
        QVERIFY2(overlapRatio(droppedRect, neighbour.rect()) > 0.75,
                 qPrintable(QString::number(overlapRatio(droppedRect, neighbour.rect()))));

        // Where the board's own settling puts it, from the stored board before the drag.
        FakeBoard board(m_board);
        QList<Tile> tiles;
        for (const StoredTile &stored : before) {
            Tile tile;
            tile.id = stored.id;
            tile.centerX = stored.center.x() / m_board.width();
            tile.centerY = stored.center.y() / m_board.height();
            tile.width = stored.size.width();
            tile.height = stored.size.height();
            tiles.append(tile);
        }
        board.model->setTiles(tiles);
        const QPointF expected =
            settleTile(*board.model, dragged.id, dropped, dragged.size.width(), dragged.size.height());

        drag(dragged.center, QPointF(200, 0), [&] { screenshot(QStringLiteral("tile_pointer_drag.png")); });
        const StoredTile moved = *storedTile(QStringLiteral("drag me"));
        QVERIFY2(std::abs(moved.center.x() - expected.x()) < 0.01 && std::abs(moved.center.y() - expected.y()) < 0.01,
                 qPrintable(QStringLiteral("(%1, %2) instead of (%3, %4)")
                                .arg(moved.center.x())
                                .arg(moved.center.y())
                                .arg(expected.x())
                                .arg(expected.y())));
        QVERIFY(moved.center != dropped);
        for (const StoredTile &other : storedTiles()) {
            if (other.id != moved.id)
                QVERIFY2(overlapRatio(moved.rect(), other.rect()) <= 0.75 + 1e-9, qPrintable(other.text));
        }
        // Nothing else moved.
        for (const StoredTile &other : before) {
            if (other.id != moved.id)
                QCOMPARE(storedTile(other.text)->center, other.center);
        }
    }

    void aTextTileResizedFromItsRightEdgeStopsAt640()
    {
        const StoredTile tile = *storedTile(QStringLiteral("resize me"));
        const QPointF band(tile.rect().right() - 4, tile.center.y());
        drag(band, QPointF(600, 0));
        screenshot(QStringLiteral("tile_pointer_resized.png"));
        const StoredTile resized = *storedTile(QStringLiteral("resize me"));
        QCOMPARE(resized.size, QSizeF(640, tile.size.height()));
        // The left edge stayed where it was.
        QVERIFY(std::abs(resized.rect().left() - tile.rect().left()) < 0.01);
    }

    void anImageTileResizedFromItsBottomEdgeKeepsItsAspect()
    {
        const StoredTile image = *storedImage();
        const QPointF band(image.center.x(), image.rect().bottom() - 4);
        drag(band, QPointF(0, 90));
        screenshot(QStringLiteral("tile_pointer_image_resized.png"));
        const StoredTile resized = *storedImage();
        QVERIFY2(resized.size.height() > image.size.height() + 80,
                 qPrintable(QStringLiteral("%1 -> %2").arg(image.size.height()).arg(resized.size.height())));
        const double ratio = image.size.width() / image.size.height();
        QVERIFY(std::abs(resized.size.width() / resized.size.height() - ratio) < 1e-6);
        // The top edge stayed where it was.
        QVERIFY(std::abs(resized.rect().top() - image.rect().top()) < 0.01);
    }

    void cleanupTestCase()
    {
        if (m_app && m_app->state() == QProcess::Running)
            quitWithKeyboard(*m_app);
        m_installed.reset();
    }
};

// A session bus of this test's own, for the single-instance service.
TESSERINE_E2E_MAIN(TilePointerEndToEnd, QCoreApplication, {.sessionBus = true})

#include "e2e_tile_pointer.moc"
