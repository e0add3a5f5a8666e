// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The stepped spring behind the board's arrival and exit: its steps are those of Qt's own
// SpringAnimation, it is cut where the motion stays within the tolerance, and the easing curve
// made of it runs from 0 to 1 without a jump.
#include "tile/SpringCurve.h"
#include "tile/Theme.h"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <cmath>
#include <memory>

using namespace tesserine;

namespace {

// Animation time that moves only when the test says so.
class SteppedDriver : public QAnimationDriver {
public:
    qint64 elapsed() const override { return m_elapsed; }
    void step(qint64 milliseconds)
    {
        m_elapsed += milliseconds;
        advance();
    }

private:
    qint64 m_elapsed = 0;
};

} // namespace

class TestSpringCurve : public QObject {
    Q_OBJECT

private slots:
    void stepsAreThoseOfSpringAnimation_data();
    void stepsAreThoseOfSpringAnimation();
    void cutWhereTheMotionStaysWithinTolerance_data();
    void cutWhereTheMotionStaysWithinTolerance();
    void curveRunsThroughTheSteps();
};

void TestSpringCurve::stepsAreThoseOfSpringAnimation_data()
{
    QTest::addColumn<double>("spring");
    QTest::addColumn<double>("damping");
    QTest::newRow("board") << Theme::boardMotion.spring << Theme::boardMotion.damping;
    QTest::newRow("copy mark, overshooting") << Theme::burstMotion.spring << Theme::burstMotion.damping;
}

void TestSpringCurve::stepsAreThoseOfSpringAnimation()
{
    QFETCH(double, spring);
    QFETCH(double, damping);
    SteppedDriver driver;
    driver.install();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick\n"
                                     "QtObject {\n"
                                     "    id: root\n"
                                     "    property real value: 0\n"
                                     "    property real spring\n"
                                     "    property real damping\n"
                                     "    property SpringAnimation animation: SpringAnimation {\n"
                                     "        target: root; property: \"value\"; to: 1; mass: 1; epsilon: 1e-6\n"
                                     "        spring: root.spring; damping: root.damping\n"
                                     "    }\n"
                                     "}\n")
                          .toUtf8(),
                      QUrl());
    const std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QStringLiteral("spring"), spring}, {QStringLiteral("damping"), damping}}));
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *animation = object->property("animation").value<QObject *>();
    QVERIFY(animation);
    QMetaObject::invokeMethod(animation, "start");
    // Qt's animation timers start on later turns of the event loop.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        driver.step(0);
    }

    const std::vector<double> steps = springSteps({spring, damping}, 0.001);
    QVERIFY(steps.size() > 5);
    // On a loaded machine Qt may count a step or two of the start before the first one here;
    // from wherever the animation is, every further step must be the curve's next.
    driver.step(16);
    const double first = object->property("value").toDouble();
    size_t offset = 0;
    while (offset < 4 && std::abs(first - steps[offset]) >= 1e-9)
        ++offset;
    QVERIFY2(offset < 4, qPrintable(QStringLiteral("first step %1 is none of the curve's first four").arg(first)));
    for (size_t i = offset + 1; i + 1 < steps.size(); ++i) {
        driver.step(16);
        QVERIFY2(std::abs(object->property("value").toDouble() - steps[i]) < 1e-9,
                 qPrintable(QStringLiteral("step %1: %2 against %3")
                                .arg(i)
                                .arg(object->property("value").toDouble())
                                .arg(steps[i])));
    }
    driver.uninstall();
}

void TestSpringCurve::cutWhereTheMotionStaysWithinTolerance_data()
{
    QTest::addColumn<double>("spring");
    QTest::addColumn<double>("damping");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("board, one step of opacity") << Theme::boardMotion.spring << Theme::boardMotion.damping << 1.0 / 255;
    QTest::newRow("board, a thousandth") << Theme::boardMotion.spring << Theme::boardMotion.damping << 0.001;
    // Swings through the band and out again before it stays.
    QTest::newRow("copy mark") << Theme::burstMotion.spring << Theme::burstMotion.damping << 0.01;
    QTest::newRow("pulse") << Theme::pulseMotion.spring << Theme::pulseMotion.damping << 1.0 / 255;
}

void TestSpringCurve::cutWhereTheMotionStaysWithinTolerance()
{
    QFETCH(double, spring);
    QFETCH(double, damping);
    QFETCH(double, tolerance);
    const std::vector<double> cut = springSteps({spring, damping}, tolerance);
    // The whole motion until it is at rest.
    const std::vector<double> whole = springSteps({spring, damping}, 1e-12);
    QVERIFY(whole.size() > cut.size());
    for (size_t i = 0; i < cut.size(); ++i)
        QCOMPARE(cut[i], whole[i]);
    for (size_t i = cut.size() - 1; i < whole.size(); ++i)
        QVERIFY2(std::abs(1 - whole[i]) <= tolerance, qPrintable(QString::number(i)));
    QVERIFY(std::abs(1 - cut[cut.size() - 2]) > tolerance);
}

void TestSpringCurve::curveRunsThroughTheSteps()
{
    const std::vector<double> steps{0.25, 0.75, 0.9, 1.01, 0.999};
    const auto at = [&](double progress) { return springCurveValue(steps, progress); };
    QCOMPARE(at(-0.5), 0.0);
    QCOMPARE(at(0), 0.0);
    // Step k of n is reached at k / n of the time; between steps the curve is straight.
    QCOMPARE(at(0.1), 0.125);
    QCOMPARE(at(0.2), 0.25);
    QCOMPARE(at(0.6), 0.9);
    QCOMPARE(at(0.7), 0.955);
    // The last step lands on 1 instead of 0.999.
    QCOMPARE(at(0.9), 1.005);
    QCOMPARE(at(1), 1.0);
    QCOMPARE(at(2), 1.0);

    // The board's curve as the views get it: about a quarter of a second, ending on 1, its
    // first and last frames small steps.
    const QEasingCurve board = Theme::boardSpringCurve();
    QVERIFY(Theme::boardSpringMilliseconds() > 150 && Theme::boardSpringMilliseconds() < 320);
    QCOMPARE(board.valueForProgress(0), 0.0);
    QCOMPARE(board.valueForProgress(1), 1.0);
    const double frame = 16.7 / Theme::boardSpringMilliseconds();
    QVERIFY(board.valueForProgress(frame) < 0.15);
    QVERIFY(std::abs(1 - board.valueForProgress(1 - frame)) < 0.01);
}

QTEST_GUILESS_MAIN(TestSpringCurve)
#include "test_spring_curve.moc"
