#include "board_window/ApplicationShell.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace tesserine;

class TestApplicationShell : public QObject {
    Q_OBJECT

private slots:
    void hidingTakesEveryWindowAwayAndUnhidingBringsBackTheShownOnes()
    {
        ApplicationShell shell;
        QWindow board;
        QWindow settings;
        QWindow neverShown;
        // Stands for the tray icon, which is docked into the panel and must stay.
        QWindow tray;
        tray.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        board.show();
        settings.show();
        tray.show();
        QSignalSpy willHide(&shell, &ApplicationShell::willHide);

        shell.hideApplication();
        QCOMPARE(willHide.size(), 1);
        QVERIFY(shell.isHidden());
        QVERIFY(!board.isVisible());
        QVERIFY(!settings.isVisible());
        QVERIFY(tray.isVisible());

        shell.hideApplication();
        QCOMPARE(willHide.size(), 1);

        shell.unhideApplication();
        QVERIFY(!shell.isHidden());
        QVERIFY(board.isVisible());
        QVERIFY(settings.isVisible());
        QVERIFY(!neverShown.isVisible());
    }

    void aWindowGoneWhileHiddenIsSkipped()
    {
        ApplicationShell shell;
        auto *transient = new QWindow;
        transient->show();
        shell.hideApplication();
        delete transient;
        shell.unhideApplication();
        QVERIFY(!shell.isHidden());
    }
};

QTEST_MAIN(TestApplicationShell)
#include "test_application_shell.moc"
