// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls
import Tesserine.Tile

// Bold, italic, underline and strikethrough above the text of a rich tile being edited. The
// buttons take no focus, so the text keeps its selection.
Row {
    id: formatBar
    required property RichTextController controller
    required property color ink
    objectName: "formatBar"
    spacing: 2
    leftPadding: 8
    rightPadding: 8
    topPadding: 8

    component FormatButton: Item {
        id: button
        property string symbol
        property string labelKey
        property string tooltipKey
        signal activated()
        width: Theme.formatButtonSize
        height: Theme.formatButtonSize
        Accessible.role: Accessible.Button
        Accessible.name: qsTrId(labelKey)
        Accessible.description: qsTrId(tooltipKey)
        Accessible.onPressAction: activated()
        ToolTip.visible: area.containsMouse
        ToolTip.delay: 700
        ToolTip.text: qsTrId(tooltipKey)
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Qt.alpha(formatBar.ink, Theme.formatButtonFill)
        }
        Text {
            anchors.centerIn: parent
            text: TileStyle.glyph(button.symbol)
            font.family: TileStyle.symbolFamily
            font.pixelSize: Theme.labelFontSize
            font.weight: Font.DemiBold
            color: formatBar.ink
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.activated()
        }
    }

    FormatButton {
        objectName: "formatBold"
        symbol: "bold"; labelKey: "format.bold"; tooltipKey: "format.help.bold"
        onActivated: formatBar.controller.toggleFontTrait(RichTextController.Bold)
    }
    FormatButton {
        objectName: "formatItalic"
        symbol: "italic"; labelKey: "format.italic"; tooltipKey: "format.help.italic"
        onActivated: formatBar.controller.toggleFontTrait(RichTextController.Italic)
    }
    FormatButton {
        objectName: "formatUnderline"
        symbol: "underline"; labelKey: "format.underline"; tooltipKey: "format.help.underline"
        onActivated: formatBar.controller.toggleLineAttribute(RichTextController.Underline)
    }
    FormatButton {
        objectName: "formatStrikethrough"
        symbol: "strikethrough"; labelKey: "format.strikethrough"; tooltipKey: "format.help.strikethrough"
        onActivated: formatBar.controller.toggleLineAttribute(RichTextController.Strikethrough)
    }
}
