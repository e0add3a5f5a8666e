// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import Tesserine.Tile

// The colour popover's content: a circle per palette colour, in slot order, then the rainbow
// circle that opens the colour dialog, three to a row. The tile's colour has the heavy outline.
Grid {
    id: picker
    objectName: "colorSwatchPicker"
    // Palette index marked as the tile's colour; -1 for none.
    property int selected: -1
    // The tile has a custom colour: the rainbow swatch is marked.
    property bool customSelected: false
    signal choose(int index)
    signal systemColors()

    readonly property real heavyLine: 2.5
    readonly property real lightLine: 1

    columns: Theme.swatchColumns
    columnSpacing: Theme.swatchSpacing
    rowSpacing: Theme.swatchSpacing
    padding: Theme.swatchPadding
    horizontalItemAlignment: Grid.AlignHCenter
    verticalItemAlignment: Grid.AlignVCenter

    SystemPalette { id: system; colorGroup: SystemPalette.Active }

    Repeater {
        model: ColorSwatchPalette.swatches
        delegate: Item {
            id: swatch
            required property var modelData
            required property int index
            readonly property real lineWidth: index === picker.selected ? picker.heavyLine : picker.lightLine
            objectName: "swatch" + index
            width: Theme.swatchSize
            height: Theme.swatchSize
            opacity: swatchTap.pressed ? 0.7 : 1

            // A Rectangle's border lies inside it: grown by the line width, the stroke straddles
            // the circle's edge.
            Rectangle {
                objectName: "swatchFace"
                x: -swatch.lineWidth / 2
                y: -swatch.lineWidth / 2
                width: swatch.width + swatch.lineWidth
                height: width
                radius: width / 2
                antialiasing: true
                color: swatch.modelData.fill
                border.color: swatch.modelData.border
                border.width: swatch.lineWidth
            }
            MouseArea {
                id: swatchTap
                anchors.fill: parent
                onClicked: picker.choose(swatch.index)
            }
            Accessible.role: Accessible.Button
            Accessible.name: modelData.name
            Accessible.onPressAction: picker.choose(index)
        }
    }

    Item {
        id: rainbow
        objectName: "systemColorsSwatch"
        readonly property real lineWidth: picker.customSelected ? picker.heavyLine : picker.lightLine
        readonly property color stroke: Qt.alpha(system.windowText, picker.customSelected ? 0.9 : 0.45)
        width: Theme.swatchSize
        height: Theme.swatchSize
        opacity: rainbowTap.pressed ? 0.7 : 1

        Canvas {
            id: rainbowFace
            readonly property real margin: Math.ceil(picker.heavyLine)
            x: -margin
            y: -margin
            width: rainbow.width + 2 * margin
            height: width
            antialiasing: true
            onPaint: {
                const context = getContext("2d")
                context.reset()
                const centre = width / 2
                // Qt's conical gradient runs counter-clockwise on screen; the wheel runs
                // clockwise from three o'clock, so its stops are laid out mirrored.
                const gradient = context.createConicalGradient(centre, centre, 0)
                const wheel = ["#ff3b30", "#ffcc00", "#34c759", "#32ade6", "#007aff", "#af52de", "#ff3b30"]
                for (let i = 0; i < wheel.length; ++i)
                    gradient.addColorStop(1 - i / (wheel.length - 1), wheel[i])
                context.beginPath()
                context.arc(centre, centre, rainbow.width / 2, 0, 2 * Math.PI)
                context.fillStyle = gradient
                context.fill()
                context.lineWidth = rainbow.lineWidth
                context.strokeStyle = rainbow.stroke
                context.stroke()
            }
        }
        onLineWidthChanged: rainbowFace.requestPaint()
        onStrokeChanged: rainbowFace.requestPaint()

        MouseArea {
            id: rainbowTap
            anchors.fill: parent
            onClicked: picker.systemColors()
        }
        Accessible.role: Accessible.Button
        Accessible.name: ColorSwatchPalette.systemColorsName
        Accessible.onPressAction: picker.systemColors()
    }
}
