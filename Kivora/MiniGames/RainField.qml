import QtQuick
import Kivora.DesignSystem

// The letter-rain field: a deep blue diagonal gradient, seven faint lane lines and the
// mint ground line 16 points above the bottom. Hidden from assistive technology.
Item {
    id: root

    readonly property real ground: height - 16

    Accessible.ignored: true

    DiagonalGradientFill {
        anchors.fill: parent
        colors: [Qt.rgba(0.08, 0.13, 0.26, 1), Qt.rgba(0.13, 0.25, 0.39, 1)]
    }
    Repeater {
        model: 7
        Rectangle {
            required property int index
            x: root.width * (index + 1) / 8 - 0.5
            y: 0
            width: 1
            height: Math.max(0, root.ground)
            color: Qt.rgba(1, 1, 1, 0.13)
        }
    }
    Rectangle {
        x: 0
        y: root.ground
        width: root.width
        height: 2
        color: Qt.rgba(0.47, 0.93, 0.82, 0.8)
    }
}
