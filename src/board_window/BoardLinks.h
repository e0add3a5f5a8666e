#pragma once

#include <QPointF>
#include <QSizeF>

namespace tesserine {

class BoardModel;

// The board operations the board window calls into. Each one forwards to the board model's
// operation of the same purpose.

// Keeps the text of a running edit in its tile and saves.
void commitRunningEdit(BoardModel &model);
// Keeps tiles at their absolute positions after the board changed from oldSize.
void boardResizedFrom(BoardModel &model, QSizeF oldSize);
// Whether a point of the board (top-left origin) lies on the archive stack.
bool archiveContainsPoint(const BoardModel &model, QPointF point);

} // namespace tesserine
