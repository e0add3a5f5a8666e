// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The installed application under Xvfb + openbox with copies as real programs make them: a window
// known only by its class, whose desktop entry is found by its program; one with nothing but a
// window icon; file lists as PCManFM sends them; a page as Chromium copies it. After a restart,
// with those programs gone, the tiles keep their colours. Screenshots land in
// <build>/tests/screenshots/ for a person to look at.
#include "support/EndToEnd.h"
#include "support/Images.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tesserine;
using namespace tesserine::test;

namespace {

// The palette's green and coral fills.
const QColor green(74, 210, 74);
const QColor coral(245, 106, 74);

int colourDistance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

class RealApplicationsEndToEnd : public QObject {
    Q_OBJECT

public:
    explicit RealApplicationsEndToEnd(EndToEnd &environment)
        : m_home(environment.home()), m_session(environment.session())
    {}

private:
    IsolatedHome &m_home;
    X11Session &m_session;
    std::unique_ptr<InstalledBuild> m_installed;
    QTemporaryDir m_bin;
    QString m_binary;
    QProcess *m_app = nullptr;
    QString m_window;
    QString m_screenshots;
    QProcess *m_notepad = nullptr;
    QProcess *m_painter = nullptr;
    QString m_notepadWindow;
    QString m_painterWindow;

    QJsonArray savedTiles() const { return savedRecords(m_home); }
    QJsonObject savedTile(const std::function<bool(const QJsonObject &)> &matches) const
    {
        for (const QJsonValue &tile : savedTiles()) {
            if (matches(tile.toObject()))
                return tile.toObject();
        }
        return {};
    }
    QJsonObject savedText(const QString &text) const
    {
        return savedTile([&](const QJsonObject &t) { return t.value(QStringLiteral("text")).toString() == text; });
    }

