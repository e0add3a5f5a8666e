#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/model/BoardPreferences.h"
#include "board_window/BoardViewController.h"
#include "platform/ProcessState.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"
#include "tile/ThumbnailCache.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The board window's QML types, registered the way its plugin does in the application.
void qml_register_types_Tesserine_BoardWindow();

using namespace tesserine;

namespace {

Tile textTile(const QString &text, qint64 zRank, double centerX = 0.3, const QString &app = QStringLiteral("Writer"))
{
    Tile tile;
    tile.id = QUuid::createUuid();
    tile.content = TileContent::plain(text);
    tile.zRank = zRank;
    tile.centerX = centerX;
    tile.centerY = 0.5;
    tile.sourceAppName = app;
    return tile;
}

// Items of the visual tree with that object name (Repeater delegates are not QObject children).
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    if (root->objectName() == name)
        found.append(root);
    for (QQuickItem *child : root->childItems())
        found += itemsNamed(child, name);
    return found;
}

struct Fixture {
    QTemporaryDir boardDirectory;
    FakeScheduler scheduler;
    FakeUserDefaults defaults;
    FakePasteboard pasteboard;
    BoardPreferences preferences{defaults};
    BoardModel model{environment()};
    BoardViewController controller{model};

    BoardEnvironment environment()
    {
        BoardEnvironment environment;
        environment.scheduler = &scheduler;
        environment.clock = &scheduler;
        environment.defaults = &defaults;
        environment.pasteboard = &pasteboard;
        environment.preferences = &preferences;
        environment.boardDirectory = boardDirectory.path();
        return environment;
    }
};

} // namespace

class TestBoardView : public QObject {
    Q_OBJECT

private slots:
    void tileViewLoads()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tesserine/Tile/TileView.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    }
    void loadsTheViewWithATileViewPerVisibleTile()
    {
        Fixture f;
        f.model.setTiles({textTile(QStringLiteral("one"), 1), textTile(QStringLiteral("two"), 2)});
        qml_register_types_Tesserine_BoardWindow();
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.addImageProvider(ThumbnailImageProvider::providerId, new ThumbnailImageProvider(f.model));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tesserine/BoardWindow/BoardView.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> view(component.createWithInitialProperties(
            {{QStringLiteral("controller"), QVariant::fromValue(&f.controller)}}));
        QVERIFY2(view, qPrintable(component.errorString()));
        const auto tileSlots = itemsNamed(qobject_cast<QQuickItem *>(view.get()), QStringLiteral("tileSlot"));
        QCOMPARE(tileSlots.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(tileSlots.first()->opacity(), 1.0, 2000);
    }
};

QTEST_MAIN(TestBoardView)
#include "test_board_view.moc"
