// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QString>

namespace tesserine {

// What decides the scene graph backend, gathered without creating any graphics context.
struct GraphicsProbe {
    // QT_QUICK_BACKEND or QSG_RHI_BACKEND is set: the user's choice stands.
    bool backendChosenByUser = false;
    // LIBGL_ALWAYS_SOFTWARE and GALLIUM_DRIVER as given (empty when unset).
    QString libglAlwaysSoftware;
    QString galliumDriver;
    // A GPU render node (/dev/dri/renderD*) exists that this user may open.
    bool hasRenderNode = false;
};

enum class SceneGraphBackend {
    // Qt's own choice (or the user's): OpenGL on this platform.
    unchanged,
    // Qt Quick's software renderer, drawing with the CPU straight into the window.
    software,
};

// OpenGL without a GPU is a CPU rasteriser behind a GL driver: slower to start and far larger in
// memory than Qt Quick's own software renderer, for the same pixels.
SceneGraphBackend chooseSceneGraphBackend(const GraphicsProbe &probe);

// The probe for this process: environment and /dev/dri only.
GraphicsProbe probeGraphics();

// Chooses the backend for this process and applies it. Call before the first window is made
// (main does; the board view benchmark does too). Returns the choice.
SceneGraphBackend selectSceneGraphBackend();

} // namespace tesserine
