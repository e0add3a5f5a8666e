// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/SpringCurve.h"

#include "tile/Theme.h"

#include <algorithm>
#include <cmath>

namespace tesserine {

namespace {

constexpr double stepSeconds = 0.016;
// Far longer than any spring of the views takes to come to rest.
constexpr int stepLimit = 2000;

} // namespace

std::vector<double> springSteps(const SpringParameters &spring, double tolerance)
{
    // SpringAnimation on unit mass: the speed changes by spring * distance - damping * speed
    // per step, the position by speed * 16 ms.
    std::vector<double> steps;
    double position = 0;
    double velocity = 0;
    int lastOutside = -1;
    for (int i = 0; i < stepLimit; ++i) {
        velocity += spring.spring * (1 - position) - spring.damping * velocity;
        position += velocity * stepSeconds;
        steps.push_back(position);
        if (std::abs(1 - position) > tolerance)
            lastOutside = i;
        // At rest and inside: no later step leaves.
        if (std::abs(1 - position) <= tolerance * 1e-3 && std::abs(velocity) <= tolerance * 1e-3)
            break;
    }
    steps.resize(size_t(lastOutside + 2));
    return steps;
}

double springCurveValue(const std::vector<double> &steps, double progress)
{
    if (steps.empty() || progress >= 1)
        return 1;
    if (progress <= 0)
        return 0;
    const double at = progress * double(steps.size());
    const auto step = size_t(at);
    const double before = step == 0 ? 0.0 : steps[step - 1];
    // The last step, already within tolerance, lands on 1 itself: the end does not jump.
    const double after = step + 1 >= steps.size() ? 1.0 : steps[step];
    return before + (after - before) * (at - double(step));
}

const std::vector<double> &boardSpringSteps()
{
    static const std::vector<double> steps = springSteps(Theme::boardMotion, 1.0 / 255);
    return steps;
}

int boardSpringMilliseconds()
{
    return int(std::lround(double(boardSpringSteps().size()) * stepSeconds * 1000));
}

double boardSpringCurve(double progress)
{
    return springCurveValue(boardSpringSteps(), progress);
}

} // namespace tesserine
