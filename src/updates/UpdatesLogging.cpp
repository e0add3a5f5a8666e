#include "updates/UpdatesLogging.h"

namespace tesserine {

Q_LOGGING_CATEGORY(lcUpdates, "tesserine.updates", QtWarningMsg)

} // namespace tesserine
