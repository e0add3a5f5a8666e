// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls
import Tesserine.BoardWindow
import Tesserine.Tile

// The archive stack: a header to drag it by, and under it the list of archived tiles, one row
// each. It takes every click on it, so none counts as a click on the empty board. It follows the
// pointer without animation; hovering and dragging are ArchiveTileViewState's.
Item {
    id: archiveStack
    required property BoardViewController controller
    readonly property alias viewState: viewState
    objectName: "archiveStack"
    width: controller.archiveWidth
    height: controller.archiveHeight

    SystemPalette { id: palette; colorGroup: SystemPalette.Active }
    readonly property color separator: Qt.alpha(palette.windowText, Theme.separatorOpacity)
    readonly property color material: Qt.alpha(palette.window, Theme.regularMaterial)
    // Previews start decoding once the board is on screen: its first frame neither waits for
    // nor shares the processor with a screenshot's decoding.
    property bool previewsEnabled: false
    Connections {
        target: archiveStack.Window.window
        enabled: !archiveStack.previewsEnabled
        function onFrameSwapped() { archiveStack.previewsEnabled = true }
    }

    ArchiveTileViewState {
        id: viewState
        model: archiveStack.controller.model
        preference: archiveStack.controller.archiveRaisedPreference
    }
    HoverHandler {
        onHoveredChanged: viewState.hoverChanged(hovered)
    }

    // The shadow and the material, drawn once into one picture (the same pixels): every frame of
    // a row's slide repaints what lies under the list, and drawn in place that is a stretched
    // shadow piece and a translucent fill each as tall as the list, which Qt's raster engine
    // splits across its drawing threads each time; one picture is a single copy.
    Item {
        x: -Theme.cardShadowPadding
        y: -Theme.cardShadowPadding
        width: parent.width + 2 * Theme.cardShadowPadding
        height: parent.height + 2 * Theme.cardShadowPadding + Theme.cardShadowOffset
        layer.enabled: true
        Item {
            x: Theme.cardShadowPadding
            y: Theme.cardShadowPadding
            width: archiveStack.width
            height: archiveStack.height
            CardShadow {}
            Rectangle {
                anchors.fill: parent
                radius: Theme.cornerRadius
                color: archiveStack.material
            }
        }
    }
    // Clicks between the rows do nothing, and go no further.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    Item {
        id: header
        objectName: "archiveHeader"
        width: parent.width
        height: title.implicitHeight + 18

        // The header's own material, its top corners those of the stack.
        Item {
            anchors.fill: parent
            clip: true
            Rectangle {
                width: parent.width
                height: parent.height + Theme.cornerRadius
                radius: Theme.cornerRadius
                color: archiveStack.material
            }
        }
        Text {
            id: title
            anchors.centerIn: parent
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: qsTrId("archive.title")
            font.pixelSize: Theme.labelFontSize
            font.weight: Font.DemiBold
            color: palette.windowText
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: archiveStack.separator
        }
        // The drag handle. Translations are taken on the screen: the stack moves under the
        // pointer while it is dragged.
        MouseArea {
            objectName: "archiveDragHandle"
            anchors.fill: parent
            preventStealing: true
            property point pressedAt
            onPressed: (mouse) => {
                pressedAt = mapToGlobal(mouse.x, mouse.y)
                viewState.dragChanged(0, 0)
            }
            onPositionChanged: (mouse) => {
                const at = mapToGlobal(mouse.x, mouse.y)
                viewState.dragChanged(at.x - pressedAt.x, at.y - pressedAt.y)
            }
            onReleased: viewState.dragEnded()
            onCanceled: viewState.dragEnded()
        }
    }

    ListView {
        id: list
        objectName: "archiveList"
        readonly property int transitionMs: archiveStack.controller.archiveList.rowTransitionSeconds * 1000
        readonly property real startScale: archiveStack.controller.archiveList.rowStartScale
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // Rows stop 10 above the bottom edge, inside the stack's rounded corners.
        anchors.bottomMargin: 10
        topMargin: 10
        leftMargin: 10
        rightMargin: 10
        spacing: 6
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: archiveStack.controller.archiveList
        ScrollBar.vertical: ScrollBar {
            objectName: "archiveScrollBar"
            rightPadding: 3
        }

        delegate: ArchiveCopyRow {
            archive: archiveStack.controller.archiveList
            previewsEnabled: archiveStack.previewsEnabled
            width: list.width - list.leftMargin - list.rightMargin
        }

        add: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: list.transitionMs; easing: Theme.easeOut }
            NumberAnimation { property: "scale"; from: list.startScale; to: 1; duration: list.transitionMs; easing: Theme.easeOut }
        }
        remove: Transition {
            NumberAnimation { property: "opacity"; to: 0; duration: list.transitionMs; easing: Theme.easeOut }
            NumberAnimation { property: "scale"; to: list.startScale; duration: list.transitionMs; easing: Theme.easeOut }
        }
        move: Transition {
            NumberAnimation { property: "y"; duration: list.transitionMs; easing: Theme.easeOut }
        }
        // Rows pushed aside by an arrival or an exit slide; one caught in its own arrival ends it.
        displaced: Transition {
            NumberAnimation { property: "y"; duration: list.transitionMs; easing: Theme.easeOut }
            NumberAnimation { properties: "opacity,scale"; to: 1; duration: list.transitionMs; easing: Theme.easeOut }
        }
    }

    // The outline over the list, also one picture: its sides are translucent strips as tall as
    // the list.
    Item {
        anchors.fill: parent
        layer.enabled: true
        Rectangle {
            anchors.fill: parent
            radius: Theme.cornerRadius
            color: "transparent"
            border.width: 1
            border.color: archiveStack.separator
        }
    }
}
