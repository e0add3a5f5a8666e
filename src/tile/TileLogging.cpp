#include "tile/TileLogging.h"

namespace tesserine {

Q_LOGGING_CATEGORY(lcTile, "tesserine.tile", QtWarningMsg)

} // namespace tesserine
