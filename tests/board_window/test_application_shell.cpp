// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board_window/ApplicationShell.h"
#include "tile/TileColorPanelBridge.h"

#include <QColorDialog>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace tesserine;

// Drives ApplicationShell's hide and unhide with real QWindows and with the shared colour dialog.
// Each test builds its own shell and hides once with windows up; unhiding must restore what was
// visible then, and nothing more. The colour test adds TileColorPanelBridge, whose open state has
// to outlast a hide but end when the dialog is rejected.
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
        // This window is built like the others, so its flags are all that can keep it visible
        // through hideApplication().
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

        // Hiding while already hidden must not announce itself again: the spy's count stays at 1.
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
        // Destroyed between hide and unhide, so the shell must not touch it when it brings windows
        // back.
        delete transient;
        shell.unhideApplication();
        QVERIFY(!shell.isHidden());
    }

    // Hiding the application takes the colour dialog along without closing it: shown again, it
    // still colours the tile that opened it.
    void theColourDialogHidesWithTheApplicationAndStaysOpen()
    {
        ApplicationShell shell;
        QVERIFY(!shell.isColorPanelVisible());
        TileColorPanelBridge bridge;
        bridge.openSystemColors(Qt::red);
        QVERIFY(shell.isColorPanelVisible());

        shell.hideApplication();
        QVERIFY(!shell.isColorPanelVisible());
        QVERIFY(bridge.isOpen());
        shell.unhideApplication();
        QVERIFY(shell.isColorPanelVisible());
        // Set on the dialog, not on the bridge, to prove the two are still connected after the
        // round trip.
        SharedColorPanel::shared().dialog()->setCurrentColor(Qt::green);
        QCOMPARE(bridge.picked(), (TileColor{0, 1, 0}));

        SharedColorPanel::shared().dialog()->reject();
        QVERIFY(!shell.isColorPanelVisible());
        QVERIFY(!bridge.isOpen());
    }
};

QTEST_MAIN(TestApplicationShell)
#include "test_application_shell.moc"
