// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/AppCommands.h"
#include "app/AppMenus.h"
#include "app/EditCommands.h"
#include "app/OtherApplications.h"
#include "board/model/BoardModel.h"
#include "board_window/ApplicationShell.h"
#include "board_window/BoardRootView.h"
#include "board_window/BoardWindow.h"
#include "board_window/BoardWindowController.h"
#include "platform/Localization.h"
#include "platform/ProcessState.h"
#include "platform/ProductLink.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJSValue>
#include <QMenu>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using namespace tesserine;

namespace {

// What the commands asked for, in order, as short words.
class Recorder : public QObject {
    Q_OBJECT

public:
    QStringList events;

public slots:
    // Keeps only the path, so the expected words do not depend on the host: an address ending in
    // /help is recorded as "open /help", and a bare site address as "open /".
    void open(const QUrl &url) { events.append(QStringLiteral("open ") + url.path()); }
};

// Notes a hide only when the state changes, then lets the real shell do it. A second hide in a row
// therefore adds no event, while isHidden() stays truthful for the tests that read it.
class TestShell final : public ApplicationShell {
public:
    Recorder *recorder = nullptr;
    void hideApplication() override
    {
        if (!isHidden())
            recorder->events.append(QStringLiteral("hide"));
        ApplicationShell::hideApplication();
    }
};

// Records the requests and touches no window, so running the tests does not disturb other
// applications on the desktop.
class TestOthers final : public OtherApplications {
public:
    Recorder *recorder = nullptr;
    void hideOthers() override { recorder->events.append(QStringLiteral("hideOthers")); }
    void unhideAll() override { recorder->events.append(QStringLiteral("unhideAll")); }
};

struct Menus {
    Recorder recorder;
    TestShell shell;
    TestOthers others;
    AppMenus menus{shell, others};
    AppCommands commands;

    Menus()
    {
        // The recorder pointers start as null and are used without a check, so they are set before
        // anything can trigger a command.
        shell.recorder = &recorder;
        others.recorder = &recorder;
        installAppCommands(menus, commands);
        // The lambdas capture this reference, which stays valid because the list belongs to the
        // recorder member and outlives both senders.
        QStringList &events = recorder.events;
        QObject::connect(&commands, &AppCommands::aboutRequested,
                         [&events] { events.append(QStringLiteral("about")); });
        QObject::connect(&commands, &AppCommands::checkForUpdatesRequested,
                         [&events] { events.append(QStringLiteral("checkForUpdates")); });
        // The tab number becomes part of the word, so a test can tell which tab was asked for: tab
        // 0 gives "settings 0".
        QObject::connect(&commands, &AppCommands::settingsRequested,
                         [&events](int tab) { events.append(QStringLiteral("settings %1").arg(tab)); });
        QObject::connect(&commands, &AppCommands::licenseAgreementRequested,
                         [&events] { events.append(QStringLiteral("license")); });
        QObject::connect(&menus, &AppMenus::quitRequested, [&events] { events.append(QStringLiteral("quit")); });
        QObject::connect(&menus, &AppMenus::showBoardRequested,
                         [&events] { events.append(QStringLiteral("showBoard")); });
        // Qt calls the slot by its name, which is why open() has to be a slot of a QObject. With
        // the handler in place an https link reaches the recorder instead of starting a browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    }
    // Removes the process-wide handler, so links opened after this fixture no longer go to its
    // recorder.
    ~Menus() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    QAction *item(const char *name) const { return menus.findItem(QString::fromLatin1(name)); }
};

// Lists a menu in display order by object name, with "-" for a separator. Object names do not
// change with the translation, so one expected list serves every language.
QStringList namesOf(const QMenu *menu)
{
    QStringList names;
    for (const QAction *item : menu->actions())
        names.append(item->isSeparator() ? QStringLiteral("-") : item->objectName());
    return names;
}

// A Qt Quick text item in a window of its own, focused.
struct TextField {
    // The engine is declared before the item, so it outlives the item created from it.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> item;

