// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls
import Tesserine.Tile

// The vertical scroll bar of a card's text, just inside the card's right resize band: a press on
// the bar while it shows scrolls the text, a press on the band beside it resizes the card.
ScrollBar {
    required property ScrollView view
    parent: view
    x: view.mirrored ? Theme.edgeBand : view.width - width - Theme.edgeBand
    y: view.topPadding
    height: view.availableHeight
    active: view.ScrollBar.horizontal.active
    // Hovering shows the bar only when the text overflows; otherwise it would be one more item
    // that Qt Quick hit-tests with every frame in which anything on the board moves.
    hoverEnabled: size < 1.0
}
