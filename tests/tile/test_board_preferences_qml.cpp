// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The QML singleton "BoardPreferences" is the process-wide instance: changes made in QML reach the
// user defaults, changes made in C++ reach QML bindings, and no engine takes the instance with it.
#include "board/model/BoardPreferences.h"
#include "platform/fake/FakeUserDefaults.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QTest>
#include <memory>

// The tile views' QML types, registered the way the module's plugin does in the application.
void qml_register_types_Tesserine_Tile();

using namespace tesserine;

namespace {

// The object exposes the singleton itself, so a test can compare pointers, and two bindings that
// follow its properties. `change()` assigns to the singleton rather than to `limit` and `size`,
// because assigning to those would replace their bindings and later C++ changes would no longer
// show.
const QByteArray component = QByteArrayLiteral("import QtQml\n"
                                               "import Tesserine.Tile\n"
                                               "QtObject {\n"
                                               "    property QtObject shared: BoardPreferences\n"
                                               "    property int limit: BoardPreferences.tileLimit\n"
                                               "    property string size: BoardPreferences.tileSize\n"
                                               "    function change() {\n"
                                               "        BoardPreferences.tileLimit = 48\n"
                                               "        BoardPreferences.tileSize = \"large\"\n"
                                               "        BoardPreferences.hidesAfterCopy = true\n"
                                               "    }\n"
                                               "}\n");

// Null when the component fails to compile or instantiate, with the QML errors logged. The caller
// owns the object and must destroy it before the engine it was created in.
std::unique_ptr<QObject> create(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent qml(&engine);
    qml.setData(component, QUrl());
    std::unique_ptr<QObject> object(qml.create());
    if (!object)
        qWarning() << qml.errors();
    return object;
}

} // namespace

class TestBoardPreferencesQml : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, since the types must be registered before an engine resolves the
    // import.
    void initTestCase() { qml_register_types_Tesserine_Tile(); }

    void qmlBindsToTheSharedInstance()
    {
        FakeUserDefaults defaults;
        BoardPreferences preferences(defaults);
        BoardPreferences::installShared(&preferences);
        // Declared after `preferences`, so it runs first on every exit, a failed check included,
        // and the shared pointer never outlives the object on the stack.
        const auto uninstall = qScopeGuard([] { BoardPreferences::installShared(nullptr); });
        const QPointer<BoardPreferences> alive(&preferences);
        defaults.clearWrites();

        {
            // The inner scope ends this engine while `preferences` still lives. Within it,
            // `object` is declared second and so goes before its engine.
            QQmlEngine engine;
            std::unique_ptr<QObject> object = create(engine);
            QVERIFY(object);
            QCOMPARE(object->property("shared").value<QObject *>(), &preferences);
            // The limit before any change; 48 and 12 below differ from it and from each other, so
            // a stale value cannot pass.
            QCOMPARE(object->property("limit").toInt(), 18);

            // QML to user defaults.
            QMetaObject::invokeMethod(object.get(), "change");
            QCOMPARE(preferences.tileLimit(), qint64(48));
            QCOMPARE(defaults.value(QStringLiteral("TesserineTileLimit")), QVariant(qint64(48)));
            QCOMPARE(defaults.value(QStringLiteral("TesserineTileSize")), QVariant(QStringLiteral("large")));
            QCOMPARE(defaults.value(QStringLiteral("TesserineHidesAfterCopy")), QVariant(true));

            // C++ to QML bindings.
            preferences.setTileLimit(12);
            preferences.setTileSize(TileSize::small);
            // Still 48 here if the setter did not notify QML, as a binding runs again only on the
            // change signal.
            QCOMPARE(object->property("limit").toInt(), 12);
            QCOMPARE(object->property("size").toString(), QStringLiteral("small"));
        }
        // The QPointer would be null had the engine deleted the singleton on its way out.
        QVERIFY(alive);

        // A later engine finds the same instance.
        QQmlEngine engine;
        // QML singletons are resolved per engine, so this one asks for the instance anew.
        std::unique_ptr<QObject> object = create(engine);
        QVERIFY(object);
        QCOMPARE(object->property("shared").value<QObject *>(), &preferences);
    }
};

QTEST_MAIN(TestBoardPreferencesQml)
#include "test_board_preferences_qml.moc"
