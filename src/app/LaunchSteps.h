#pragma once

class QQmlEngine;

namespace tesserine {

// With "tesserine.launch.info=true", reports that a launch step is done, on the monotonic clock.
void logLaunchStep(const char *step);

// ---- Launch steps still waiting for their owners ------------------------------------------------
// Each does nothing yet, and is called from its place in the launch order already. Whoever builds
// the owner implements the step there under the same name and deletes the stub here.

// Settings window: its scene, attached at start, and the hidden window through which it opens.
// The window's presentSettings connects to BoardWindowController::settingsRequested.
void installSettingsScene(QQmlEngine &engine);
void ensureSettingsOpener();

} // namespace tesserine