    // Builds the item from a line of QML, as Qt has no public C++ class for either text type. The
    // type name goes into the source as it is, so it has to be one that QtQuick knows.
    explicit TextField(const QByteArray &type = "TextEdit")
    {
        QQmlComponent component(&engine);
        // TextInput has no textFormat property, and naming one there would make the component fail
        // to load; so only TextEdit gets the plain text setting.
        const QByteArray format = type == "TextEdit" ? "; textFormat: TextEdit.PlainText" : "";
        component.setData("import QtQuick\n" + type + " { width: 300; height: 40" + format + " }", QUrl());
        item.reset(qobject_cast<QQuickItem *>(component.create()));
        Q_ASSERT_X(item, "TextField", qPrintable(component.errorString()));
        // This sets the visual parent only. Ownership stays with the unique_ptr, which deletes the
        // item before the window goes.
        item->setParentItem(window.contentItem());
        window.resize(320, 60);
    }
    // Returns false instead of using a test macro, since a macro would only leave this helper and
    // let the caller go on. The window has to be active first: an item gets active focus only
    // inside an active window.
    bool show()
    {
        window.show();
        window.requestActivate();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        item->forceActiveFocus();
        return item->hasActiveFocus();
    }
    QString text() const { return item->property("text").toString(); }
    // Called by name through the meta-object because the item is known here only as a QQuickItem.
    // Equal positions, such as 0 and 0, leave nothing selected.
    void select(int start, int end)
    {
        QMetaObject::invokeMethod(item.get(), "select", Q_ARG(int, start), Q_ARG(int, end));
    }
};

} // namespace

// Checks the menus from three sides: their layout, what each item triggers, and how shortcuts, the
// focused text and the active window decide what is available. Tests that need the target or the
// enabled states emit aboutToShow on the main menu, which brings both up to date without opening a
// popup. Shortcuts work only after installShortcuts(), so the tests that press keys call it
// themselves.
class TestAppMenus : public QObject {
    Q_OBJECT

private slots:
    // Without the catalogue qtTrId() returns the bare id, so the translations are loaded before
    // any title is compared.
    void initTestCase() { installTranslations(*QCoreApplication::instance()); }
    // Runs before each test function and each data row, so links changed by one test do not reach
    // the next.
    void init() { ProductLinkConfiguration::setCurrent(ProductLinkConfiguration::builtIn()); }

