import QtQuick
import Kivora.DesignSystem
import Kivora.MiniGames

// One Huarong piece: its picture with a brass frame ring, its name tag in the lower left
// corner, and, while it is the selected piece, a double ring and an arrow toward every side
// it can slide to. Dragging it slides it along one axis as far as the engine allows; on
// release it moves the nearest whole number of cells; a click only selects it.
Item {
    id: root

    required property HuarongPageModel model
    required property var piece
    property real cell: 50
    property bool highlighted: false
    property bool solved: false
    property color brass: Qt.rgba(1.0, 0.86, 0.5, 1)
    property color darkWood: Qt.rgba(0.19, 0.10, 0.055, 1)
    // The drag in progress: its direction (0 up, 1 down, 2 left, 3 right) and distance.
    property var drag: null

    readonly property int pieceIndex: piece.piece
    readonly property real dragX: drag ? (drag.direction === 2 ? -drag.distance : drag.direction === 3 ? drag.distance : 0) : 0
    readonly property real dragY: drag ? (drag.direction === 0 ? -drag.distance : drag.direction === 1 ? drag.distance : 0) : 0

    objectName: "huarongPiece_" + pieceIndex
    x: piece.column * cell + dragX
    y: piece.row * cell + dragY
    width: piece.width * cell
    height: piece.height * cell
    z: dragArea.pressed ? 1 : 0
    Accessible.role: Accessible.Button
    Accessible.name: piece.name + "，第 " + (piece.row + 1) + " 行，第 " + (piece.column + 1) + " 列"
    Accessible.selectable: true
    Accessible.selected: highlighted
    Accessible.onPressAction: root.model.select(root.pieceIndex)

    Item {
        id: body
        anchors.fill: parent
        anchors.margins: 0.017 * root.cell

        Rectangle {
            // The shadow under the piece.
            anchors.fill: parent
            anchors.leftMargin: 0.5
            anchors.topMargin: 1.4
            anchors.rightMargin: -0.5
            anchors.bottomMargin: -1.4
            radius: 0.065 * root.cell
            color: Qt.rgba(root.darkWood.r, root.darkWood.g, root.darkWood.b, 0.6)
        }
        Image {
            anchors.fill: parent
            source: "qrc:/qt/qml/Kivora/MiniGames/images/" + root.piece.image + ".svg"
            sourceSize: Qt.size(width, height)
            fillMode: Image.Stretch
        }
        Rectangle {
            // The frame ring.
            anchors.fill: parent
            radius: 0.065 * root.cell
            color: "transparent"
            border.width: Math.max(1, 0.028 * root.cell)
            border.color: Qt.rgba(0.68, 0.43, 0.21, 1)
        }
        Rectangle {
            visible: root.highlighted
            anchors.fill: parent
            anchors.margins: 2
            radius: 0.065 * root.cell
            color: "transparent"
            border.width: 3.5
            border.color: Qt.rgba(root.darkWood.r, root.darkWood.g, root.darkWood.b, 0.85)
        }
        Rectangle {
            visible: root.highlighted
            anchors.fill: parent
            anchors.margins: 2.7
            radius: 0.065 * root.cell
            color: "transparent"
            border.width: 2
            border.color: root.brass
        }
        Rectangle {
            // The name tag.
            x: 0.075 * root.cell
            y: parent.height - height - 0.075 * root.cell
            width: tagText.implicitWidth + 0.11 * root.cell
            height: tagText.implicitHeight + 2
            radius: 2
            color: Qt.rgba(root.darkWood.r, root.darkWood.g, root.darkWood.b, 0.94)
            border.width: 0.7
            border.color: Qt.rgba(root.brass.r, root.brass.g, root.brass.b, 0.78)
            Text {
                id: tagText
                anchors.centerIn: parent
                text: root.piece.name
                textFormat: Text.PlainText
                font.family: "serif"
                font.weight: Font.DemiBold
                font.pixelSize: Math.max(11, (root.pieceIndex === 0 ? 0.21 : 0.16) * root.cell)
                color: Qt.rgba(1.0, 0.94, 0.78, 1)
            }
        }
        Repeater {
            // The move arrows of the selected piece, toward each side with a free cell.
            model: root.highlighted ? [0, 1, 2, 3] : []
            Rectangle {
                required property int modelData
                readonly property real badge: 0.22 * root.cell
                readonly property real reachX: root.width / 2 - 0.16 * root.cell
                readonly property real reachY: root.height / 2 - 0.16 * root.cell
                visible: root.model.slideDistance(root.pieceIndex, modelData) > 0 && root.model.gameID !== ""
                width: badge
                height: badge
                radius: badge / 2
                x: root.width / 2 - badge / 2 + (modelData === 2 ? -reachX : modelData === 3 ? reachX : 0)
                   - 0.017 * root.cell
                y: root.height / 2 - badge / 2 + (modelData === 0 ? -reachY : modelData === 1 ? reachY : 0)
                   - 0.017 * root.cell
                color: root.darkWood
                border.width: 0.8
                border.color: root.brass
                SymbolIcon {
                    anchors.centerIn: parent
                    name: ["arrow.up", "arrow.down", "arrow.left", "arrow.right"][parent.modelData]
                    size: 0.13 * root.cell
                    color: root.brass
                }
            }
        }
    }

    MouseArea {
        id: dragArea
        anchors.fill: parent
        preventStealing: true
        property point origin
        onPressed: mouse => {
            origin = mapToItem(root.parent, mouse.x, mouse.y)
            root.drag = root.model.measure(root.pieceIndex, 0, 0, root.cell)
            if (!root.solved && !root.highlighted)
                root.model.select(root.pieceIndex)
        }
        onPositionChanged: mouse => {
            const point = mapToItem(root.parent, mouse.x, mouse.y)
            // Measured in the board's coordinates, so the moving piece does not move the measure.
            root.drag = root.model.measure(root.pieceIndex, point.x - origin.x, point.y - origin.y, root.cell)
        }
        onReleased: mouse => {
            const point = mapToItem(root.parent, mouse.x, mouse.y)
            const dx = point.x - origin.x
            const dy = point.y - origin.y
            root.drag = null
            if (!root.solved)
                root.model.dragEnded(root.pieceIndex, dx, dy, root.cell)
        }
        onCanceled: root.drag = null
    }
}
