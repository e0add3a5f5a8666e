// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The update window and the rating alert on a real X server with openbox: the window manager
// decorates and places them, real key presses close the update window, and screenshots land in
// <build>/tests/screenshots/ for a person to look at.
#include "aux_windows/RatingAlert.h"
#include "aux_windows/RatingStarRow.h"
#include "platform/Localization.h"
#include "support/EndToEnd.h"
#include "support/UrlCatcher.h"
#include "updates/window/VersionCheckWindows.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Shows the update window and the rating alert in an X session and checks what only a window
// manager can bring about: placement, frame, focus and delivered keys. One engine and one
// VersionCheckWindows serve the whole run, so a test that needs the window asks for it again with
// the sample feed. Addresses opened over https go to the catcher instead of a browser, and its
// list is the evidence of a download. The macro links in the static QML plugin; without it the
// engine would not find the window's module.
Q_IMPORT_QML_PLUGIN(Tesserine_UpdateWindowPlugin)

using namespace tesserine;
using namespace tesserine::test;

namespace {

// Built in code, so no server or parser takes part. Both the notes and the offer are filled, which
// gives the screenshot a window with all its sections.
VersionFeed sampleFeed()
{
    VersionFeed feed;
    feed.latestVersion = QStringLiteral("2.3.1");
    feed.title = QStringLiteral("Tesserine 2.3 is here");
    feed.info = QStringLiteral("The board opens twice as fast, archived tiles can be searched, and images copied "
                               "from the browser keep their transparency. Also fixes a crash when a copied file "
                               "was deleted before its tile was clicked.");
    feed.downloadURL = QUrl(QStringLiteral("https://tesserine.app/download/2.3.1"));
    feed.offer = VersionCheckOffer{
        QStringLiteral("Tesserine Pro keeps your board in sync on every computer you use, and much more besides."),
        QStringLiteral("Learn More"), QUrl(QStringLiteral("https://tesserine.app/pro"))};
    return feed;
}

// The id of the window that has the input focus.
QByteArray focusedWindow()
{
    // xdotool ends its output with a newline, hence the trim. Callers take an empty result to mean
    // that nothing has the focus.
    return xdotool({QStringLiteral("getwindowfocus")}).out.trimmed();
}

} // namespace

class E2EUpdateWindow : public QObject {
    Q_OBJECT

    UrlCatcher m_catcher;
    // Set in initTestCase(), which also creates the directory; screenshot() only appends a file
    // name.
    QString m_screenshots;
    std::unique_ptr<QQmlEngine> m_engine;
    // Declared after the engine it refers to, so it is also destroyed before it.
    std::unique_ptr<VersionCheckWindows> m_windows;

    void screenshot(const QString &name)
    {
        const QString path = m_screenshots + QLatin1Char('/') + name;
        // ImageMagick's import captures the root window, so the frame drawn by the window manager
        // is in the picture too. A failed check returns from this helper only: the test is marked
        // as failed, but its caller runs on.
        QVERIFY(runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}, {}, 10000)
                    .ok());
        qInfo("screenshot %s", qPrintable(path));
    }

    // Returns null both when there is no window and when it is not active within 10 seconds.
    // Waiting matters because xdotool sends keys to whatever has the focus.
    CommandClosableWindow *showUpdateWindow()
    {
        m_windows->showUpdateWindow(sampleFeed());
        CommandClosableWindow *window = m_windows->updateWindow();
        if (window && !QTest::qWaitForWindowActive(window, 10000))
            return nullptr;
        return window;
    }

