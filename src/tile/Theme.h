// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "tile/TileEdge.h"

#include <QEasingCurve>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tesserine {

// Qt's SpringAnimation integrates in 16 ms steps and takes stiffness and damping per step. A
// spring of response r and damping fraction z on unit mass has stiffness k = (2*pi/r)^2 and
// damping c = 2*z*sqrt(k); the view gets k * 0.016 and c * 0.016.
struct SpringParameters {
    double spring;
    double damping;

    static constexpr SpringParameters of(double response, double dampingFraction)
    {
        constexpr double pi = 3.14159265358979323846;
        constexpr double step = 0.016;
        const double angular = 2 * pi / response;
        return {angular * angular * step, 2 * dampingFraction * angular * step};
    }
};

// Every size, radius, type size, animation curve and stacking value of the views, once: QML
// reads them from the Theme singleton, C++ from the constants.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(double cornerRadius MEMBER cornerRadius CONSTANT)
    Q_PROPERTY(double panelRadius MEMBER panelRadius CONSTANT)
    Q_PROPERTY(double rowRadius MEMBER rowRadius CONSTANT)
    Q_PROPERTY(double edgeBand MEMBER edgeBand CONSTANT)

    Q_PROPERTY(double cardShadowOpacity MEMBER cardShadowOpacity CONSTANT)
    Q_PROPERTY(int cardShadowBlur MEMBER cardShadowBlur CONSTANT)
    Q_PROPERTY(double cardShadowOffset MEMBER cardShadowOffset CONSTANT)
    Q_PROPERTY(int cardShadowPadding MEMBER cardShadowPadding CONSTANT)
    Q_PROPERTY(int cardShadowBorder MEMBER cardShadowBorder CONSTANT)

    Q_PROPERTY(double regularMaterial MEMBER regularMaterial CONSTANT)
    Q_PROPERTY(double toolbarMaterial MEMBER toolbarMaterial CONSTANT)
    Q_PROPERTY(double thinMaterial MEMBER thinMaterial CONSTANT)
    Q_PROPERTY(double separatorOpacity MEMBER separatorOpacity CONSTANT)
    Q_PROPERTY(double panelOutlineOpacity MEMBER panelOutlineOpacity CONSTANT)
    Q_PROPERTY(double toolbarOutlineOpacity MEMBER toolbarOutlineOpacity CONSTANT)

    Q_PROPERTY(int labelFontSize MEMBER labelFontSize CONSTANT)
    Q_PROPERTY(int messageFontSize MEMBER messageFontSize CONSTANT)
    Q_PROPERTY(int bodyFontSize MEMBER bodyFontSize CONSTANT)
    Q_PROPERTY(int titleFontSize MEMBER titleFontSize CONSTANT)
    Q_PROPERTY(int fileSymbolSize MEMBER fileSymbolSize CONSTANT)
    Q_PROPERTY(int checkMarkSize MEMBER checkMarkSize CONSTANT)

    Q_PROPERTY(int swatchSize MEMBER swatchSize CONSTANT)
    Q_PROPERTY(int swatchSpacing MEMBER swatchSpacing CONSTANT)
    Q_PROPERTY(int swatchPadding MEMBER swatchPadding CONSTANT)
    Q_PROPERTY(int swatchColumns MEMBER swatchColumns CONSTANT)
    Q_PROPERTY(int popoverArrowWidth MEMBER popoverArrowWidth CONSTANT)
    Q_PROPERTY(int popoverArrowHeight MEMBER popoverArrowHeight CONSTANT)
    Q_PROPERTY(int barButtonSize MEMBER barButtonSize CONSTANT)
    Q_PROPERTY(int barSymbolSize MEMBER barSymbolSize CONSTANT)
    Q_PROPERTY(int barSpacing MEMBER barSpacing CONSTANT)
    Q_PROPERTY(int barGap MEMBER barGap CONSTANT)
    Q_PROPERTY(int formatButtonSize MEMBER formatButtonSize CONSTANT)
    Q_PROPERTY(double formatButtonFill MEMBER formatButtonFill CONSTANT)
    Q_PROPERTY(double checkMarkBounceSpeed MEMBER checkMarkBounceSpeed CONSTANT)

    Q_PROPERTY(QEasingCurve easeOut READ easeOut CONSTANT)
    Q_PROPERTY(QEasingCurve boardSpringCurve READ boardSpringCurve CONSTANT)
    Q_PROPERTY(int boardSpringMilliseconds READ boardSpringMilliseconds CONSTANT)
    Q_PROPERTY(double pulseSpring MEMBER pulseSpring CONSTANT)
    Q_PROPERTY(double pulseDamping MEMBER pulseDamping CONSTANT)
    Q_PROPERTY(double burstSpring MEMBER burstSpring CONSTANT)
    Q_PROPERTY(double burstDamping MEMBER burstDamping CONSTANT)

    Q_PROPERTY(double liftedStacking MEMBER liftedStacking CONSTANT)
    Q_PROPERTY(double toolbarStacking MEMBER toolbarStacking CONSTANT)
    Q_PROPERTY(double filterPanelStacking MEMBER filterPanelStacking CONSTANT)

