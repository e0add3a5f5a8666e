// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/AppCommands.h"
#include "app/AppMenus.h"
#include "app/MenuDecoration.h"
#include "app/OtherApplications.h"
#include "app/SymbolIcon.h"
#include "board_window/ApplicationShell.h"
#include "platform/Localization.h"
#include "platform/Symbols.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QTest>

using namespace tesserine;

namespace {

// Tests how menu items get symbol icons: by the selector kept in the action's object name first,
// then by the title. The first tests build small menus by hand, decorate them and read the
// symbol's name back from the icon; the observer test adds items afterwards and emits aboutToShow
// itself, so no menu has to open. The last one decorates the application's own menus twice and
// compares icon cache keys, which reveal a replaced icon even where the picture looks the same.
// Without the icon font the whole class is skipped.
QIcon ownIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

// Every item of the tree with its icon's cache key, by object name and title.
QList<std::pair<QString, qint64>> iconsOf(const QMenu *menu)
{
    // Filled depth first, a submenu's entries right after the item that opens it, so comparing two
    // lists also catches items that were added, removed or moved.
    QList<std::pair<QString, qint64>> icons;
    for (QAction *item : menu->actions()) {
        // A null icon has the cache key 0, so an item that gains or loses its icon between two
        // snapshots shows up as well.
        icons.append({item->objectName() + QLatin1Char('|') + item->text(), item->icon().cacheKey()});
        if (const QMenu *submenu = QMenu::menuInAction(item))
            icons += iconsOf(submenu);
    }
    return icons;
}

// AppMenus needs an OtherApplications to be built with; this one ignores both requests, so the
// test leaves other programs' windows alone.
class NoOtherApplications final : public OtherApplications {
public:
    void hideOthers() override {}
    void unhideAll() override {}
};

} // namespace

