/*
 * Passes the board window's requests on to the board model's operations, adding only the unpacking
 * of a size and a hit test against the archive's rectangle.
 */
#include "board_window/BoardLinks.h"

#include "board/geometry/BoardPlacement.h"
#include "board/model/BoardModel.h"
#include "board/model/BoardOperations.h"

namespace tesserine {

void commitRunningEdit(BoardModel &model)
{
    endEditing(model);
}

void boardResizedFrom(BoardModel &model, QSizeF oldSize)
{
    boardDidResize(model, oldSize.width(), oldSize.height());
}

bool archiveContainsPoint(const BoardModel &model, QPointF point)
{
    const std::optional<QRectF> rect = archiveRect(model);
    // Without an archive rectangle no point is a hit.
    return rect && rect->contains(point);
}

} // namespace tesserine