public:
    // Corners of cards and the archive stack; of the welcome panel; of the archive's rows.
    static constexpr double cornerRadius = 28;
    static constexpr double panelRadius = 16;
    static constexpr double rowRadius = 10;
    // The resize bands along a card's sides: what lies in them belongs to the resize.
    static constexpr double edgeBand = tileEdgeBand;

    // The card shadow: black at 22 %, blur 18, 10 points down. It is one pre-blurred nine-patch
    // of a card; the blur spreads into the padding around it, and the border holds the padding
    // and the rounded corner.
    static constexpr double cardShadowOpacity = 0.22;
    static constexpr int cardShadowBlur = 18;
    static constexpr double cardShadowOffset = 10;
    static constexpr int cardShadowPadding = 2 * cardShadowBlur;
    static constexpr int cardShadowBorder = cardShadowPadding + int(cornerRadius);

    // Opacities of the desktop's window colour under panels, and of its text colour in lines.
    static constexpr double regularMaterial = 0.86;
    static constexpr double toolbarMaterial = 0.82;
    static constexpr double thinMaterial = 0.6;
    static constexpr double separatorOpacity = 0.18;
    static constexpr double panelOutlineOpacity = 0.35;
    static constexpr double toolbarOutlineOpacity = 0.55;

    // Pixel sizes: labels and buttons; the welcome message; tile text; the welcome title; the
    // files tile's symbol; the copy check mark.
    static constexpr int labelFontSize = 13;
    static constexpr int messageFontSize = 14;
    static constexpr int bodyFontSize = 15;
    static constexpr int titleFontSize = 20;
    static constexpr int fileSymbolSize = 22;
    static constexpr int checkMarkSize = 40;

    // The colour popover: circular swatches three to a row, 6 apart, 10 in from the edge, under an
    // arrow that points at the colour button.
    static constexpr int swatchSize = 28;
    static constexpr int swatchSpacing = 6;
    static constexpr int swatchPadding = 10;
    static constexpr int swatchColumns = 3;
    static constexpr int popoverArrowWidth = 18;
    static constexpr int popoverArrowHeight = 9;
    // The control bar above a card: 32-point round buttons with 17-point symbols, 8 apart, 6 above
    // the card; the editor's format buttons: 28 points on the ink at 12 %.
    static constexpr int barButtonSize = 32;
    static constexpr int barSymbolSize = 17;
    static constexpr int barSpacing = 8;
    static constexpr int barGap = 6;
    static constexpr int formatButtonSize = 28;
    static constexpr double formatButtonFill = 0.12;
    // The copy check mark bounces on and on, a little faster than the symbol effect's own pace.
    static constexpr double checkMarkBounceSpeed = 1.2;

    // Tiles arriving and leaving the board: response 0.35, damping fraction 0.78.
    static constexpr SpringParameters boardMotion = SpringParameters::of(0.35, 0.78);
    // The copy pulse of a card: response 0.42, damping fraction 0.84.
    static constexpr SpringParameters pulseMotion = SpringParameters::of(0.42, 0.84);
    // The copy mark's quick overshooting pop: response 0.32, damping fraction 0.58.
    static constexpr SpringParameters burstMotion = SpringParameters::of(0.32, 0.58);
    static constexpr double boardSpring = boardMotion.spring;
    static constexpr double boardDamping = boardMotion.damping;
    static constexpr double pulseSpring = pulseMotion.spring;
    static constexpr double pulseDamping = pulseMotion.damping;
    static constexpr double burstSpring = burstMotion.spring;
    static constexpr double burstDamping = burstMotion.damping;

    // Stacking above every tile's and the archive's own rank: a magnified tile or a raised
    // archive, then the toolbar, then the filter panel.
    static constexpr double liftedStacking = 500000;
    static constexpr double toolbarStacking = 1000000;
    static constexpr double filterPanelStacking = 1000001;

    using QObject::QObject;

    // The ease-out of every timed animation: a cubic Bezier through (0.58, 1).
    static QEasingCurve easeOut();
    // Tiles arriving and leaving: the board's spring as SpringAnimation steps it, over the time
    // it takes to come within one step of opacity of its end (SpringCurve.h), so the board
    // stops redrawing the tile once nothing visible moves any more.
    static QEasingCurve boardSpringCurve();
    static int boardSpringMilliseconds();
};

} // namespace tesserine
