// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/Tile.h"

#include <QObject>
#include <optional>

namespace tesserine {

// The text editor of the tile being edited, as the board model reaches it. Implemented by a
// QObject so that the model can hold it weakly (QPointer) and check it before every use.
class TileEditor {
public:
    virtual ~TileEditor() = default;
    // The editor's current text as tile content; none when it has nothing to contribute.
    virtual std::optional<TileContent> editedContent() const = 0;
    // The plain string of the editor's text view; none when the text view is gone.
    virtual std::optional<QString> currentPlainText() const = 0;
};

} // namespace tesserine

#define TesserineTileEditor_iid "app.tesserine.Tesserine.TileEditor"
Q_DECLARE_INTERFACE(tesserine::TileEditor, TesserineTileEditor_iid)
