// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/Tile.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace tesserine {

// The one line an archive row shows of a tile that has no image preview: the text on one line,
// the localised word for an image, or the first file's name with the count of files.
QString archiveSummaryText(const Tile &tile);

// A text on one line: line ends become spaces, attachment placeholders go, the ends are trimmed,
// and a text with nothing else becomes a single space (so the row keeps its height). Texts longer than limit units are
// cut short with "…": the row shows a few dozen characters of a copy that may be megabytes.
QString oneLineSummary(QStringView text, qsizetype limit);
// The first path's last component, followed by " (n)" for n > 1 paths; emptyText for none.
QString filesSummary(const QStringList &paths, const QString &emptyText);
// The last component of a path as the file manager names it: trailing slashes do not count, and
// the root stays "/".
QString lastPathComponent(const QString &path);

} // namespace tesserine
