import QtQuick
import QtQuick.Controls

// A slider whose range a screen reader hears. Qt Quick's accessible value interface reads the
// range from `minimumValue` and `maximumValue`, which the Controls slider does not have: the
// reader would hear 0 as the largest value.
Slider {
    readonly property real minimumValue: from
    readonly property real maximumValue: to
}