private slots:
    void initTestCase()
    {
        // Qt Quick's own renderer: the windows look the same, and no GL driver runs in the test.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        installTranslations(*QCoreApplication::instance());
        QApplication::setWindowIcon(
            QIcon(QStringLiteral(TESSERINE_SOURCE_DIR "/resources/app.tesserine.Tesserine.svg")));
        // From here on QDesktopServices::openUrl() hands https addresses to the catcher's open
        // slot.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_catcher, "open");
        m_screenshots = QStringLiteral(TESSERINE_BINARY_DIR "/tests/screenshots");
        // mkpath() also succeeds when the directory exists, so a second run passes.
        QVERIFY(QDir().mkpath(m_screenshots));
        m_engine = std::make_unique<QQmlEngine>();
        m_windows = std::make_unique<VersionCheckWindows>(*m_engine);
    }
    void cleanupTestCase()
    {
        // The windows object refers to the engine and has to go first. The handler is removed
        // while the catcher still exists.
        m_windows.reset();
        m_engine.reset();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void updateWindowIsCentredAndDecorated()
    {
        CommandClosableWindow *window = showUpdateWindow();
        QVERIFY(window);
        // An active window need not be painted yet; the pause lets frame and content settle before
        // the capture.
        QTest::qWait(300);
        screenshot(QStringLiteral("update-window.png"));
        // The window manager keeps it where it was put: in the middle of the screen.
        const QRect screen = window->screen()->availableGeometry();
        const QPoint offset = window->geometry().center() - screen.center();
        // geometry() leaves out the frame, so a title bar may push the content down from the
        // centre. An offset of 1,14 passes, while 3,0 fails.
        QVERIFY2(std::abs(offset.x()) <= 2 && std::abs(offset.y()) <= 40,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        // Decorated: the frame is larger than the content.
        QVERIFY(window->frameGeometry().height() > window->height());
        QCOMPARE(window->width(), VersionCheckWindows::windowWidth);
    }

    void keysOfTheWindowManagerSession_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("downloads");
        // Guards the exact match of modifiers: a handler that ignored Shift would close the window
        // here. The window stays open, so the next row shows its own while this one is still up.
        QTest::newRow("ctrl+shift+w stays") << "ctrl+shift+w" << false << false;
        QTest::newRow("ctrl+w closes") << "ctrl+w" << true << false;
        QTest::newRow("Escape closes") << "Escape" << true << false;
        QTest::newRow("Return downloads") << "Return" << true << true;
    }
    void keysOfTheWindowManagerSession()
    {
        QFETCH(QString, keys);
        QFETCH(bool, closes);
        QFETCH(bool, downloads);
        // The catcher lives as long as the test object, so an address from an earlier row would
        // otherwise count here.
        m_catcher.opened.clear();
        CommandClosableWindow *window = showUpdateWindow();
        QVERIFY(window);
        // Without a focused window the key would reach nobody, and the row that expects no effect
        // would pass for the wrong reason.
        QVERIFY(!focusedWindow().isEmpty());
        // --clearmodifiers lifts modifiers already held down, so the combination arrives as
        // written.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys}).ok());
        // A closed window may be hidden or already released, and both count. When it must stay
        // there is no event to wait for, so a fixed pause gives a wrong close time to happen.
        if (closes)
            QTRY_VERIFY_WITH_TIMEOUT(!m_windows->updateWindow() || !m_windows->updateWindow()->isVisible(), 5000);
        else
            QTest::qWait(300);
        QCOMPARE(m_windows->updateWindow() && m_windows->updateWindow()->isVisible(), !closes);
        // Checks only whether something was opened, not which address.
        QCOMPARE(m_catcher.opened.isEmpty(), !downloads);
    }

    void ratingAlert()
    {
        RatingAlert alert(VersionCheckOffer{QStringLiteral("If Tesserine saves you time, tell a friend about it or "
                                                           "leave a rating. It helps more than you think."),
                                            QStringLiteral("Rate Tesserine"),
                                            QUrl(QStringLiteral("https://tesserine.app/rate"))});
        alert.show();
        QVERIFY(QTest::qWaitForWindowActive(&alert, 10000));
        // Sets the rating directly, without a mouse click, so the screenshot shows a chosen state.
        alert.starRow()->choose(4);
        QTest::qWait(300);
        screenshot(QStringLiteral("rating-alert.png"));
        // The whole alert fits its sentence and buttons.
        QVERIFY(alert.sentenceLabel()->geometry().bottom() < alert.okButton()->mapTo(&alert, QPoint(0, 0)).y());
        alert.close();
    }
};

// The rating alert is built from widgets, so a QApplication is needed; xcb is Qt's X11 platform.
TESSERINE_E2E_MAIN(E2EUpdateWindow, QApplication, {.platform = "xcb"})
#include "e2e_update_window.moc"
