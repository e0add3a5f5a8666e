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

    Column {
        id: mark
        anchors.centerIn: parent
        spacing: 2
        scale: burstView.markScale
        opacity: burstView.markOpacity
        readonly property color shadowColor: TileStyle.burstShadowColor(burstView.ink)

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: TileStyle.glyph("checkmark.fill")
            font.family: TileStyle.symbolFamily
            font.pixelSize: 40
            font.bold: true
            color: burstView.ink
            style: mark.layer.enabled ? Text.Normal : Text.Raised
            styleColor: mark.shadowColor
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("tile.copied")
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: burstView.ink
            style: mark.layer.enabled ? Text.Normal : Text.Raised
            styleColor: mark.shadowColor
        }

        // The software renderer has no shaders: there the text draws its own one-pixel shadow.
        // The blurred shadow comes by URL, so its effects module loads at the first copy.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: layer.enabled ? Qt.createComponent("CopyMarkShadow.qml") : null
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
