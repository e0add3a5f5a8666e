import QtQuick
import Qt5Compat.GraphicalEffects

// The copy mark's shadow, as its layer effect: radius 3, one point down, in the mark's
// shadowColor.
DropShadow {
    horizontalOffset: 0
    verticalOffset: 1
    radius: 3
    samples: 7
    color: source && source.sourceItem ? source.sourceItem.shadowColor : "transparent"
}
