#pragma once

class QQmlEngine;

namespace tesserine {

class BoardModel;

// With "tesserine.launch.info=true", reports that a launch step is done, on the monotonic clock.
void logLaunchStep(const char *step);

// The settings scene and the application's menu commands, attached at start.
void installSettingsScene(QQmlEngine &engine);
void installAppCommands();

// The launch steps that belong to other parts of the application. Each forwards to its owner's
// operation; until that part is in place the step does nothing.

// Subscribes the model to the preferences it follows (the tile limit).
void attachBoardModel(BoardModel &model);
// Remembers the date of the very first launch.
void recordFirstLaunch(BoardModel &model);
// Reads the board document into the empty model.
void loadBoardDocument(BoardModel &model);
// Starts polling the clipboard. Loading comes first, so the first poll sees the restored board.
void startPasteboardWatcher(BoardModel &model);
// The hidden window through which settings are opened.
void ensureSettingsOpener();
// The automatic version check, when the user keeps it on.
void startUpdateCheckIfEnabled();
// Symbols on the menu items, again whenever a menu opens.
void decorateMenus();

} // namespace tesserine
