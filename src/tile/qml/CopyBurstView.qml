import QtQuick
import Tesserine.Tile

// The check mark and "copied" that spring up over a card after a copy. A new burst id makes a
// new view, so the pop starts again from the beginning.
Item {
    id: burstView
    property string burstId
    property color ink: "black"
    property real markScale: 0.2
    property real markOpacity: 1.0

    enabled: false

    // The mark and its shadow scale and fade together around the card's centre.
    Item {
        id: mark
        anchors.centerIn: parent
        width: lines.width
        height: lines.height
        scale: burstView.markScale
        opacity: burstView.markOpacity

        // Radius 3, one point down: the lines in the shadow colour, drawn into a texture at a
        // third of their size and stretched back with smoothing, which blurs them. A plain layer
        // works with every scene graph backend and needs no effect loaded or compiled on the
        // first copy.
        Item {
            id: shadow
            readonly property int spread: 6
            x: -spread
            y: -spread + 1
            width: lines.width + 2 * spread
            height: lines.height + 2 * spread
            layer.enabled: true
            layer.smooth: true
            layer.textureSize: Qt.size(Math.ceil(width / 3), Math.ceil(height / 3))
            MarkLines {
                x: shadow.spread
                y: shadow.spread
                color: TileStyle.burstShadowColor(burstView.ink)
            }
        }
        MarkLines {
            id: lines
            color: burstView.ink
        }
    }

    component MarkLines: Column {
        id: markLines
        property color color
        spacing: 2
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: TileStyle.glyph("checkmark.fill")
            font.family: TileStyle.symbolFamily
            font.pixelSize: 40
            font.bold: true
            color: markLines.color
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("tile.copied")
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: markLines.color
        }
    }

    // Response r 0.32, damping fraction z 0.58, a quick overshooting pop: stiffness
    // k = (2*pi/r)^2 = 385.5 and damping c = 2*z*sqrt(k) = 22.78 for unit mass. Qt integrates
    // its spring in 16 ms steps and takes both per step: k * 0.016 and c * 0.016.
    SpringAnimation {
        id: pop
        target: burstView
        property: "markScale"
        to: 1.35
        spring: 6.168
        damping: 0.3645
        mass: 1
        epsilon: 0.001
    }

    SequentialAnimation {
        id: fade
        PauseAnimation { duration: 1050 }
        ScriptAction { script: pop.stop() }
        ParallelAnimation {
            NumberAnimation {
                target: burstView; property: "markScale"; to: 1.7; duration: 400
                easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
            }
            NumberAnimation {
                target: burstView; property: "markOpacity"; to: 0; duration: 400
                easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
            }
        }
    }

    Component.onCompleted: {
        pop.start()
        fade.start()
    }
}
