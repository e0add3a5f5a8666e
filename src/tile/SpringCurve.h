// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <vector>

namespace tesserine {

struct SpringParameters;

// Qt's SpringAnimation integrates its spring in 16 ms steps and stops only once both the distance
// and the speed (per second) are below its epsilon: the board's spring keeps a tile redrawing for
// a third of its frames after it has come to within a shade of opacity and a fraction of a pixel
// of where it ends. These are the same steps, from rest at 0 towards 1, cut at the first step
// from which every later one stays within tolerance of 1.
std::vector<double> springSteps(const SpringParameters &spring, double tolerance);

// Where the stepped spring is after progress (0 to 1) of its steps' time: between steps it
// moves in a straight line, and the last step ends on 1.
double springCurveValue(const std::vector<double> &steps, double progress);

// The board's spring, within a 255th (one step of opacity) of its end: its steps, their time,
// and the curve as an easing function over that time.
const std::vector<double> &boardSpringSteps();
int boardSpringMilliseconds();
double boardSpringCurve(double progress);

} // namespace tesserine
