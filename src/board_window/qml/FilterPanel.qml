// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import Tesserine.BoardWindow
import Tesserine.Tile

// Under the toolbar while the applications box is open or a filter is active: the box, and the
// show-all button that clears the filter.
Column {
    id: filterPanel
    required property BoardViewController controller
    objectName: "filterPanel"
    spacing: 8

    SystemPalette { id: palette; colorGroup: SystemPalette.Active }

    // The box exists only while it is open: each opening starts from the model as it is.
    Loader {
        objectName: "boardAppsBoxLoader"
        anchors.horizontalCenter: parent.horizontalCenter
        active: filterPanel.controller.showsApps
        visible: active
        sourceComponent: BoardAppsBox { controller: filterPanel.controller }
    }

    Item {
        objectName: "showAllButton"
        visible: filterPanel.controller.filterActive
        anchors.horizontalCenter: parent.horizontalCenter
        width: showAllText.implicitWidth + 32
        height: showAllText.implicitHeight + 16
        Rectangle { anchors.fill: parent; radius: height / 2; color: Qt.alpha(palette.window, Theme.thinMaterial) }
        Text {
            id: showAllText
            anchors.centerIn: parent
            text: qsTrId("filter.showAll")
            font.pixelSize: Theme.labelFontSize
            font.weight: Font.DemiBold
            color: palette.windowText
        }
        Accessible.role: Accessible.Button
        Accessible.name: showAllText.text
        MouseArea { anchors.fill: parent; onClicked: filterPanel.controller.showAll() }
    }
}
