// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls
import Tesserine.Tile

// The row of round buttons above a card: edit or done, make rich, remove formatting, add the
// recognised text, colours, and at the right end pin and close. The tile view makes it while it
// shows or the tile is pinned; in it only opacity and what takes clicks follow whether it is
// shown, and a pinned tile always shows its pin.
Item {
    id: bar
    required property TileViewState viewState
    readonly property bool shown: viewState.barShown
    readonly property bool pinShown: shown || viewState.pinned
    objectName: "tileControlBar"
    implicitHeight: Theme.barButtonSize

    // The bar's hover counts with the card's, over what takes the pointer: all of the bar while
    // it shows, the pin of a pinned tile always.
    readonly property bool pointerOver: barHover.hovered || pinHover.hovered
    onPointerOverChanged: viewState.barHoverChanged(pointerOver)
    HoverHandler {
        id: barHover
        enabled: bar.shown
    }

    component BarButton: Item {
        id: button
        property int action
        property string symbol
        property bool active: false
        property string labelKey
        property string tooltipKey
        implicitWidth: Theme.barButtonSize
        implicitHeight: Theme.barButtonSize
        Accessible.role: Accessible.Button
        Accessible.name: qsTrId(labelKey)
        Accessible.description: qsTrId(tooltipKey)
        Accessible.onPressAction: bar.viewState.pressBarButton(action)
        ToolTip.visible: area.containsMouse
        ToolTip.delay: 700
        ToolTip.text: qsTrId(tooltipKey)
        TileButtonLabel {
            anchors.fill: parent
            symbol: button.symbol
            active: button.active
        }
        MouseArea {
            id: area
            anchors.fill: parent
            // Only a shown bar's buttons follow the pointer: a pinned tile's hidden ones would be
            // visited by every hover Qt Quick re-sends while anything on the board moves.
            hoverEnabled: bar.shown
            onClicked: bar.viewState.pressBarButton(button.action)
        }
    }

    // The empty stretch between the groups takes clicks only while the bar shows.
    MouseArea {
        anchors.fill: parent
        enabled: bar.shown
    }

    Row {
        id: leftGroup
        objectName: "barLeftGroup"
        spacing: Theme.barSpacing
        opacity: bar.shown ? 1 : 0
        enabled: bar.shown

        BarButton {
            objectName: "barDone"
            visible: bar.viewState.canEdit && bar.viewState.isEditing
            action: TileViewState.Done
            symbol: "checkmark"; active: true
            labelKey: "tile.done"; tooltipKey: "tile.help.done"
        }
        BarButton {
            objectName: "barEdit"
            visible: bar.viewState.canEdit && !bar.viewState.isEditing
            action: TileViewState.Edit
            symbol: "pencil.line"
            labelKey: "tile.edit"; tooltipKey: "tile.help.edit"
        }
        BarButton {
            objectName: "barMakeRich"
            visible: bar.viewState.canMakeRich
            action: TileViewState.MakeRich
            symbol: "textformat"
            labelKey: "tile.makeRich"; tooltipKey: "tile.help.makeRich"
        }
        BarButton {
            objectName: "barRemoveFormatting"
            visible: bar.viewState.canRemoveFormatting
            action: TileViewState.RemoveFormatting
            symbol: "washer"
            labelKey: "tile.removeFormatting"; tooltipKey: "tile.help.removeFormatting"
        }
        BarButton {
            objectName: "barRecognizedText"
            visible: bar.viewState.canAddRecognizedText
            action: TileViewState.AddRecognizedText
            symbol: "text.viewfinder"
            labelKey: "tile.ocr"; tooltipKey: "tile.help.ocr"
        }
        BarButton {
            id: colorButton
            objectName: "barColors"
            action: TileViewState.Colors
            symbol: "paintpalette"
            labelKey: "tile.color"; tooltipKey: "tile.help.color"
            // Made when the colours are first asked for, and kept.
            Loader {
                readonly property bool needed: bar.viewState.showsColors
                onNeededChanged: if (needed) active = true
                active: needed
                sourceComponent: TileColorPopover {
                    parent: colorButton
                    viewState: bar.viewState
                }
            }
        }
    }

    Row {
        anchors.right: parent.right
        spacing: Theme.barSpacing
        BarButton {
            objectName: "barPin"
            opacity: bar.pinShown ? 1 : 0
            enabled: bar.pinShown
            action: TileViewState.Pin
            symbol: bar.viewState.pinned ? "pin.fill" : "pin"
            labelKey: bar.viewState.pinned ? "tile.unpin" : "tile.pin"
            tooltipKey: bar.viewState.pinned ? "tile.help.unpin" : "tile.help.pin"
            HoverHandler {
                id: pinHover
                enabled: bar.pinShown
            }
        }
        BarButton {
            objectName: "barClose"
            opacity: bar.shown ? 1 : 0
            enabled: bar.shown
            action: TileViewState.Close
            symbol: "xmark"
            labelKey: "tile.close"; tooltipKey: "tile.help.close"
        }
    }
}
