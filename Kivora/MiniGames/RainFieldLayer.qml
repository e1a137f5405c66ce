import QtQuick
import Kivora.MiniGames
import "RainColors.js" as RainColors

// The falling letters of a round and the bursts of the letters just hit, laid over the
// field. Keys are at most 54 points, 0.16 of the height and 0.75 of a lane's width; a
// letter's height follows how far it has fallen in its difficulty's fall time.
Item {
    id: root

    property var drops: []
    property real gameTime: 0
    property int difficulty: Difficulty.Low
    property var bursts: []
    property real uptime: 0

    readonly property real keySize: Math.min(0.16 * height, 0.75 * width / 8, 54)
    readonly property real fallTime: [6, 5, 4][difficulty]

    function laneCentre(lane) {
        return width * (lane + 0.5) / 8
    }
    function heightAt(progress) {
        return Math.max(height - keySize - 20, 0) * progress + keySize / 2 + 4
    }

    // No two falling letters share a lane, so one lasting tile per lane shows them all:
    // a clock step moves tiles instead of making new ones.
    readonly property var dropOfLane: {
        const lanes = [null, null, null, null, null, null, null, null]
        for (const drop of drops)
            lanes[drop.lane] = drop
        return lanes
    }

    Repeater {
        model: 8
        RainKey {
            required property int index
            readonly property var drop: root.dropOfLane[index]
            visible: drop !== null
            objectName: drop ? "rainDrop_" + drop.letter : ""
            letter: drop ? drop.letter : ""
            color: RainColors.at(drop ? drop.id : 0)
            size: root.keySize
            x: root.laneCentre(index) - size / 2
            y: drop ? root.heightAt((root.gameTime - drop.birth) / root.fallTime) - size / 2 : 0
            Accessible.role: Accessible.StaticText
            Accessible.name: letter
            Accessible.ignored: !visible
        }
    }
    Repeater {
        model: root.bursts
        Item {
            id: burst
            required property var modelData
            readonly property real t: Math.min(1, Math.max(0, (root.uptime - modelData.start) / 0.27))
            readonly property real cx: root.laneCentre(modelData.lane)
            readonly property real cy: root.heightAt(modelData.progress)
            readonly property real r: root.keySize * (0.24 + 0.55 * t)
            readonly property real s: root.keySize * (0.15 - 0.08 * t)
            anchors.fill: parent
            opacity: 1 - t
            Accessible.ignored: true
            Repeater {
                model: 8
                Rectangle {
                    required property int index
                    readonly property real angle: index * Math.PI / 4
                    width: burst.s
                    height: burst.s
                    radius: 1.5
                    x: burst.cx + burst.r * Math.cos(angle) - burst.s / 2
                    y: burst.cy + burst.r * Math.sin(angle) - burst.s / 2
                    color: RainColors.at(burst.modelData.colorIndex)
                }
            }
        }
    }
}
