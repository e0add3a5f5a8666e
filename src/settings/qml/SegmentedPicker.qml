// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

import QtQuick
import QtQuick.Controls

// A choice among a few values that looks like one control: a button group of segments in one
// rounded frame, the chosen one filled. It is one stop of the keyboard's tab chain, where the arrow
// keys, Home and End choose.
FocusScope {
    id: picker
    // Each {value, label, isDefault}.
    property var choices: []
    property var currentValue
    readonly property int currentIndex: indexOf(currentValue)
    signal picked(var value)

    activeFocusOnTab: true
    implicitWidth: segments.count * widest + 2
    implicitHeight: 26
    property real widest: 0

    Accessible.role: Accessible.Grouping

    SystemPalette { id: palette; colorGroup: picker.enabled ? SystemPalette.Active : SystemPalette.Disabled }

    function indexOf(value) {
        for (let i = 0; i < choices.length; ++i) {
            if (choices[i].value === value)
                return i
        }
        return -1
    }
    function choose(index) {
        if (index >= 0 && index < choices.length && index !== currentIndex)
            picked(choices[index].value)
    }

    Keys.onLeftPressed: choose(Math.max(0, currentIndex - 1))
    Keys.onRightPressed: choose(Math.min(choices.length - 1, currentIndex + 1))
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Home) {
            choose(0)
            event.accepted = true
        } else if (event.key === Qt.Key_End) {
            choose(choices.length - 1)
            event.accepted = true
        }
    }

    ButtonGroup { id: group }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: palette.button
        border.width: 1
        border.color: picker.activeFocus ? palette.highlight : Qt.alpha(palette.windowText, 0.28)
    }

    Row {
        x: 1
        y: 1
        Repeater {
            id: segments
            model: picker.choices
            Button {
                id: segment
                required property var modelData
                required property int index
                objectName: "segment" + index
                width: (picker.width - 2) / segments.count
                height: picker.height - 2
                text: modelData.label
                checkable: true
                checked: index === picker.currentIndex
                ButtonGroup.group: group
                focusPolicy: Qt.NoFocus
                Accessible.role: Accessible.RadioButton
                Accessible.name: text
                onClicked: {
                    picker.choose(index)
                    checked = Qt.binding(() => index === picker.currentIndex)
                }
                Component.onCompleted: picker.widest = Math.max(picker.widest, label.implicitWidth + 20)

                background: Item {
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 2
                        radius: 4
                        color: segment.checked ? palette.highlight
                                               : segment.down ? Qt.alpha(palette.windowText, 0.12) : "transparent"
                    }
                    // The line between two segments, left out beside the chosen one.
                    Rectangle {
                        visible: segment.index > 0 && !segment.checked && segment.index !== picker.currentIndex + 1
                        x: 0
                        anchors.verticalCenter: parent.verticalCenter
                        width: 1
                        height: parent.height - 10
                        color: Qt.alpha(palette.windowText, 0.2)
                    }
                }
                contentItem: Label {
                    id: label
                    text: segment.text
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: segment.checked ? palette.highlightedText : palette.buttonText
                }
            }
        }
    }
}
