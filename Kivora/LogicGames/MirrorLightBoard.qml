import QtQuick
import QtQuick.Templates as T
import Kivora.DesignSystem
import Kivora.LogicGames

// The mirror-light board: a square terrace with the grid of the level's tiles, the gold
// grid lines and, while the light is on, the beam. A click on a turnable mirror is a
// `rotate` move handed to `play`; other cells take no clicks.
Item {
    id: root

    // The round of a mirror level: its level and play state.
    property logicRound round
    property var play: function (move) {}

    readonly property alias board: board
    readonly property color gold: Qt.rgba(1.0, 0.78, 0.32, 1)

    implicitWidth: 420
    implicitHeight: width

    MirrorLightBoardModel {
        id: board
        round: root.round
        onMove: move => root.play(move)
    }

    Item {
        id: square
        objectName: "mirrorBoard"
        width: Math.min(root.width, root.height > 0 ? root.height : root.width)
        height: width
        anchors.horizontalCenter: parent.horizontalCenter
        clip: true

        Image {
            anchors.fill: parent
            source: "images/MirrorTerrace.svg"
            sourceSize: Qt.size(width, height)
            Accessible.ignored: true
        }

        Item {
            id: grid
            objectName: "mirrorGrid"
            readonly property real cell: board.size > 0 ? width / board.size : 0
            width: 0.81 * square.width
            height: width
            x: (square.width - width) / 2
            y: (square.height - height) / 2 + 0.064 * square.width

            Image {
                anchors.fill: parent
                source: "images/MirrorSlate.svg"
                sourceSize: Qt.size(width, height)
                Accessible.ignored: true
            }

            MirrorBeamPainter {
                objectName: "mirrorBeam"
                anchors.fill: parent
                board: board
                Accessible.ignored: true
            }

            Repeater {
                model: board.cells

                T.AbstractButton {
                    id: cell
                    required property int index
                    required property var modelData

                    objectName: "mirrorCell" + index
                    x: (index % board.size) * grid.cell
                    y: Math.floor(index / board.size) * grid.cell
                    width: grid.cell
                    height: grid.cell
                    enabled: modelData.turnable && root.enabled
                    hoverEnabled: false
                    Accessible.role: modelData.turnable ? Accessible.Button : Accessible.Graphic
                    Accessible.name: modelData.accessibleName
                    Accessible.description: modelData.turnable ? "旋转镜子" : ""
                    Accessible.ignored: modelData.hidden
                    onClicked: board.click(index)

                    Image {
                        visible: cell.modelData.picture !== ""
                        anchors.centerIn: parent
                        width: cell.modelData.side * cell.width
                        height: width
                        source: cell.modelData.picture !== "" ? "images/" + cell.modelData.picture + ".svg" : ""
                        sourceSize: Qt.size(width * 2, height * 2)
                        fillMode: Image.PreserveAspectFit
                        mirror: cell.modelData.mirrored
                        // The lantern is paler while the light is off.
                        opacity: cell.modelData.lampDirection >= 0 && !board.lightOn ? 0.68 : 1
                        Accessible.ignored: true
                    }

                    // The lamp's direction badge, moved towards where it shines.
                    Rectangle {
                        readonly property int direction: cell.modelData.lampDirection
                        visible: direction >= 0
                        width: 0.29 * cell.width
                        height: width
                        radius: width / 2
                        color: Qt.rgba(0.1, 0.16, 0.23, 1)
                        border.color: root.gold
                        border.width: 1
                        x: (cell.width - width) / 2 + (direction === 1 ? 1 : direction === 3 ? -1 : 0) * 0.33 * cell.width
                        y: (cell.height - height) / 2 + (direction === 2 ? 1 : direction === 0 ? -1 : 0) * 0.33 * cell.width
                        Accessible.ignored: true

                        SymbolIcon {
                            anchors.centerIn: parent
                            name: ["arrow.up", "arrow.right", "arrow.down", "arrow.left"][Math.max(0, parent.direction)]
                            size: 0.17 * cell.width
                            color: root.gold
                        }
                    }
                }
            }
        }
    }
}