    void theCommandsTakeTheirPlaces()
    {
        Menus m;
        QStringList titles;
        for (const QAction *title : m.menus.mainMenu()->actions())
            titles.append(title->text());
        QCOMPARE(titles, (QStringList{QStringLiteral("Tesserine"), qtTrId("menu.edit"), qtTrId("menu.window"),
                                      qtTrId("menu.help")}));
        // The names with a colon are the ones other code looks items up by, so renaming an item
        // breaks findItem() as well as this list.
        QCOMPARE(namesOf(m.menus.applicationMenu()),
                 (QStringList{"menu.about", "menu.checkUpdates", "-", "menu.settings", "-",
                              "hide:", "hideOtherApplications:", "unhideAllApplications:", "-", "terminate:"}));
        QCOMPARE(namesOf(m.menus.editMenu()), (QStringList{"undo:", "redo:", "-", "cut:", "copy:", "paste:",
                                                           "pasteAsPlainText:", "delete:", "selectAll:"}));
        QCOMPARE(namesOf(m.menus.windowMenu()), (QStringList{"performMiniaturize:", "performZoom:", "performClose:",
                                                             "-", "showBoard:", "-", "arrangeInFront:"}));
        QCOMPARE(namesOf(m.menus.helpMenu()),
                 (QStringList{"help.app", "help.support", "-", "help.license", "-", "help.site"}));
        QCOMPARE(m.item("menu.settings")->text(), qtTrId("menu.settings"));
        QCOMPARE(m.item("menu.settings")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        // The order counts too: QAction treats the first entry as the primary shortcut, the one
        // shortcut() returns.
        QCOMPARE(m.item("help.app")->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Question), QKeySequence(Qt::Key_F1)}));
    }

    void everyItemReachesItsCommand_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("hiddenBefore");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("about") << "menu.about" << false << QStringList{"about"};
        QTest::newRow("check for updates") << "menu.checkUpdates" << false << QStringList{"checkForUpdates"};
        // The 0 is the argument of settingsRequested, so the menu item asks for the first tab.
        QTest::newRow("settings on General") << "menu.settings" << false << QStringList{"settings 0"};
        QTest::newRow("help page") << "help.app" << false << QStringList{"open /help"};
        QTest::newRow("support page") << "help.support" << false << QStringList{"open /support"};
        QTest::newRow("licence") << "help.license" << false << QStringList{"license"};
        QTest::newRow("website") << "help.site" << false << QStringList{"open /"};
        QTest::newRow("hide") << "hide:" << false << QStringList{"hide"};
        QTest::newRow("hide others") << "hideOtherApplications:" << false << QStringList{"hideOthers"};
        QTest::newRow("show all") << "unhideAllApplications:" << false << QStringList{"unhideAll"};
        // The leading "hide" comes from the test's own preparation. After it, showing all has to
        // bring back the other applications first and then ask for this one's board; while not
        // hidden, as in the row above, it asks for no board.
        QTest::newRow("show all while hidden")
            << "unhideAllApplications:" << true << QStringList{"hide", "unhideAll", "showBoard"};
        QTest::newRow("show board") << "showBoard:" << false << QStringList{"showBoard"};
        QTest::newRow("quit") << "terminate:" << false << QStringList{"quit"};
    }
    void everyItemReachesItsCommand()
    {
        QFETCH(QString, item);
        QFETCH(bool, hiddenBefore);
        QFETCH(QStringList, events);
        Menus m;
        if (hiddenBefore)
            m.shell.hideApplication();
        // The item is triggered directly, without the menu being opened, so this covers the wiring
        // from item to command and not the enabled states.
        m.menus.findItem(item)->trigger();
        QCOMPARE(m.recorder.events, events);
    }

    void aLinkThatDoesNotParseOpensNothing()
    {
        Menus m;
        ProductLinkConfiguration configuration = ProductLinkConfiguration::builtIn();
        // The space makes the host invalid, so QUrl yields an invalid address.
        configuration.help = QStringLiteral("https://exa mple.org/help");
        // A bare word has no scheme and would be a relative address, which names no page to open.
        configuration.support = QStringLiteral("support");
        ProductLinkConfiguration::setCurrent(configuration);
        m.item("help.app")->trigger();
        m.item("help.support")->trigger();
        // Both triggers are judged together: a single "open" word from either would make the list
        // differ.
        QCOMPARE(m.recorder.events, QStringList());
    }

    void settingsCancelsAHidePendingAfterACopy_data()
    {
        QTest::addColumn<bool>("chooseSettings");
        QTest::addColumn<bool>("hides");
        QTest::newRow("settings chosen") << true << false;
        QTest::newRow("nothing chosen") << false << true;
    }
    void settingsCancelsAHidePendingAfterACopy()
    {
        QFETCH(bool, chooseSettings);
        QFETCH(bool, hides);
        QTemporaryDir directory;
        FakeScheduler scheduler;
        FakeUserDefaults defaults;
        BoardEnvironment environment;
        // One object serves as scheduler and as clock, so timers and the current time move
        // together when the test advances it.
        environment.scheduler = &scheduler;
        environment.clock = &scheduler;
        environment.defaults = &defaults;
        environment.boardDirectory = directory.path();
        BoardModel model(environment);
        Menus m;
        // The controller gets the recording shell, so a hide after a copy shows up in the same
        // event list as the menu commands.
        BoardWindowController board(model, m.shell);
        board.showBoard(true);

        board.scheduleHideAfterCopy();
        // Stops while the hide is still pending. The "settings chosen" row proves that: had the
        // hide already run within 0.2 seconds, its word would be in the list and the row would
        // fail.
        scheduler.advance(0.2);
        if (chooseSettings)
            m.item("menu.settings")->trigger();
        // Goes on to 2.2 seconds in all, past the point where an uncancelled hide has run, as the
        // "nothing chosen" row confirms.
        scheduler.advance(2.0);
        QCOMPARE(m.recorder.events.contains(QStringLiteral("hide")), hides);
        QCOMPARE(m.recorder.events.contains(QStringLiteral("settings 0")), chooseSettings);
    }

    void shortcutsWorkInTheApplicationsWindows_data()
    {
        QTest::addColumn<bool>("onBoard");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QStringList>("events");
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        QTest::newRow("Ctrl+Q") << false << int(Qt::Key_Q) << ctrl << QStringList{"quit"};
        // An extra Shift must not match Ctrl+Q, so a mistyped chord does not end the application.
        QTest::newRow("Ctrl+Shift+Q") << false << int(Qt::Key_Q) << ctrlShift << QStringList{};
        QTest::newRow("Ctrl+,") << true << int(Qt::Key_Comma) << ctrl << QStringList{"settings 0"};
        // On many keyboards "?" itself needs Shift, so the event carries Ctrl and Shift although
        // the shortcut is written as Ctrl+?. Here the extra Shift has to be accepted, unlike in
        // the Ctrl+Shift+Q row.
        QTest::newRow("Ctrl+? typed with Shift")
            << true << int(Qt::Key_Question) << ctrlShift << QStringList{"open /help"};
        QTest::newRow("F1") << false << int(Qt::Key_F1) << Qt::KeyboardModifiers() << QStringList{"open /help"};
        QTest::newRow("Ctrl+H") << true << int(Qt::Key_H) << ctrl << QStringList{"hide"};
        QTest::newRow("Ctrl+Alt+H") << true << int(Qt::Key_H) << (ctrl | Qt::AltModifier) << QStringList{"hideOthers"};
        // Closing the board means hiding the application, so the close shortcut is recorded as
        // "hide".
        QTest::newRow("Ctrl+W on the board") << true << int(Qt::Key_W) << ctrl << QStringList{"hide"};
        QTest::newRow("Ctrl+Shift+W on the board") << true << int(Qt::Key_W) << ctrlShift << QStringList{};
        // No text has the focus, so the shortcut finds nothing to act on and has to pass without
        // an event.
        QTest::newRow("Ctrl+C without text") << true << int(Qt::Key_C) << ctrl << QStringList{};
    }
    void shortcutsWorkInTheApplicationsWindows()
    {
        QFETCH(bool, onBoard);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QStringList, events);
        Menus m;
        // Installed before the windows are created, so the shortcuts also have to work in windows
        // that appear later.
        m.menus.installShortcuts();
        BoardWindow board(m.shell);
        QQuickWindow other;
        // Both windows exist in each row, but only the chosen one is shown and gets the key. The
        // cast gives the two branches of the conditional a common type.
        QWindow &window = onBoard ? static_cast<QWindow &>(board) : other;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The key is sent to the window itself, so it is enough that the window is exposed; it
        // need not be the active one.
        QTest::keyClick(&window, Qt::Key(key), modifiers);
        QCOMPARE(m.recorder.events, events);
    }

    void noShortcutWhileAnAlertWaits()
    {
        Menus m;
        m.menus.installShortcuts();
        QQuickWindow window;
        window.show();
        QWindow alert;
        // Modality has to be set before the window is shown, because Qt applies a change only when
        // a window is shown again.
        alert.setModality(Qt::ApplicationModal);
        alert.show();
        QVERIFY(QTest::qWaitForWindowExposed(&alert));
        // The key goes to the ordinary window behind the alert. An application-modal window blocks
        // it, so Ctrl+Q must not quit while the question is open.
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(m.recorder.events, QStringList());
    }

    // A key the focused item claims for itself (through a shortcut override, as text fields claim
    // Ctrl+C) is left to it; a key it leaves alone goes to the menus.
    void theFocusedItemKeepsTheKeysItClaims()
    {
        Menus m;
        m.menus.installShortcuts();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The item claims only H in the override step, yet accepts whatever key press reaches it.
        // A key in its list was therefore left to it by the menus, and a missing key was taken by
        // them. The Ctrl key is left out because keyClick also sends a press for the modifier.
        component.setData("import QtQuick\n"
                          "Item {\n"
                          "    property var pressed: []\n"
                          "    Keys.onShortcutOverride: (event) => event.accepted = event.key === Qt.Key_H\n"
                          "    Keys.onPressed: (event) => {\n"
                          "        if (event.key !== Qt.Key_Control) pressed.push(event.key)\n"
                          "        event.accepted = true\n"
                          "    }\n"
                          "}",
                          QUrl());
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(item, qPrintable(component.errorString()));
        QQuickWindow window;
        item->setParentItem(window.contentItem());
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Shortcut overrides and key presses go to the item with active focus, so without this the
        // item would see neither key.
        item->forceActiveFocus();

        QTest::keyClick(&window, Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(m.recorder.events, QStringList());
        // A QML var property holding an array arrives as a QJSValue, which has to be converted
        // before it can be compared with a list.
        const auto pressed = [&] { return item->property("pressed").value<QJSValue>().toVariant().toList(); };
        QCOMPARE(pressed(), QVariantList{int(Qt::Key_H)});
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(m.recorder.events, QStringList{QStringLiteral("quit")});
        // The list still holds H alone: Ctrl+Q went to the menus and was not delivered to the item
        // a second time.
        QCOMPARE(pressed(), QVariantList{int(Qt::Key_H)});
    }

    void ctrlShiftVPastesPlainTextIntoTheFocusedText()
    {
        Menus m;
        m.menus.installShortcuts();
        TextField field;
        QVERIFY(field.show());
        // The field starts empty, so the text found afterwards can only have come from this paste.
        QGuiApplication::clipboard()->setText(QStringLiteral("three"));
        QTest::keyClick(&field.window, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(field.text(), QStringLiteral("three"));
    }

    // Each row gives the command and the state of the field, then the expected enabled state, text
    // and clipboard. A selectionEnd of 5 selects "hello" and 0 selects nothing. In the disabled
    // rows the item is not triggered, so the text and the clipboard must be as they were set up.
    void editCommandsActOnTheFocusedText_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("selectionEnd");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clipboard");
        // "hello world" with "hello" selected up to selectionEnd, and "pasted" on the clipboard.
        const QByteArray edit = "TextEdit";
        const QByteArray input = "TextInput";
        using E = EditCommand;
        QTest::newRow("copy") << edit << int(E::copy) << false << 5 << true << "hello world"
                              << "hello";
        QTest::newRow("copy without a selection") << edit << int(E::copy) << false << 0 << false << "hello world"
                                                  << "pasted";
        QTest::newRow("cut") << edit << int(E::cut) << false << 5 << true << " world"
                             << "hello";
        // Cutting changes the text, so a read-only field refuses it although there is a selection;
        // copying from the same field, two rows on, stays possible.
        QTest::newRow("cut read-only") << edit << int(E::cut) << true << 5 << false << "hello world"
                                       << "pasted";
        QTest::newRow("copy read-only") << edit << int(E::copy) << true << 5 << true << "hello world"
                                        << "hello";
        QTest::newRow("paste") << edit << int(E::paste) << false << 5 << true << "pasted world"
                               << "pasted";
        QTest::newRow("paste read-only") << edit << int(E::paste) << true << 5 << false << "hello world"
                                         << "pasted";
        // Deleting leaves " world" just as cutting does, but the clipboard must keep "pasted";
        // that is the difference between the two commands.
        QTest::newRow("delete") << edit << int(E::deleteSelection) << false << 5 << true << " world"
                                << "pasted";
        QTest::newRow("delete without a selection")
            << edit << int(E::deleteSelection) << false << 0 << false << "hello world"
            << "pasted";
        // Starts without a selection, since the command has to be available then. Text and
        // clipboard do not change, so the selection itself is checked at the end of the test.
        QTest::newRow("select all") << edit << int(E::selectAll) << false << 0 << true << "hello world"
                                    << "pasted";
        QTest::newRow("paste as plain text") << edit << int(E::pasteAsPlainText) << false << 5 << true << "pasted world"
                                             << "pasted";
        // Repeats the paste on a TextInput, a different type from TextEdit and without a text
        // document to insert into, so the command must work on both.
        QTest::newRow("paste as plain text, field")
            << input << int(E::pasteAsPlainText) << false << 5 << true << "pasted world"
            << "pasted";
        QTest::newRow("cut, field") << input << int(E::cut) << false << 5 << true << " world"
                                    << "hello";
        // The text was set through its property and not typed, and that must not count as a step
        // to undo.
        QTest::newRow("undo with nothing to undo") << edit << int(E::undo) << false << 5 << false << "hello world"
                                                   << "pasted";
    }
    void editCommandsActOnTheFocusedText()
    {
        QFETCH(QByteArray, type);
        QFETCH(int, command);
        QFETCH(bool, readOnly);
        QFETCH(int, selectionEnd);
        QFETCH(bool, enabled);
        QFETCH(QString, text);
        QFETCH(QString, clipboard);
        Menus m;
        TextField field(type);
        QVERIFY(field.show());
        // The text is set before the selection, because replacing the text afterwards would lose
        // the selected range.
        field.item->setProperty("text", QStringLiteral("hello world"));
        field.item->setProperty("readOnly", readOnly);
        field.select(0, selectionEnd);
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));

        // Through the menu, as it is opened over the focused field.
        emit m.menus.mainMenu()->aboutToShow();
        // Opening a menu can take the focus from the field, so the menus note the focused item
        // when they are about to show. The commands then act on the noted item.
        QCOMPARE(m.menus.targetTextItem(), field.item.get());
        // The selector string derived from the command is also the item's object name, which ties
        // the table of commands to the menu.
        QAction *item = m.menus.findItem(editCommandSelector(EditCommand(command)));
        QCOMPARE(item->isEnabled(), enabled);
        if (enabled)
            item->trigger();
        QCOMPARE(field.text(), text);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        // Only this command leaves text and clipboard alone while doing something, so it needs a
        // check of its own.
        if (EditCommand(command) == EditCommand::selectAll)
            QCOMPARE(field.item->property("selectedText").toString(), QStringLiteral("hello world"));
    }

    void pasteAsPlainTextTakesTheStyleAroundIt()
    {
        TextField field;
        QVERIFY(field.show());
        // The format comes before the text, so that the tags in the next line are read as markup
        // and not shown as characters.
        field.item->setProperty("textFormat", 1); // TextEdit.RichText
        field.item->setProperty("text", QStringLiteral("<i>hello world</i>"));
        field.select(0, 5);
        // The clipboard takes ownership in setMimeData(), so nothing here deletes the object.
        auto *mime = new QMimeData;
        // The clipboard offers a bold and a plain form of the same word. The text alone could not
        // tell which was pasted; the character format checked below does.
        mime->setHtml(QStringLiteral("<b>bold</b>"));
        mime->setText(QStringLiteral("bold"));
        QGuiApplication::clipboard()->setMimeData(mime);

        // Called directly with the target, without menus, because only the insertion itself is
        // under test.
        performEditCommand(EditCommand::pasteAsPlainText, field.item.get());
        QTextDocument *document = field.item->property("textDocument").value<QQuickTextDocument *>()->textDocument();
        QCOMPARE(document->toPlainText(), QStringLiteral("bold world"));
        QTextCursor cursor(document);
        // charFormat() describes the character before the cursor, so position 2 looks at the "o"
        // of the pasted "bold". It has to be italic like the text it replaced, and not bold like
        // the HTML form.
        cursor.setPosition(2);
        QVERIFY(cursor.charFormat().fontItalic());
        QVERIFY(cursor.charFormat().fontWeight() <= QFont::Normal);
    }

    // The columns are the expected enabled states of minimise, zoom and close. The board can be
    // closed but not minimised or zoomed, and a fixed-size window with only a title and a close
    // button gets the same answer.
    void windowItemsFollowTheKeyWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("minimize");
        QTest::addColumn<bool>("zoom");
        QTest::addColumn<bool>("close");
        QTest::newRow("none") << "none" << false << false << false;
        QTest::newRow("the board") << "board" << false << false << true;
        QTest::newRow("titled and closable only") << "fixed" << false << false << true;
        QTest::newRow("normal window") << "normal" << true << true << true;
    }
    void windowItemsFollowTheKeyWindow()
    {
        QFETCH(QString, window);
        QFETCH(bool, minimize);
        QFETCH(bool, zoom);
        QFETCH(bool, close);
        Menus m;
        BoardWindow board(m.shell);
        QQuickWindow other;
        // The board and the plain window both exist in each row; the one not chosen stays hidden
        // and so cannot be the active window.
        QWindow *key = window == QLatin1String("board") ? static_cast<QWindow *>(&board) : &other;
        if (window == QLatin1String("fixed")) {
            // CustomizeWindowHint switches off the default decorations, so only the hints named
            // here remain and the window has no minimise or maximise button.
            other.setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
            // Equal minimum and maximum sizes fix the window at 500 by 600, which leaves zooming
            // nothing to do.
            other.setMinimumSize(QSize(500, 600));
            other.setMaximumSize(QSize(500, 600));
        }
        // In the "none" row no window is shown, so the menus must cope with there being no active
        // window at all.
        if (window != QLatin1String("none")) {
            key->resize(500, 600);
            key->show();
            key->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(key));
        }
        emit m.menus.mainMenu()->aboutToShow();
        QCOMPARE(m.item("performMiniaturize:")->isEnabled(), minimize);
        QCOMPARE(m.item("performZoom:")->isEnabled(), zoom);
        QCOMPARE(m.item("performClose:")->isEnabled(), close);
        // Bringing windows to the front needs only some active window, so this item does not
        // depend on the window's buttons.
        QCOMPARE(m.item("arrangeInFront:")->isEnabled(), window != QLatin1String("none"));
        // Only the "none" row ends here, as there is no window to close.
        if (!close)
            return;
        // Closing the board hides the application; any other window just closes.
        m.item("performClose:")->trigger();
        // One comparison covers both outcomes: hidden for the board, and still not hidden after
        // another window has closed.
        QCOMPARE(m.shell.isHidden(), window == QLatin1String("board"));
        QVERIFY(!key->isVisible());
    }

    void aRightClickOnTheEmptyBoardShowsTheMenus()
    {
        QTemporaryDir directory;
        FakeScheduler scheduler;
        BoardEnvironment environment;
        environment.scheduler = &scheduler;
        environment.clock = &scheduler;
        environment.boardDirectory = directory.path();
        BoardModel model(environment);
        Menus m;
        BoardWindowController board(model, m.shell);
        // Plain items stand in for the board's real content; the root view is their parent and
        // deletes them.
        auto *background = new QQuickItem(board.rootView());
        // It accepts the left button only, so Qt Quick does not deliver a right-click to it as a
        // mouse press; the window has to recognise that click through setBackgroundClickItem().
        background->setAcceptedMouseButtons(Qt::LeftButton);
        auto *tile = new QQuickItem(board.rootView());
        // Lies above the background and covers (40, 40) to (140, 140), so a point there belongs to
        // the tile and not to the empty board.
        tile->setZ(1);
        tile->setPosition(QPointF(40, 40));
        tile->setSize(QSizeF(100, 100));
        tile->setAcceptedMouseButtons(Qt::LeftButton);
        board.window()->setBackgroundClickItem(background);
        QObject::connect(&board, &BoardWindowController::contextMenuRequested, &m.menus, &AppMenus::popup);
        // Counts the requests beside the real connection to popup, so the test can check both the
        // signal and the menu it opens.
        QSignalSpy requests(&board, &BoardWindowController::contextMenuRequested);
        board.showBoard(true);
        QVERIFY(QTest::qWaitForWindowExposed(board.window()));
        // Done after showing, when the root view has its final size; an item of zero size would
        // contain none of the clicked points.
        background->setSize(board.rootView()->size());

        // The point (60, 60) is inside the tile, so the right button there must not ask for the
        // board's menu. The left click at (300, 300) hits the empty board but with the wrong
        // button.
        QTest::mouseClick(board.window(), Qt::RightButton, {}, QPoint(60, 60));
        QTest::mouseClick(board.window(), Qt::LeftButton, {}, QPoint(300, 300));
        QCOMPARE(requests.size(), 0);
        QVERIFY(!m.menus.mainMenu()->isVisible());

        QTest::mouseClick(board.window(), Qt::RightButton, {}, QPoint(300, 200));
        QCOMPARE(requests.size(), 1);
        // The signal carries screen coordinates, which a popup menu needs, so the clicked point is
        // mapped from the window before the comparison.
        QCOMPARE(requests.first().at(0).toPoint(), board.window()->mapToGlobal(QPoint(300, 200)));
        QVERIFY(m.menus.mainMenu()->isVisible());
        // Closed before the next step, so that the menu found visible after the key press was
        // opened by that key.
        m.menus.mainMenu()->close();

        // And from the keyboard, for a board without a pointer on it.
        m.menus.installShortcuts();
        // The Menu key is handled by the installed shortcuts, not by the click path above, so it
        // needs installShortcuts() first.
        QTest::keyClick(board.window(), Qt::Key_Menu);
        QVERIFY(m.menus.mainMenu()->isVisible());
        m.menus.mainMenu()->close();
    }
};

QTEST_MAIN(TestAppMenus)
#include "test_app_menus.moc"
