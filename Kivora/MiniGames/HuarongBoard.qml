import QtQuick
import Kivora.DesignSystem
import Kivora.MiniGames

// The Huarong tray: a wooden frame around the 4 × 5 grid with its inner lines, the ten
// pieces where the game puts them, and the exit marker under the middle of the bottom
// edge. The tray keeps the proportions 4.56 : 5.56 inside the space it is given.
Item {
    id: root

    required property HuarongPageModel model
    property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property real frameInset: 0.28
    readonly property color darkWood: Qt.rgba(0.19, 0.10, 0.055, 1)
    readonly property real trayWidth: width
    readonly property real cell: trayWidth / (4 + 2 * frameInset)

    implicitHeight: trayWidth * 5.56 / 4.56 + 2 + exitLabel.implicitHeight
    Accessible.role: Accessible.Grouping
    Accessible.name: "华容道棋盘，出口在底部中央"

    Item {
        id: tray
        objectName: "huarongTray"
        width: root.trayWidth
        height: root.trayWidth * 5.56 / 4.56
        anchors.horizontalCenter: parent.horizontalCenter

        Image {
            anchors.fill: parent
            source: "qrc:/qt/qml/Kivora/MiniGames/images/HuarongTray.svg"
            sourceSize: Qt.size(width, height)
            fillMode: Image.Stretch
            Accessible.ignored: true
        }
        Item {
            id: gridLayer
            objectName: "huarongGrid"
            x: root.frameInset * root.cell
            y: root.frameInset * root.cell
            width: 4 * root.cell
            height: 5 * root.cell

            Repeater {
                model: 3
                Rectangle {
                    required property int index
                    x: (index + 1) * root.cell - 0.3
                    width: 0.6
                    height: gridLayer.height
                    color: Qt.rgba(root.darkWood.r, root.darkWood.g, root.darkWood.b, 0.35)
                }
            }
            Repeater {
                model: 4
                Rectangle {
                    required property int index
                    y: (index + 1) * root.cell - 0.3
                    width: gridLayer.width
                    height: 0.6
                    color: Qt.rgba(root.darkWood.r, root.darkWood.g, root.darkWood.b, 0.35)
                }
            }
            Repeater {
                model: root.model.pieces
                HuarongPieceView {
                    required property var modelData
                    model: root.model
                    piece: modelData
                    cell: root.cell
                    solved: root.model.solved
                    highlighted: modelData.piece === root.model.selected && !root.model.solved
                }
            }
        }
    }
    Row {
        id: exitLabel
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: tray.bottom
        anchors.topMargin: 2
        spacing: 3
        Accessible.role: Accessible.StaticText
        Accessible.name: "出口"
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow.down"
            size: 13
            color: root.kivoraPalette.inkSecondary
        }
        StorybookText {
            text: "出口"
            color: root.kivoraPalette.inkSecondary
            font.pixelSize: StorybookStyle.subheadlineSize
            font.bold: true
            Accessible.ignored: true
        }
    }
}