class TestMenuDecoration : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Has to happen before the data functions run: they call qtTrId, which returns the bare id
        // as long as no translation is loaded.
        installTranslations(*QCoreApplication::instance());
        if (symbolFontFamily().isEmpty())
            QSKIP("icon font not installed");
    }

    // One item in a submenu of a main menu (or, for topLevel, a title of the main menu itself).
    void anItemGetsTheSymbolOfItsSelectorOrTitle_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("hasOwnIcon");
        QTest::addColumn<bool>("topLevel");
        QTest::addColumn<QString>("symbol");
        const QString about = qtTrId("menu.about");
        QTest::newRow("paste") << "paste:"
                               << "Paste" << false << false << "doc.on.clipboard";
        QTest::newRow("paste as plain text") << "pasteAsPlainText:"
                                             << "Paste as Plain Text" << false << false << "doc.on.clipboard";
        QTest::newRow("quit") << "terminate:"
                              << "Quit" << false << false << "power";
        // The selector of Copy is paired with the title of About; the expected doc.on.doc shows
        // that the title is not consulted once the selector is known.
        QTest::newRow("selector before title") << "copy:" << about << false << false << "doc.on.doc";
        // Differs from the first row only in the capital P. The title Paste has no symbol of its
        // own, so neither way finds one.
        QTest::newRow("selectors are case-sensitive") << "Paste:"
                                                      << "Paste" << false << false << "";
        QTest::newRow("title of a command") << "" << qtTrId("help.site") << false << false << "arrow.up.right";
        // An unknown selector does not end the search: the title still leads to gearshape.
        QTest::newRow("unknown selector, known title")
            << "frobnicate:" << qtTrId("menu.settings") << false << false << "gearshape";
        QTest::newRow("nothing known") << "frobnicate:"
                                       << "Frobnicate" << false << false << "";
        QTest::newRow("item with its own image") << "terminate:"
                                                 << "Quit" << true << false << "";
        QTest::newRow("top-level title with a selector") << "hide:"
                                                         << "Hide" << false << true << "";
        QTest::newRow("top-level title with a known title") << "" << about << false << true << "";
    }
    void anItemGetsTheSymbolOfItsSelectorOrTitle()
    {
        QFETCH(QString, selector);
        QFETCH(QString, title);
        QFETCH(bool, hasOwnIcon);
        QFETCH(bool, topLevel);
        QFETCH(QString, symbol);
        QMenu mainMenu;
        QMenu *submenu = mainMenu.addMenu(QStringLiteral("Edit"));
        // For a top-level row the item is the action that opens the submenu, and the text Edit is
        // then replaced by the row's title.
        QAction *item = topLevel ? submenu->menuAction() : submenu->addAction(title);
        item->setText(title);
        item->setObjectName(selector);
        const QIcon own = ownIcon();
        if (hasOwnIcon)
            item->setIcon(own);

        decorateMenuSymbols(&mainMenu, MenuContext{&mainMenu, nullptr});

        if (hasOwnIcon) {
            // Copies of a QIcon share their cache key until one is modified, so an equal key means
            // the item still has the icon set above. The symbol column plays no part in this case.
            QCOMPARE(item->icon().cacheKey(), own.cacheKey());
            return;
        }
        QCOMPARE(symbolNameOf(item->icon()), symbol);
        // Rows with an empty symbol must leave the icon null, not merely without a symbol name;
        // the others must set one.
        QCOMPARE(item->icon().isNull(), symbol.isEmpty());
    }

    void separatorsAndTheServicesMenu()
    {
        QMenu mainMenu;
        QMenu *application = mainMenu.addMenu(QStringLiteral("Tesserine"));
        QAction *separator = application->addSeparator();
        // This selector gives Quit its power symbol in the table above, so only being a separator
        // can keep this action without an icon.
        separator->setObjectName(QStringLiteral("terminate:"));
        QMenu services(QStringLiteral("Services"));
        QAction *servicesItem = application->addMenu(&services);
        // Added in the same way as Services but not named in the MenuContext, so it must stay
        // without an icon.
        QMenu other(QStringLiteral("Other"));
        QAction *otherItem = application->addMenu(&other);

        decorateMenuSymbols(&mainMenu, MenuContext{&mainMenu, &services});

        QVERIFY(separator->icon().isNull());
        QCOMPARE(symbolNameOf(servicesItem->icon()), servicesMenuSymbol);
        QVERIFY(otherItem->icon().isNull());
    }

    void anItemAddedLaterGetsItsIconWhenAMenuIsAboutToShow()
    {
        QMenu mainMenu;
        QMenu *edit = mainMenu.addMenu(QStringLiteral("Edit"));
        edit->addAction(QStringLiteral("Undo"))->setObjectName(QStringLiteral("undo:"));
        MenuSymbolObserver observer(&mainMenu, MenuContext{&mainMenu, nullptr});
        // This pass sees only Undo; Cut and the whole Window menu join the tree after it.
        observer.decorate();

        QAction *cut = edit->addAction(QStringLiteral("Cut"));
        cut->setObjectName(QStringLiteral("cut:"));
        QMenu *window = mainMenu.addMenu(QStringLiteral("Window"));
        QAction *minimize = window->addAction(QStringLiteral("Minimise"));
        minimize->setObjectName(QStringLiteral("performMiniaturize:"));
        QVERIFY(cut->icon().isNull());

        // Signals of a QObject are public, so the test can emit this one itself. The pass it
        // starts covers the whole tree: announcing Edit also gives Minimise, in the Window menu,
        // its icon.
        emit edit->aboutToShow();
        QCOMPARE(symbolNameOf(cut->icon()), QStringLiteral("scissors"));
        QCOMPARE(symbolNameOf(minimize->icon()), QStringLiteral("minus"));

        // A menu that joined the tree later is watched too.
        QAction *zoom = window->addAction(QStringLiteral("Zoom"));
        zoom->setObjectName(QStringLiteral("performZoom:"));
        emit window->aboutToShow();
        QCOMPARE(symbolNameOf(zoom->icon()), QStringLiteral("plus.magnifyingglass"));
    }

    // The application's own tree: the commands keep the icons they came with, the standard items
    // get theirs, and a second pass changes nothing.
    void theApplicationTreeDecoratedTwiceIsUnchanged()
    {
        ApplicationShell shell;
        NoOtherApplications others;
        AppMenus menus(shell, others);
        AppCommands commands;
        installAppCommands(menus, commands);
        // Taken before any decorating, so the comparison further down shows whether a pass
        // replaced the icon the command came with.
        const qint64 aboutIcon = menus.findItem(QStringLiteral("menu.about"))->icon().cacheKey();

        decorateMenus();
        // The baseline is taken after the first pass, since that one does add icons; only the
        // second must change nothing.
        const auto first = iconsOf(menus.mainMenu());
        decorateMenus();
        QCOMPARE(iconsOf(menus.mainMenu()), first);

        QCOMPARE(menus.findItem(QStringLiteral("menu.about"))->icon().cacheKey(), aboutIcon);
        for (QAction *title : menus.mainMenu()->actions())
            QVERIFY2(title->icon().isNull(), qPrintable(title->text()));
        for (const char *name :
             {"hide:", "terminate:", "undo:", "pasteAsPlainText:", "performClose:", "arrangeInFront:", "help.license"})
            QVERIFY2(!menus.findItem(QString::fromLatin1(name))->icon().isNull(), name);
        // Its own item, named by no table, stays without one.
        QVERIFY(menus.findItem(QStringLiteral("showBoard:"))->icon().isNull());
    }
};

QTEST_MAIN(TestMenuDecoration)
#include "test_menu_decoration.moc"
