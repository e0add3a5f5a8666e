#include "app/LaunchSteps.h"

#include "board/capture/PasteboardWatcher.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"
#include "board/storage/BoardStorage.h"

namespace tesserine {

void installSettingsScene(QQmlEngine &engine)
{
    Q_UNUSED(engine);
}

void installAppCommands()
{}

void attachBoardModel(BoardModel &model)
{
    attachBoardOperations(model);
}

void recordFirstLaunch(BoardModel &model)
{
    Q_UNUSED(model);
}

void loadBoardDocument(BoardModel &model)
{
    loadBoard(model);
}

void startPasteboardWatcher(BoardModel &model)
{
    startWatching(model);
}

void ensureSettingsOpener()
{}

void startUpdateCheckIfEnabled()
{}

void decorateMenus()
{}

} // namespace tesserine
