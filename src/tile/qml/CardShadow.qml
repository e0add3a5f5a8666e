// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import Tesserine.Tile

// The shadow under its parent: the card shadow's nine-patch, drawn around the parent's bounds. A
// prepared image draws with every scene graph backend, a blur effect needs shaders. A softer
// shadow draws the same nine-patch at blur / card blur of its size: a smaller blur spread over
// the same rounded rectangle.
BorderImage {
    property real blur: Theme.cardShadowBlur
    property real offsetY: Theme.cardShadowOffset
    property real shadowOpacity: Theme.cardShadowOpacity
    readonly property real shrink: blur / Theme.cardShadowBlur

    transformOrigin: Item.TopLeft
    scale: shrink
    x: -Theme.cardShadowPadding * shrink
    y: -Theme.cardShadowPadding * shrink + offsetY
    width: parent.width / shrink + 2 * Theme.cardShadowPadding
    height: parent.height / shrink + 2 * Theme.cardShadowPadding
    opacity: shadowOpacity / Theme.cardShadowOpacity
    source: "image://tesserine-shadow/card"
    border {
        left: Theme.cardShadowBorder
        right: Theme.cardShadowBorder
        top: Theme.cardShadowBorder
        bottom: Theme.cardShadowBorder
    }
    smooth: true
    cache: true
}
