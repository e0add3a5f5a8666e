// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/Theme.h"

#include "tile/SpringCurve.h"

#include <QPointF>

namespace tesserine {

// Builds the easing curves for the views: a fixed Bezier, and the board's spring as a custom
// function of progress, which keeps its true pace only when run over boardSpringMilliseconds.
QEasingCurve Theme::easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve Theme::boardSpringCurve()
{
    QEasingCurve curve;
    curve.setCustomType(&tesserine::boardSpringCurve);
    return curve;
}

int Theme::boardSpringMilliseconds()
{
    return tesserine::boardSpringMilliseconds();
}

} // namespace tesserine
