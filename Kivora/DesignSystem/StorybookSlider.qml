import QtQuick
import QtQuick.Controls

// A slider whose range a screen reader hears, and which takes the keys a desktop slider
// takes: the arrows move it by `keyStep`, Page Up and Page Down by `pageStep`, Home and End to
// its ends; each key that changes the value is told by `moved`, as a drag is. The value's
// binding stays: a player's position goes on following the movie after a key.
// Qt Quick's accessible value interface reads the range from `minimumValue` and
// `maximumValue`, which the Controls slider does not have: the reader would hear 0 as the
// largest value.
Slider {
    id: control

    readonly property real minimumValue: from
    readonly property real maximumValue: to
    // How far an arrow key moves the value: a twentieth of the range unless set.
    property real keyStep: Math.abs(to - from) / 20
    // How far Page Up and Page Down move it: a fifth of the range unless set.
    property real pageStep: Math.abs(to - from) / 5

    // Moves the value by `distance` (towards `to` when positive) through the slider's own
    // step, which leaves the value's binding in place; the step goes back to none after.
    function moveBy(distance) {
        if (distance === 0)
            return
        const before = value
        stepSize = Math.abs(distance)
        if ((distance > 0) === (to >= from))
            increase()
        else
            decrease()
        stepSize = 0
        if (value !== before)
            moved()
    }

    Keys.onPressed: event => {
        const forward = orientation === Qt.Horizontal ? (mirrored ? Qt.Key_Left : Qt.Key_Right) : Qt.Key_Up
        const backward = orientation === Qt.Horizontal ? (mirrored ? Qt.Key_Right : Qt.Key_Left) : Qt.Key_Down
        switch (event.key) {
        case forward:
            moveBy(keyStep)
            break
        case backward:
            moveBy(-keyStep)
            break
        case Qt.Key_PageUp:
            moveBy(pageStep)
            break
        case Qt.Key_PageDown:
            moveBy(-pageStep)
            break
        case Qt.Key_Home:
            moveBy(from - value)
            break
        case Qt.Key_End:
            moveBy(to - value)
            break
        default:
            return
        }
        event.accepted = true
    }
}
