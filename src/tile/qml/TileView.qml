import QtQuick
import QtQuick.Controls
import Tesserine.Tile

// One tile on the board: the coloured card with its content, the hover border, the copy pulse,
// the copy feedback and the close effect. Behaviour lives in TileViewState.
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
    Component.onCompleted: viewState.appeared()

    TileViewState {
        id: viewState
        onHideAfterCopyRequested: tileView.hideAfterCopyRequested()
        onMagnifiedChanged: tileView.animatePulse()
    }

    function animatePulse() {
        pulseSpring.stop()
        pulseEase.stop()
        const target = viewState.magnified ? 1.04 : 1.0
        if (viewState.magnifyAnimation === "spring") {
            pulseSpring.to = target
            pulseSpring.start()
        } else if (viewState.magnifyAnimation === "easeOut") {
            pulseEase.to = target
            pulseEase.duration = viewState.magnifyDuration * 1000
            pulseEase.start()
        } else {
            pulseScale = target
        }
    }

    // Response 0.42, damping fraction 0.84: stiffness k = (2*pi/r)^2 = 223.8 and damping
    // c = 2*z*sqrt(k) = 25.13 for unit mass, given per 16 ms step as Qt's spring takes them.
    SpringAnimation {
        id: pulseSpring
        target: tileView; property: "pulseScale"
        spring: 3.581; damping: 0.402; mass: 1; epsilon: 0.0005
    }
    NumberAnimation {
        id: pulseEase
        target: tileView; property: "pulseScale"
        easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }

    Item {
        id: closeEffect
        // Large enough to hold the card's shadow, which the close's layer then takes along.
        readonly property real shadowLeft: 36
        readonly property real shadowTop: 26
        x: -shadowLeft
        y: -shadowTop
        width: tileView.width + 2 * shadowLeft
        height: tileView.height + shadowTop + 46
        property real progress: viewState.closing ? 1 : 0
        Behavior on progress {
            NumberAnimation {
                duration: 340
                easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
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

            // Black at 22 %, blur 18, 10 points down: one shared nine-patch for every card.
            BorderImage {
                anchors.fill: parent
                anchors.margins: -36
                anchors.topMargin: -26
                anchors.bottomMargin: -46
                source: "image://tesserine-shadow/card"
                border { left: 64; right: 64; top: 64; bottom: 64 }
                smooth: true
                cache: true
            }
            Rectangle {
                anchors.fill: parent
                radius: 28
                gradient: Gradient {
                    GradientStop { position: 0; color: viewState.gradientTop }
                    GradientStop { position: 1; color: viewState.gradientBottom }
                }
            }

            Loader {
                id: content
                anchors.fill: parent
                sourceComponent: {
                    switch (viewState.kindName) {
                    case "plain": return plainContent
                    case "rtf":
                    case "rtfd": return richContent
                    case "image": return imageContent
                    case "files": return filesContent
                    }
                    return null
                }
            }

            Rectangle {
                anchors.fill: parent
                radius: 28
                color: "transparent"
                border.width: 2
                border.color: viewState.borderColor
                opacity: viewState.hovering ? 1 : 0
                Behavior on opacity {
                    NumberAnimation {
                        duration: 150
                        easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                    }
                }
            }

            // Clicks copy, presses raise; wheel events pass through to the text below.
            MouseArea {
                objectName: "tilePointer"
                anchors.fill: parent
                visible: !viewState.isEditing
                acceptedButtons: Qt.LeftButton
                onPressed: viewState.pointerPressed()
                onClicked: viewState.pointerClicked()
            }

            HoverHandler {
                onHoveredChanged: viewState.hoverChanged(hovered)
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
            clip: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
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
                    font.pixelSize: 15
                    color: viewState.inkColor
                }
            }
        }
    }

    Component {
        id: richContent
        ScrollView {
            id: richScroller
            clip: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            TextEdit {
                width: richScroller.availableWidth
                readOnly: true
                selectByMouse: false
                textFormat: TextEdit.RichText
                text: viewState.richHtml
                wrapMode: TextEdit.Wrap
                font.pixelSize: 15
                color: viewState.inkColor
                textMargin: 8
            }
        }
    }

    Component {
        id: imageContent
        Item {
            Image {
                anchors.fill: parent
                anchors.margins: 12
                source: viewState.imageSource
                sourceSize: Qt.size(width * Screen.devicePixelRatio, height * Screen.devicePixelRatio)
                fillMode: Image.PreserveAspectFit
                // Decoded on Qt Quick's loader thread: a screenshot never holds up a frame.
                asynchronous: true
                cache: false
                smooth: true
            }
        }
    }

    Component {
        id: filesContent
        Item {
            Column {
                x: 16; y: 16
                width: parent.width - 32
                spacing: 8
                Text {
                    text: TileStyle.glyph("doc")
                    font.family: TileStyle.symbolFamily
                    font.pixelSize: 22
                    font.weight: Font.Medium
                    color: viewState.inkColor
                }
                Text {
                    width: parent.width
                    text: viewState.fileSummary
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    elide: Text.ElideRight
                    color: viewState.inkColor
                }
            }
        }
    }
}
