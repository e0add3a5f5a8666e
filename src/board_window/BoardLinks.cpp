#include "board_window/BoardLinks.h"

#include "board/model/BoardModel.h"

namespace tesserine {

// The operations below land with the board operations and the board geometry; until then the
// board window behaves as over an empty board without an archive.

void commitRunningEdit(BoardModel &model)
{
    Q_UNUSED(model);
}

void boardResizedFrom(BoardModel &model, QSizeF oldSize)
{
    Q_UNUSED(model);
    Q_UNUSED(oldSize);
}

bool archiveContainsPoint(const BoardModel &model, QPointF point)
{
    Q_UNUSED(model);
    Q_UNUSED(point);
    return false;
}

} // namespace tesserine
