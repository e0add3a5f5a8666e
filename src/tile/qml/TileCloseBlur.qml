import QtQuick
import Qt5Compat.GraphicalEffects

// The blur of a closing card, as its layer effect: up to radius 32 as the closing progress of the
// blurred item goes from 0 to 1.
FastBlur {
    radius: source && source.sourceItem ? 32 * source.sourceItem.progress : 0
}
