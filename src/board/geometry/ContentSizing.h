// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/Tile.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <limits>

class QTextDocument;

namespace tesserine {

class BoardModel;

// Size of a new tile for its content: always one cell wide, as tall as the content needs
// between 56 points and one cell.
QSizeF contentTileSize(const TileContent &content, TileSize preset);
// The same with the board's current tile-size preset.
QSizeF contentTileSize(const BoardModel &model, const TileContent &content);
// Sizes a rich content's tile ahead, on any thread, for the next contentTileSize of it with that
// preset: laying out a large document takes long, and capture has it before the tile is made.
void measureContentAhead(const TileContent &content, TileSize preset);

// The text a file tile shows: up to three file names, one a line, then the total count when
// there are more.
QString filesSummaryText(const QStringList &paths);

// Height of a plain text laid out at that width in the measuring font (15-pixel default family).
// Only heights up to enough matter to the caller: a long text whose beginning already reaches it
// is not laid out in full (a copied log of megabytes would take seconds).
double measuredTextHeight(const QString &text, double width, double enough = std::numeric_limits<double>::infinity());
// Height of a document laid out at that width with its own formats, without document margins.
double measuredDocumentHeight(QTextDocument &document, double width);

} // namespace tesserine
