// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/SceneGraphBackend.h"

#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace tesserine {

namespace {

// Mesa's reading of a boolean variable.
bool mesaTrue(const QString &value)
{
    // Trimmed and lower-cased first, so " Yes " counts as true, while "on", "0" and an empty
    // string count as false.
    const QString v = value.trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("y") ||
           v == QLatin1String("yes");
}

} // namespace

SceneGraphBackend chooseSceneGraphBackend(const GraphicsProbe &probe)
{
    // The order matters: a backend named by the user wins even when the later tests would pick
    // software.
    if (probe.backendChosenByUser)
        return SceneGraphBackend::unchanged;
    if (mesaTrue(probe.libglAlwaysSoftware))
        return SceneGraphBackend::software;
    // Any other driver name decides nothing here and falls through to the render node test.
    const QString driver = probe.galliumDriver.trimmed().toLower();
    if (driver == QLatin1String("llvmpipe") || driver == QLatin1String("softpipe"))
        return SceneGraphBackend::software;
    return probe.hasRenderNode ? SceneGraphBackend::unchanged : SceneGraphBackend::software;
}

GraphicsProbe probeGraphics()
{
    GraphicsProbe probe;
    // A variable that is set but empty counts as not set.
    probe.backendChosenByUser =
        !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
    probe.libglAlwaysSoftware = qEnvironmentVariable("LIBGL_ALWAYS_SOFTWARE");
    probe.galliumDriver = qEnvironmentVariable("GALLIUM_DRIVER");
    // Device nodes are not regular files, so QDir::System is needed to list them. A missing
    // /dev/dri gives an empty list, hence no render node.
    probe.hasRenderNode =
        !QDir(QStringLiteral("/dev/dri"))
             .entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files | QDir::Readable | QDir::Writable)
             .isEmpty();
    return probe;
}

SceneGraphBackend selectSceneGraphBackend()
{
    const SceneGraphBackend backend = chooseSceneGraphBackend(probeGraphics());
    // For unchanged nothing is called, which leaves Qt to read its own environment variables.
    if (backend == SceneGraphBackend::software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return backend;
}

} // namespace tesserine
