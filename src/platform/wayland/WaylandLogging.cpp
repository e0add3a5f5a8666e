#include "platform/wayland/WaylandLogging.h"

namespace tesserine {

Q_LOGGING_CATEGORY(lcWayland, "tesserine.wayland", QtWarningMsg)

} // namespace tesserine
