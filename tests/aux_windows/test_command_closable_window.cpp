// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "aux_windows/CommandClosableWindow.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

using namespace tesserine;

namespace {

// Notes the keys that reach the items.
class KeyRecorder : public QQuickItem {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        // A simulated Ctrl+W also presses the Ctrl key itself. Modifier keys are left out so that
        // the list holds only the key under test.
        if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt && key != Qt::Key_Meta)
            keys.append(key);
        event->accept();
    }
};

} // namespace

// Sends real key events to a shown window and looks at two results together: whether the window is
// still visible and whether the key reached a focused item inside it. Hiding from code is tested
// separately, without the keyboard.
class TestCommandClosableWindow : public QObject {
    Q_OBJECT

private slots:
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier) << true;
        // Alt makes no difference as long as Ctrl is held, whereas Shift in the next row stops the
        // window from closing.
        QTest::newRow("Ctrl+Alt+W") << int(Qt::Key_W) << int(Qt::ControlModifier | Qt::AltModifier) << true;
        QTest::newRow("Ctrl+Shift+W") << int(Qt::Key_W) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("W") << int(Qt::Key_W) << int(Qt::NoModifier) << false;
        QTest::newRow("Alt+W") << int(Qt::Key_W) << int(Qt::AltModifier) << false;
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier) << false;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, closes);
        CommandClosableWindow window;
        KeyRecorder recorder;
        recorder.setParentItem(window.contentItem());
        // Key events go to the item with focus, so without this the recorder would stay empty in
        // every row.
        recorder.setFocus(true);
        window.resize(200, 100);
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(window.isVisible(), !closes);
        // A key that does not close goes on to the items; one that does, does not.
        QCOMPARE(recorder.keys, closes ? QList<int>{} : QList<int>{key});
    }

    void performCloseHidesWithoutACloseButton()
    {
        CommandClosableWindow window;
        // Custom flags without the close button hint; performClose() must hide the window all the
        // same.
        window.setFlags(Qt::Window | Qt::WindowTitleHint);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.performClose();
        QVERIFY(!window.isVisible());
        // Only hidden: it can be shown again.
        window.show();
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(TestCommandClosableWindow)
#include "test_command_closable_window.moc"
