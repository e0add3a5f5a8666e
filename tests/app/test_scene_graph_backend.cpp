// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/SceneGraphBackend.h"

#include <QTest>

using namespace tesserine;

// Checks when the scene graph falls back to software rendering and what counts as the user's own
// choice of backend. The decision, chooseSceneGraphBackend, works on a filled-in GraphicsProbe, so
// its table needs neither a GPU nor a changed environment. probeGraphics looks at the real
// environment of the process, so its test has to set variables and put them back.
Q_DECLARE_METATYPE(tesserine::SceneGraphBackend)

class TestSceneGraphBackend : public QObject {
    Q_OBJECT

private slots:
    void choosesSoftwareOnlyWithoutRealGl_data()
    {
        QTest::addColumn<bool>("userChoice");
        QTest::addColumn<QString>("alwaysSoftware");
        QTest::addColumn<QString>("gallium");
        QTest::addColumn<bool>("renderNode");
        QTest::addColumn<SceneGraphBackend>("expected");
        const auto unchanged = SceneGraphBackend::unchanged;
        const auto software = SceneGraphBackend::software;
        QTest::newRow("GPU") << false << QString() << QString() << true << unchanged;
        QTest::newRow("no GPU") << false << QString() << QString() << false << software;
        // The same machine as in the row above, which gives software; the user's choice outranks
        // the missing render node.
        QTest::newRow("user's backend without a GPU") << true << QString() << QString() << false << unchanged;
        QTest::newRow("user's backend over LIBGL_ALWAYS_SOFTWARE")
            << true << QStringLiteral("1") << QString() << true << unchanged;
        QTest::newRow("LIBGL_ALWAYS_SOFTWARE=1") << false << QStringLiteral("1") << QString() << true << software;
        QTest::newRow("LIBGL_ALWAYS_SOFTWARE=true") << false << QStringLiteral("true") << QString() << true << software;
        // Being set is not enough: 0 and false count as off, so the value matters and not just its
        // presence.
        QTest::newRow("LIBGL_ALWAYS_SOFTWARE=0") << false << QStringLiteral("0") << QString() << true << unchanged;
        QTest::newRow("LIBGL_ALWAYS_SOFTWARE=false")
            << false << QStringLiteral("false") << QString() << true << unchanged;
        QTest::newRow("GALLIUM_DRIVER=llvmpipe")
            << false << QString() << QStringLiteral("llvmpipe") << true << software;
        QTest::newRow("GALLIUM_DRIVER=softpipe")
            << false << QString() << QStringLiteral("softpipe") << true << software;
        // Naming a driver does not by itself mean software; llvmpipe and softpipe do, radeonsi
        // does not.
        QTest::newRow("GALLIUM_DRIVER of a GPU")
            << false << QString() << QStringLiteral("radeonsi") << true << unchanged;
    }
    void choosesSoftwareOnlyWithoutRealGl()
    {
        QFETCH(bool, userChoice);
        QFETCH(QString, alwaysSoftware);
        QFETCH(QString, gallium);
        QFETCH(bool, renderNode);
        QFETCH(SceneGraphBackend, expected);
        GraphicsProbe probe;
        probe.backendChosenByUser = userChoice;
        probe.libglAlwaysSoftware = alwaysSoftware;
        probe.galliumDriver = gallium;
        probe.hasRenderNode = renderNode;
        QCOMPARE(chooseSceneGraphBackend(probe), expected);
    }

    // Either variable, even set to a backend the chooser would also pick, counts as the user's.
    void probeSeesTheUsersChoice_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("QT_QUICK_BACKEND") << QByteArray("QT_QUICK_BACKEND") << QByteArray("software");
        QTest::newRow("QSG_RHI_BACKEND") << QByteArray("QSG_RHI_BACKEND") << QByteArray("opengl");
    }
    void probeSeesTheUsersChoice()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        // Both variables may be set where the tests run. qgetenv returns a null array for an unset
        // variable but an empty, non-null one for a variable set to nothing, so isNull() below
        // restores each case as it was.
        const QByteArray quick = qgetenv("QT_QUICK_BACKEND");
        const QByteArray rhi = qgetenv("QSG_RHI_BACKEND");
        qunsetenv("QT_QUICK_BACKEND");
        qunsetenv("QSG_RHI_BACKEND");
        // Read with both variables gone; a value from outside would make it true before the row's
        // own variable is set.
        const bool before = probeGraphics().backendChosenByUser;
        qputenv(variable.constData(), value);
        const bool after = probeGraphics().backendChosenByUser;
        qunsetenv(variable.constData());
        if (!quick.isNull())
            qputenv("QT_QUICK_BACKEND", quick);
        if (!rhi.isNull())
            qputenv("QSG_RHI_BACKEND", rhi);
        // Checked only after the environment is restored: a failing QVERIFY returns at once and
        // would leave the variables altered for whatever runs next in this process.
        QVERIFY(!before);
        QVERIFY(after);
    }
};

QTEST_GUILESS_MAIN(TestSceneGraphBackend)
#include "test_scene_graph_backend.moc"
