import QtQuick
import Kivora.MiniGames
import "RainColors.js" as RainColors

// The cover of letter rain: the field with the keys A, S, D and F tumbling across it.
// Hidden from assistive technology.
Item {
    id: root

    readonly property var keys: [{ letter: "A", angle: -8, fx: 0.16, fy: 0.46 },
                                 { letter: "S", angle: 5, fx: 0.39, fy: 0.69 },
                                 { letter: "D", angle: -4, fx: 0.62, fy: 0.28 },
                                 { letter: "F", angle: 8, fx: 0.85, fy: 0.54 }]
    readonly property real keySize: Math.min(0.32 * height, 0.23 * width)

    Accessible.ignored: true

    RainField {
        anchors.fill: parent
    }
    Repeater {
        model: root.keys
        RainKey {
            required property var modelData
            required property int index
            letter: modelData.letter
            color: RainColors.at(index)
            size: root.keySize
            x: modelData.fx * root.width - size / 2
            y: modelData.fy * root.height - size / 2
            rotation: modelData.angle
        }
    }
}
