// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The tile view as QML builds it: which content view it shows follows the tile's kind, as the
// view state hands it over, and its hidden parts are made when first needed.
#include "board/model/BoardModel.h"
#include "tile/ThumbnailCache.h"
#include "tile/TileStyle.h"
#include "tile/TileViewState.h"

#include "support/FakeBoard.h"
#include "support/QuickItems.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

// The tile views' QML types, registered the way their plugin does in the application.
void qml_register_types_Tesserine_Tile();

using namespace tesserine;
using tesserine::test::itemsNamed;

class TestTileView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qml_register_types_Tesserine_Tile(); }

    void contentFollowsTheKind_data()
    {
        QTest::addColumn<TileContent>("content");
        QTest::addColumn<bool>("onTheBoard");
        QTest::addColumn<QString>("shown"); // empty: no content view
        const TileContent plain = TileContent::plain(QStringLiteral("copied"));
        QTest::newRow("plain") << plain << true << QStringLiteral("plainContent");
        QTest::newRow("rtf") << TileContent::rich(QByteArrayLiteral("{\\rtf1 Hi}"), QStringLiteral("Hi"),
                                                  RichFormat::Rtf)
                             << true << QStringLiteral("textEditor");
        QTest::newRow("rtfd") << TileContent::rich(QByteArrayLiteral("{\\rtf1 Hi}"), QStringLiteral("Hi"),
                                                   RichFormat::Rtfd)
                              << true << QStringLiteral("textEditor");
        QTest::newRow("image") << TileContent::image(QByteArrayLiteral("not a png")) << true
                               << QStringLiteral("imageContent");
        QTest::newRow("files") << TileContent::files({QStringLiteral("/tmp/a.txt")}, {}) << true
                               << QStringLiteral("filesContent");
        QTest::newRow("not on the board") << plain << false << QString();
    }
    void contentFollowsTheKind()
    {
        QFETCH(TileContent, content);
        QFETCH(bool, onTheBoard);
        QFETCH(QString, shown);
        test::FakeServices services;
        BoardModel model(services.environment());
        Tile tile;
        tile.id = QUuid::createUuid();
        tile.content = content;
        if (onTheBoard)
            model.setTiles({tile});

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.addImageProvider(ShadowImageProvider::providerId, new ShadowImageProvider);
        engine.addImageProvider(ThumbnailImageProvider::providerId, new ThumbnailImageProvider(model));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tesserine/Tile/TileView.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> view(component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue(&model)},
             {QStringLiteral("tileId"), tile.id.toString(QUuid::WithoutBraces)}}));
        QVERIFY2(view, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(view.get());
        for (const QString &name : {QStringLiteral("plainContent"), QStringLiteral("textEditor"),
                                    QStringLiteral("imageContent"), QStringLiteral("filesContent")})
            QCOMPARE(itemsNamed(item, name).size(), name == shown ? 1 : 0);
    }

    // The control bar and the colour popover are made only once they are needed, and then behave
    // as if they had always been there.
    void hiddenPartsAreMadeWhenNeeded_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::newRow("unpinned: no bar until it shows") << false;
        QTest::newRow("pinned: the bar from the start, for its pin") << true;
    }
    void hiddenPartsAreMadeWhenNeeded()
    {
        QFETCH(bool, pinned);
        test::FakeServices services;
        BoardModel model(services.environment());
        Tile tile;
        tile.id = QUuid::createUuid();
        tile.content = TileContent::plain(QStringLiteral("text"));
        tile.pinned = pinned;
        model.setTiles({tile});

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.addImageProvider(ShadowImageProvider::providerId, new ShadowImageProvider);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tesserine/Tile/TileView.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(600, 400);
        std::unique_ptr<QObject> view(component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue(&model)},
             {QStringLiteral("tileId"), tile.id.toString(QUuid::WithoutBraces)}}));
        QVERIFY2(view, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(view.get());
        item->setParentItem(window.contentItem());
        item->setPosition(QPointF(100, 100));
        // Never shown: the scene graph of a shown window keeps a cached picture's texture past
        // the window's end in Qt 6.4, and the parts come and go without being drawn.
        auto *state = item->property("viewState").value<TileViewState *>();
        QVERIFY(state);
        auto pin = [&]() -> QQuickItem * {
            const auto pins = itemsNamed(item, QStringLiteral("barPin"));
            return pins.isEmpty() ? nullptr : pins.first();
        };

        QCOMPARE(itemsNamed(item, QStringLiteral("tileControlBar")).size(), pinned ? 1 : 0);
        if (pinned)
            QCOMPARE(pin()->opacity(), 1.0);
        QVERIFY(!view->findChild<QObject *>(QStringLiteral("tileColorPopover")));

        state->hoverChanged(true);
        QCOMPARE(itemsNamed(item, QStringLiteral("tileControlBar")).size(), 1);
        QCOMPARE(itemsNamed(item, QStringLiteral("barLeftGroup")).first()->opacity(), 1.0);
        state->hoverChanged(false);
        services.scheduler.advance(1);
        // Gone again once hidden, unless the pin keeps it.
        QTRY_COMPARE(itemsNamed(item, QStringLiteral("tileControlBar")).size(), pinned ? 1 : 0);
        if (pinned) {
            QCOMPARE(itemsNamed(item, QStringLiteral("barLeftGroup")).first()->opacity(), 0.0);
            QCOMPARE(pin()->opacity(), 1.0);
        }

        state->setShowsColors(true);
        QPointer<QObject> popover = view->findChild<QObject *>(QStringLiteral("tileColorPopover"));
        QVERIFY(popover);
        QTRY_VERIFY(popover->property("opened").toBool());
        state->setShowsColors(false);
        // A pinned tile's bar stays and hides its popover; another's goes with it.
        if (pinned)
            QTRY_VERIFY(!popover->property("visible").toBool());
        else
            QTRY_VERIFY(!popover);
        // Opened again: a pinned tile's kept bar reuses its popover, another's bar is made anew.
        state->setShowsColors(true);
        QPointer<QObject> reopened = view->findChild<QObject *>(QStringLiteral("tileColorPopover"));
        QVERIFY(reopened);
        if (pinned)
            QCOMPARE(reopened.data(), popover.data());
        QTRY_VERIFY(reopened->property("opened").toBool());
    }
};

QTEST_MAIN(TestTileView)
#include "test_tile_view.moc"
