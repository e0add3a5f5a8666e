// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/Workspace.h"

#include <QImage>
#include <QList>
#include <QString>
#include <optional>

namespace tesserine {

class BoardModel;

// What an application icon says about its colour: the slot of the colour that dominates the
// ring just inside the icon's outline (when one does), and every slot's share of the opaque
// pixels. weights is empty when the icon could not be analysed.
struct IconColorAnalysis {
    int best = 0;
    bool noDominant = true;
    QList<double> weights;
};

namespace colorslots {
inline constexpr int analysisExtent = 64;
inline constexpr int borderSamplesPerSide = 21;
inline constexpr double opaqueAlpha = 0.5;
inline constexpr double greyChroma = 0.18;
inline constexpr double lightGreyMean = 0.6;
inline constexpr double dominantBorderShare = 0.6;
inline constexpr double candidateWeight = 0.08;
inline constexpr double colourfulWeight = 0.25;
} // namespace colorslots

// Draws image into a 64 x 64 sRGB bitmap and classifies its opaque pixels by palette slot.
// Pure: depends on the image alone.
IconColorAnalysis analyzeIconColors(const QImage &image);

// The icon the workspace shows for the application behind key: the installed application's with
// that identifier when it resolves, else that of the running application with that identifier or
// whose "name:" key it is. A null image when none. Capture and the launch rebuild both use it, so
// an application is coloured from the same picture in both.
QImage iconForAppKey(const BoardModel &model, const QString &key);

// The palette slot for key: preferred by its icon (or fallbackIcon when the workspace has none),
// avoiding the slots of other applications that currently have tiles while a free one remains.
qint64 chooseAppColorSlot(const BoardModel &model, const QString &key, const QImage &fallbackIcon = {});

// Records key in the colour order and gives it a slot unless it already has one and tiles that
// use it. The choice is remembered (AppColorMemory) with the icon's ranking of the palette; an
// application without an icon now is ranked as last time. Does not save the board; the caller
// does.
void registerApp(BoardModel &model, const QString &key, const std::optional<RunningApplication> &app);

// The slots at launch: each application in colour order keeps its remembered slot while its icon
// ranks the palette as it did or cannot be found (and no earlier application holds that slot);
// the others then choose in colour order, earlier applications first, their icon missing ranked as
// remembered. Without a memory this is a fresh choice in colour order.
void rebuildAppColorSlots(BoardModel &model);

} // namespace tesserine
