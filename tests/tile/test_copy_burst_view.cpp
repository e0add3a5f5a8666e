// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The copy mark as drawn: it must show with Qt Quick's software renderer (no shaders there), with
// its soft shadow in the colour the ink asks for.
#include "tile/TileStyle.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

// The board window's QML types, registered the way its plugin does in the application; they
// bring the tile views' module with them.
void qml_register_types_Tesserine_BoardWindow();

using namespace tesserine;

namespace {

constexpr int backgroundGrey = 128;

struct Pixels {
    int ink = 0;     // close to the ink
    int lighter = 0; // clearly lighter than the background, and not ink
    int darker = 0;  // clearly darker than the background, and not ink
};

Pixels countPixels(const QImage &image, QColor ink)
{
    Pixels pixels;
    const int inkGrey = qGray(ink.rgb());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            if (std::abs(grey - inkGrey) < 12)
                ++pixels.ink;
            else if (grey > backgroundGrey + 12 && (inkGrey < backgroundGrey || grey < inkGrey - 12))
                ++pixels.lighter;
            else if (grey < backgroundGrey - 12 && (inkGrey > backgroundGrey || grey > inkGrey + 12))
                ++pixels.darker;
        }
    }
    return pixels;
}

} // namespace

class TestCopyBurstView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Tesserine_BoardWindow();
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    // Dark ink gets a light shadow, light ink a dark one.
    void theMarkDrawsWithItsShadow_data()
    {
        QTest::addColumn<QColor>("ink");
        QTest::newRow("dark ink, light shadow") << QColor(29, 29, 31);
        QTest::newRow("light ink, dark shadow") << QColor(Qt::white);
    }
    void theMarkDrawsWithItsShadow()
    {
        QFETCH(QColor, ink);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral("import QtQuick\n"
                                            "import Tesserine.Tile\n"
                                            "Rectangle {\n"
                                            "    width: 204; height: 141\n"
                                            "    color: Qt.rgba(128 / 255, 128 / 255, 128 / 255, 1)\n"
                                            "    property alias ink: burst.ink\n"
                                            "    property alias burst: burst\n"
                                            "    CopyBurstView { id: burst; anchors.fill: parent; burstId: \"a\" }\n"
                                            "}\n"),
                          QUrl(QStringLiteral("qrc:/test/CopyBurstHost.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> root(component.createWithInitialProperties({{QStringLiteral("ink"), ink}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(root.get());
        QQuickWindow window;
        window.resize(204, 141);
        item->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // After the pop, before the fade.
        QObject *burst = root->property("burst").value<QObject *>();
        QVERIFY(burst);
        QVERIFY(QTest::qWaitFor([&] { return burst->property("markScale").toDouble() > 1.2; }, 2000));
        QCOMPARE(burst->property("markOpacity").toDouble(), 1.0);
        const QImage image = window.grabWindow();
        QVERIFY(!image.isNull());
        const Pixels pixels = countPixels(image, ink);

        // A check mark of 40 points and a line of text, popped to 1.35 times.
        QVERIFY2(pixels.ink > 500, qPrintable(QString::number(pixels.ink)));
        const bool darkInk = qGray(ink.rgb()) < backgroundGrey;
        // The ink's own antialiased edges lie between ink and background; only the shadow goes
        // the other way. A one-pixel hard outline would give a few hundred; the blur spreads wider.
        const int shadow = darkInk ? pixels.lighter : pixels.darker;
        qInfo("ink %d shadow %d", pixels.ink, shadow);
        QVERIFY2(shadow > 400, qPrintable(QString::number(shadow)));
    }
};

QTEST_MAIN(TestCopyBurstView)
#include "test_copy_burst_view.moc"
