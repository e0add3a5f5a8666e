// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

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
    // The check mark's own bounce, on top of the pop and the fade of the whole mark.
    property real symbolScale: 1.0

    enabled: false

    // The mark and its shadow scale and fade together around the card's centre.
    Item {
        id: mark
        anchors.centerIn: parent
        width: lines.width
        height: lines.height
        scale: burstView.markScale
        opacity: burstView.markOpacity

        // Radius 3, one point down: faint copies of the lines in the shadow colour, one in the
        // middle and rings at 1.5 and 3 points, add up to a soft round halo that is strongest
        // under the lines. Plain items: the same with every scene graph backend, and nothing to
        // load or compile on the first copy.
        Item {
            id: shadow
            y: 1
            readonly property color color: TileStyle.burstShadowColor(burstView.ink)
            readonly property var offsets: {
                const points = [Qt.point(0, 0)]
                for (let i = 0; i < 6; ++i)
                    points.push(Qt.point(1.5 * Math.cos(i * Math.PI / 3), 1.5 * Math.sin(i * Math.PI / 3)))
                for (let j = 0; j < 8; ++j)
                    points.push(Qt.point(3 * Math.cos((j + 0.5) * Math.PI / 4), 3 * Math.sin((j + 0.5) * Math.PI / 4)))
                return points
            }
            // Where every copy overlaps, the copies together reach the shadow colour's alpha.
            readonly property real copyOpacity: color.a > 0 ? (1 - Math.pow(1 - color.a, 1 / offsets.length)) / color.a : 0
            Repeater {
                model: shadow.offsets
                MarkLines {
                    required property point modelData
                    x: modelData.x
                    y: modelData.y
                    opacity: shadow.copyOpacity
                    color: shadow.color
                }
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
            scale: burstView.symbolScale
            text: TileStyle.glyph("checkmark.fill")
            font.family: TileStyle.symbolFamily
            font.pixelSize: Theme.checkMarkSize
            font.bold: true
            color: markLines.color
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("tile.copied")
            font.pixelSize: Theme.labelFontSize
            font.weight: Font.DemiBold
            color: markLines.color
        }
    }

    // A quick overshooting pop.
    SpringAnimation {
        id: pop
        target: burstView
        property: "markScale"
        to: 1.35
        spring: Theme.burstSpring
        damping: Theme.burstDamping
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
                easing: Theme.easeOut
            }
            NumberAnimation {
                target: burstView; property: "markOpacity"; to: 0; duration: 400
                easing: Theme.easeOut
            }
        }
    }

    // Bounces on and on while the mark shows: a quick dip, a springy return with a little
    // overshoot, a rest. Plain scaling: the same with every scene graph backend.
    SequentialAnimation {
        id: bounce
        loops: Animation.Infinite
        readonly property real pace: 1000 / Theme.checkMarkBounceSpeed
        NumberAnimation {
            target: burstView; property: "symbolScale"; to: 0.82
            duration: 0.12 * bounce.pace; easing.type: Easing.OutQuad
        }
        NumberAnimation {
            target: burstView; property: "symbolScale"; to: 1.0
            duration: 0.36 * bounce.pace; easing.type: Easing.OutBack; easing.overshoot: 2.2
        }
        PauseAnimation { duration: 0.32 * bounce.pace }
    }

    Component.onCompleted: {
        pop.start()
        fade.start()
        bounce.start()
    }
}
