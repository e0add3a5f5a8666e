#include "settings/SettingsLogging.h"

namespace tesserine {

Q_LOGGING_CATEGORY(lcSettings, "tesserine.settings", QtWarningMsg)

} // namespace tesserine
