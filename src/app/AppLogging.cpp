#include "app/AppLogging.h"

namespace tesserine {

Q_LOGGING_CATEGORY(lcApp, "tesserine.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLaunch, "tesserine.launch", QtWarningMsg)

} // namespace tesserine