    void startApplication()
    {
        m_app = new QProcess(this);
        m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The desktop entry's program is found where the desktop would look for it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), m_bin.path() + QLatin1Char(':') + environment.value("PATH"));
        m_app->setProcessEnvironment(environment);
        m_app->start(m_binary, {});
        QVERIFY(m_app->waitForStarted(5000));
        m_window = waitForVisibleWindowOf(m_app->processId());
        QVERIFY(!m_window.isEmpty());
    }
    void quitApplication()
    {
        showBoard();
        quitWithKeyboard(*m_app);
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        delete m_app;
        m_app = nullptr;
    }
    bool isActive(const QString &window) const { return activeWindow() == window; }
    void showBoard()
    {
        QCOMPARE(runTool(m_binary, {}, {}, 15000).exitCode, 0);
        QVERIFY(QTest::qWaitFor([&] { return isActive(m_window); }));
        QTest::qWait(1200);
    }
    QString screenshot(const QString &name)
    {
        const QString path = m_screenshots + QLatin1Char('/') + name;
        return saveScreenshot(path) ? path : QString();
    }
    // A program's window, in front, with the board's watcher having seen it there.
    QProcess *startWindow(const QString &instance, const QString &windowClass, const QColor &icon, QString &window)
    {
        QProcess *process =
            m_session.startBackground(X11Session::helperPath(QStringLiteral("helper_app_window")),
                                      {QStringLiteral("--instance"), instance, QStringLiteral("--class"), windowClass,
                                       QStringLiteral("--colour"), icon.name()});
        if (!process || !process->waitForReadyRead(10000))
            return nullptr;
        const QByteArray line = process->readLine().trimmed();
        if (!line.startsWith("ready "))
            return nullptr;
        window = QString::fromLatin1(line.mid(6));
        activate(window);
        return process;
    }
    void activate(const QString &window)
    {
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}, 10000).ok());
        QVERIFY(QTest::qWaitFor([&] { return isActive(window); }, 5000));
        QTest::qWait(1000); // idle ticks of the watcher with the window in front
    }
    void copyWithXclip(const QByteArray &data, const QString &target = QStringLiteral("UTF8_STRING"))
    {
        const int before = int(savedTiles().size());
        QProcess *owner = m_session.offerWithXclip(data, target);
        QVERIFY(owner);
        QVERIFY2(QTest::qWaitFor([&] { return savedTiles().size() == before + 1; }, 8000), qPrintable(target));
        // The owner goes when the next copy takes the clipboard: an owner that quits empties the
        // clipboard, which the board takes as a change that holds attribution still for a moment.
    }
    // Several targets at once, as file managers and browsers offer them.
    void copyWithTargets(const QList<std::pair<QString, QString>> &targetsAndFiles)
    {
        const int before = int(savedTiles().size());
        QStringList arguments;
        for (const auto &[target, file] : targetsAndFiles)
            arguments << QStringLiteral("--data") << target << testDataPath(file);
        QProcess *owner =
            m_session.startBackground(X11Session::helperPath(QStringLiteral("helper_clipboard_owner")), arguments);
        QVERIFY(owner);
        QVERIFY(owner->waitForReadyRead(10000));
        QVERIFY(QTest::qWaitFor([&] { return savedTiles().size() == before + 1; }, 8000));
    }
    // The colour of each saved tile's card, a few pixels inside its top edge, by tile id.
    QHash<QString, QColor> cardColours(const QString &shot) const
    {
        const QImage image(shot);
        QHash<QString, QColor> colours;
        for (const QJsonValue &value : savedTiles()) {
            const QJsonObject tile = value.toObject();
            const double cx = tile.value(QStringLiteral("centerX")).toDouble() * image.width();
            const double cy = tile.value(QStringLiteral("centerY")).toDouble() * image.height();
            const double height = tile.value(QStringLiteral("height")).toDouble();
            colours.insert(tile.value(QStringLiteral("id")).toString(),
                           image.pixelColor(int(cx), int(cy - height / 2 + 6)));
        }
        return colours;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareInstalledApplicationRun(m_home));
        m_screenshots = QStringLiteral(TESSERINE_BINARY_DIR "/tests/screenshots");
        QVERIFY(QDir().mkpath(m_screenshots));
        m_installed = std::make_unique<InstalledBuild>(QStringLiteral("apps"));
        QVERIFY2(m_installed->isReady(), qPrintable(m_installed->errorString()));
        m_binary = m_installed->binary();

        // A program installed the way current ones are: a reverse-DNS entry naming its program,
        // no StartupWMClass, and a green icon in the hicolor theme.
        QFile program(m_bin.filePath(QStringLiteral("notepad")));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\nexit 0\n");
        program.close();
        QVERIFY(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString data = m_home.dataHome();
        QVERIFY(QDir().mkpath(data + QStringLiteral("/applications")));
        QFile entry(data + QStringLiteral("/applications/org.example.TextPad.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Example Notepad\nExec=notepad %U\n"
                    "Icon=org.example.TextPad\n");
        entry.close();
        QVERIFY(QDir().mkpath(data + QStringLiteral("/icons/hicolor/48x48/apps")));
        QVERIFY(filledImage(QSize(48, 48), green)
                    .save(data + QStringLiteral("/icons/hicolor/48x48/apps/org.example.TextPad.png")));

        startApplication();
    }

    void aWindowKnownByItsClassIsAttributedToItsEntry()
    {
        // Its window names the program only; its own icon (coral) is not what the desktop shows.
        m_notepad = startWindow(QStringLiteral("notepad"), QStringLiteral("Notepad"), coral, m_notepadWindow);
        QVERIFY(m_notepad);
        QCOMPARE(QString::fromUtf8(
                     xprop({QStringLiteral("-id"), m_notepadWindow, QStringLiteral("WM_CLASS")}).out.trimmed()),
                 QStringLiteral("WM_CLASS(STRING) = \"notepad\", \"Notepad\""));
        copyWithXclip("written in the notepad");
        const QJsonObject tile = savedText(QStringLiteral("written in the notepad"));
        QCOMPARE(tile.value(QStringLiteral("sourceBundleIdentifier")).toString(),
                 QStringLiteral("org.example.TextPad"));
        QCOMPARE(tile.value(QStringLiteral("sourceAppName")).toString(), QStringLiteral("Example Notepad"));
    }

    void aWindowWithOnlyItsOwnIconIsColouredByIt()
    {
        m_painter = startWindow(QStringLiteral("painter"), QStringLiteral("Painter"), coral, m_painterWindow);
        QVERIFY(m_painter);
        copyWithXclip("painted in the painter");
        const QJsonObject tile = savedText(QStringLiteral("painted in the painter"));
        QCOMPARE(tile.value(QStringLiteral("sourceBundleIdentifier")).toString(), QStringLiteral("Painter"));
    }

    void fileListsAsPCManFMSendsThem()
    {
        // A NUL after the last path and no line break, the GNOME form beside it.
        copyWithTargets({{QStringLiteral("text/uri-list"), QStringLiteral("filelists/pcmanfm-cut-two.uri-list")},
                         {QStringLiteral("x-special/gnome-copied-files"),
                          QStringLiteral("filelists/pcmanfm-cut-two.gnome-copied-files")}});
        const QJsonArray two = savedTiles().first().toObject().value(QStringLiteral("filePaths")).toArray();
        QCOMPARE(two,
                 (QJsonArray{QStringLiteral("/tmp/fm-copy/one file.txt"), QStringLiteral("/tmp/fm-copy/two.txt")}));
        copyWithTargets({{QStringLiteral("text/uri-list"), QStringLiteral("filelists/pcmanfm-one.uri-list")},
                         {QStringLiteral("x-special/gnome-copied-files"),
                          QStringLiteral("filelists/pcmanfm-one.gnome-copied-files")}});
        const QJsonArray one = savedTiles().first().toObject().value(QStringLiteral("filePaths")).toArray();
        QCOMPARE(one, QJsonArray{QStringLiteral("/tmp/fm-copy/one file.txt")});
    }

    void aPageCopiedFromChromium()
    {
        copyWithTargets({{QStringLiteral("text/html"), QStringLiteral("richtext/chromium-article.html")}});
        const QJsonObject tile = savedTiles().first().toObject();
        QCOMPARE(tile.value(QStringLiteral("kind")).toString(), QStringLiteral("rtf"));
        QVERIFY(
            tile.value(QStringLiteral("text")).toString().contains(QStringLiteral("\u2022\u00a0Three new springs")));
    }

    void tilesKeepTheirColoursAfterARestart()
    {
        showBoard();
        const QString before = screenshot(QStringLiteral("real_apps_before_restart.png"));
        QVERIFY(!before.isEmpty());
        const QHash<QString, QColor> coloursBefore = cardColours(before);
        const QString notepadTile = savedText(QStringLiteral("written in the notepad")).value("id").toString();
        const QString painterTile = savedText(QStringLiteral("painted in the painter")).value("id").toString();
        // The entry's icon makes the notepad green, the painter's window icon coral.
        QVERIFY2(colourDistance(coloursBefore.value(notepadTile), green) < 90,
                 qPrintable(coloursBefore.value(notepadTile).name()));
        QVERIFY2(colourDistance(coloursBefore.value(painterTile), coral) < 90,
                 qPrintable(coloursBefore.value(painterTile).name()));

        quitApplication();
        // The programs are gone: the painter's icon is nowhere to be found now.
        m_session.stopBackground(m_notepad);
        m_session.stopBackground(m_painter);
        m_notepad = m_painter = nullptr;
        startApplication();
        showBoard();
        const QString after = screenshot(QStringLiteral("real_apps_after_restart.png"));
        QVERIFY(!after.isEmpty());
        const QHash<QString, QColor> coloursAfter = cardColours(after);
        QCOMPARE(coloursAfter.size(), coloursBefore.size());
        for (auto it = coloursBefore.constBegin(); it != coloursBefore.constEnd(); ++it) {
            QVERIFY2(colourDistance(coloursAfter.value(it.key()), it.value()) < 12,
                     qPrintable(QStringLiteral("%1: %2 -> %3")
                                    .arg(it.key(), it.value().name(), coloursAfter.value(it.key()).name())));
        }
    }

    void cleanupTestCase()
    {
        if (m_app && m_app->state() == QProcess::Running)
            quitApplication();
        m_installed.reset();
    }
};

// A session bus of this test's own, for the single-instance service.
TESSERINE_E2E_MAIN(RealApplicationsEndToEnd, QCoreApplication, {.sessionBus = true})

#include "e2e_real_applications.moc"
