#include "board_window/BoardWindowLogging.h"

namespace tesserine {

Q_LOGGING_CATEGORY(lcBoardWindow, "tesserine.boardwindow", QtWarningMsg)
Q_LOGGING_CATEGORY(lcQml, "tesserine.qml", QtWarningMsg)

} // namespace tesserine
