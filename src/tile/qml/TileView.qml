// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls
import Tesserine.Tile

// One tile on the board: the coloured card with its content, the hover border, the control bar
// above it, the copy pulse, the copy feedback and the close effect. Behaviour lives in
// TileViewState.
Item {
    id: tileView
    property alias model: viewState.model
    property alias tileId: viewState.tileId
    readonly property alias viewState: viewState
    // Width and height of the card as drawn (the pulse and close effect scale around it).
    readonly property real cardWidth: viewState.displayedSize.width
    readonly property real cardHeight: viewState.displayedSize.height
    property real pulseScale: 1.0

    signal hideAfterCopyRequested()

    width: cardWidth
    height: cardHeight
    // The live drag and the shift that keeps the edge opposite a resized one in place. The board
    // places the tile by its stored centre; the gesture's end moves that.
    transform: Translate {
        x: viewState.dragOffset.width + viewState.resizeShift.width
        y: viewState.dragOffset.height + viewState.resizeShift.height
    }
    Component.onCompleted: viewState.appeared()

    TileViewState {
        id: viewState
        onHideAfterCopyRequested: tileView.hideAfterCopyRequested()
        onMagnifiedChanged: tileView.animatePulse()
    }

    function animatePulse() {
        pulseSpring.stop()
        pulseEase.stop()
        const target = viewState.magnified ? viewState.magnifiedScale : 1.0
        if (viewState.magnifyAnimation === TileViewState.Spring) {
            pulseSpring.to = target
            pulseSpring.start()
        } else if (viewState.magnifyAnimation === TileViewState.EaseOut) {
            pulseEase.to = target
            pulseEase.duration = viewState.magnifyDuration * 1000
            pulseEase.start()
        } else {
            pulseScale = target
        }
    }

    SpringAnimation {
        id: pulseSpring
        target: tileView; property: "pulseScale"
        spring: Theme.pulseSpring; damping: Theme.pulseDamping; mass: 1; epsilon: 0.0005
    }
    NumberAnimation {
        id: pulseEase
        target: tileView; property: "pulseScale"
        easing: Theme.easeOut
    }

    Item {
        id: closeEffect
        // Large enough to hold the card's shadow and the control bar above it, which the close's
        // layer then takes along.
        readonly property real shadowLeft: Theme.cardShadowPadding
        readonly property real shadowTop: Math.max(Theme.cardShadowPadding - Theme.cardShadowOffset,
                                                   Theme.barButtonSize + Theme.barGap)
        x: -shadowLeft
        y: -shadowTop
        width: tileView.width + 2 * shadowLeft
        height: tileView.height + shadowTop + Theme.cardShadowPadding + Theme.cardShadowOffset
        property real progress: viewState.closing ? 1 : 0
        Behavior on progress {
            NumberAnimation {
                duration: viewState.closeDuration * 1000
                easing: Theme.easeOut
            }
        }
        // Around the card's centre, not this item's.
        transform: Scale {
            origin.x: closeEffect.shadowLeft + tileView.width / 2
            origin.y: closeEffect.shadowTop + tileView.height / 2
            xScale: 1 + 0.28 * closeEffect.progress
            yScale: 1 + 0.28 * closeEffect.progress
        }
        opacity: 1 - progress
        enabled: !viewState.closing
        // The blur: the card drawn into a texture that shrinks as the close runs, to an eighth of
        // its size at the end, and stretched back with smoothing. A plain layer draws with every
        // scene graph backend and needs no effect loaded or compiled on the first close.
        readonly property real shrink: 1 + 7 * progress
        layer.enabled: progress > 0
        layer.smooth: true
        layer.textureSize: Qt.size(Math.ceil(width / shrink), Math.ceil(height / shrink))

        Item {
            id: card
            x: closeEffect.shadowLeft
            y: closeEffect.shadowTop
            width: tileView.width
            height: tileView.height
            scale: tileView.pulseScale

            CardShadow {}
            Rectangle {
                anchors.fill: parent
                radius: Theme.cornerRadius
                gradient: Gradient {
                    GradientStop { position: 0; color: viewState.gradientTop }
                    GradientStop { position: 1; color: viewState.gradientBottom }
                }
            }

            Loader {
                id: content
                anchors.fill: parent
                sourceComponent: {
                    if (!viewState.hasTile)
                        return null
                    switch (viewState.kind) {
                    // One component for both: making an edited plain tile rich keeps its editor.
                    case TileKind.Plain: return viewState.isEditing ? textContent : plainContent
                    case TileKind.Rich: return textContent
                    case TileKind.Image: return imageContent
                    case TileKind.Files: return filesContent
                    }
                    return null
                }
            }

            Rectangle {
                anchors.fill: parent
                radius: Theme.cornerRadius
                color: "transparent"
                border.width: 2
                border.color: viewState.borderColor
                opacity: viewState.hovering ? 1 : 0
                Behavior on opacity {
                    NumberAnimation {
                        duration: 150
                        easing: Theme.easeOut
                    }
                }
            }

            // Presses raise, clicks copy, drags move and the edges resize; wheel events and
            // presses on a shown scroll bar go on to the content below.
            TilePointer {
                anchors.fill: parent
                viewState: viewState
            }

            HoverHandler {
                onHoveredChanged: viewState.hoverChanged(hovered)
            }

            // Above the card, in front of its content; made only while it shows (a pinned
            // tile always shows its pin): a hidden bar's buttons would otherwise be drawn,
            // hover-tested and laid out with every frame in which anything on the board moves.
            Loader {
                id: controlBar
                active: viewState.barShown || viewState.pinned
                width: card.width
                y: -Theme.barButtonSize - Theme.barGap
                z: 1
                sourceComponent: TileControlBar {
                    viewState: tileView.viewState
                    width: card.width
                }
            }

            // One view per burst id: a new copy replaces the view and restarts its animation.
            Repeater {
                model: viewState.burstId !== "" ? [viewState.burstId] : []
                delegate: CopyBurstView {
                    required property string modelData
                    width: card.width
                    height: card.height
                    burstId: modelData
                    ink: viewState.inkColor
                }
            }
        }
    }

    Component {
        id: plainContent
        ScrollView {
            id: scroller
            objectName: "plainContent"
            clip: true
            // The card's hover is the tile's; the view's own would only be hit-tested each frame.
            hoverEnabled: false
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            ScrollBar.vertical: TileScrollBar { view: scroller }
            Flickable {
                boundsBehavior: contentHeight > height ? Flickable.DragAndOvershootBounds : Flickable.StopAtBounds
                contentHeight: plainText.implicitHeight + 32
                Text {
                    id: plainText
                    x: 16; y: 16
                    width: scroller.availableWidth - 32
                    text: viewState.plainText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.bodyFontSize
                    color: viewState.inkColor
                }
            }
        }
    }

    Component {
        id: textContent
        Item {
            objectName: "textEditor"
            FormatBar {
                id: formatBar
                visible: viewState.isEditing && viewState.editor.isRich
                controller: viewState.editor
                ink: viewState.inkColor
            }
            TileTextView {
                anchors.top: formatBar.visible ? formatBar.bottom : parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                viewState: tileView.viewState
            }
        }
    }

    Component {
        id: imageContent
        Item {
            id: imageArea
            objectName: "imageContent"
            // Decoded for the tile's stored size, on Qt Quick's loader thread: a screenshot never
            // holds up a frame. A live resize stretches the picture instead of decoding it at
            // every step; while a new size decodes, the last decoded picture stays on the card.
            readonly property size decodeSize: Qt.size(Math.max(1, viewState.frameSize.width - 24) * Screen.devicePixelRatio,
                                                       Math.max(1, viewState.frameSize.height - 24) * Screen.devicePixelRatio)
            property size shownSize: Qt.size(0, 0)
            Image {
                objectName: "previousPicture"
                anchors.fill: parent
                anchors.margins: 12
                visible: picture.status !== Image.Ready
                source: imageArea.shownSize.width > 0 ? viewState.imageSource : ""
                sourceSize: imageArea.shownSize
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                cache: false
                smooth: true
            }
            Image {
                id: picture
                objectName: "picture"
                anchors.fill: parent
                anchors.margins: 12
                source: viewState.imageSource
                sourceSize: imageArea.decodeSize
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                cache: false
                smooth: true
                onStatusChanged: if (status === Image.Ready) imageArea.shownSize = sourceSize
            }
        }
    }

    Component {
        id: filesContent
        Item {
            objectName: "filesContent"
            Column {
                x: 16; y: 16
                width: parent.width - 32
                spacing: 8
                Text {
                    text: TileStyle.glyph("doc")
                    font.family: TileStyle.symbolFamily
                    font.pixelSize: Theme.fileSymbolSize
                    font.weight: Font.Medium
                    color: viewState.inkColor
                }
                Text {
                    width: parent.width
                    text: viewState.fileSummary
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.bodyFontSize
                    elide: Text.ElideRight
                    color: viewState.inkColor
                }
            }
        }
    }
}
