import QtQuick
import Kivora.DesignSystem

// The 9 × 9 Sudoku grid on its writing mat: given digits in serif ink, entered digits in
// pencil, repeated digits outlined in warning red, the selected cell with its row, column
// and box tinted. Line widths and positions are snapped to whole pixels of the screen.
// A click selects a cell; the page owns the game, the selection and the keys.
Item {
    id: root

    property var cells: []
    property var clues: []
    property var repeated: []
    property int selected: -1
    property color ink: Qt.rgba(0.075, 0.17, 0.26, 1)
    property color pencil: Qt.rgba(0.015, 0.32, 0.39, 1)
    property color warning: Qt.rgba(0.62, 0.13, 0.075, 1)
    property color fineRule: Qt.rgba(0.41, 0.43, 0.43, 1)
    property real displayScale: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1

    signal select(int index)

    readonly property real side: Math.min(width, height)
    readonly property real grid: 0.83 * side
    readonly property real cell: grid / 9

    function near(x) {
        return x < 0 ? -Math.round(-x) : Math.round(x)
    }
    function related(index) {
        if (selected < 0)
            return false
        return Math.floor(index / 9) === Math.floor(selected / 9) || index % 9 === selected % 9
               || (Math.floor(index / 27) === Math.floor(selected / 27)
                   && Math.floor((index % 9) / 3) === Math.floor((selected % 9) / 3))
    }
    readonly property real thin: Math.max(near(Math.max(0.021 * cell, 0.85) * displayScale), 1) / displayScale
    readonly property real thick: near(Math.max(0.073 * cell, 2.6) * displayScale) / displayScale

    // What a reader hears of a cell: "第 3 行，第 4 列，5" ("…，空格" for an empty one).
    function cellLine(index) {
        const digit = cells.length === 81 ? cells[index] : 0
        return "第 " + (Math.floor(index / 9) + 1) + " 行，第 " + (index % 9 + 1) + " 列，"
               + (digit === 0 ? "空格" : String(digit))
               + (clues.length === 81 && clues[index] !== 0 ? "，题目数字" : "")
               + (repeated.length === 81 && repeated[index] ? "，数字重复" : "")
    }
    readonly property string selectedLine: selected >= 0 && selected < 81 ? cellLine(selected) : ""

    Accessible.role: Accessible.Table
    Accessible.name: "数独棋盘"
    // The table keeps the keyboard; the selected cell is said after its name.
    Accessible.description: selectedLine

    // A cell chosen with the arrows, or filled, is told as it changes while the board has
    // the keyboard, as the other boards tell their moves.
    onSelectedLineChanged: if (activeFocus) cellNews.tell(selectedLine)

    ScreenReaderNews {
        id: cellNews
        anchors.fill: parent
    }

    Item {
        id: square
        width: root.side
        height: root.side
        anchors.centerIn: parent
        clip: true

        Image {
            anchors.fill: parent
            source: "qrc:/qt/qml/Kivora/MiniGames/images/SudokuWritingMat.svg"
            sourceSize: Qt.size(width, height)
            fillMode: Image.Stretch
            Accessible.ignored: true
        }

        Item {
            id: gridItem
            width: root.grid
            height: root.grid
            x: (root.side - root.grid) / 2 + 0.008 * root.side
            y: (root.side - root.grid) / 2 + 0.017 * root.side

            Repeater {
                model: 81
                Item {
                    id: cellItem
                    required property int index
                    readonly property int digit: root.cells.length === 81 ? root.cells[index] : 0
                    readonly property bool given: root.clues.length === 81 && root.clues[index] !== 0
                    readonly property bool isRepeated: root.repeated.length === 81 && root.repeated[index]
                    readonly property bool isSelected: root.selected === index
                    readonly property real c: root.cell

                    objectName: "sudokuCell_" + index
                    x: (index % 9) * c
                    y: Math.floor(index / 9) * c
                    width: c
                    height: c
                    Accessible.role: Accessible.Button
                    Accessible.name: "第 " + (Math.floor(index / 9) + 1) + " 行，第 " + (index % 9 + 1) + " 列"
                    Accessible.description: (digit === 0 ? "空格" : String(digit)) + (given ? "，题目数字" : "")
                                            + (isRepeated ? "，数字重复" : "")
                    Accessible.selected: isSelected
                    Accessible.onPressAction: root.select(index)

                    Rectangle {
                        anchors.fill: parent
                        color: cellItem.isSelected ? Qt.rgba(root.pencil.r, root.pencil.g, root.pencil.b, 0.21)
                                                   : (root.related(cellItem.index)
                                                      ? Qt.rgba(root.pencil.r, root.pencil.g, root.pencil.b, 0.065)
                                                      : "transparent")
                    }
                    Rectangle {
                        readonly property real inset: Math.max(0.075 * cellItem.c, 3)
                        visible: cellItem.isSelected || cellItem.isRepeated
                        x: inset
                        y: inset
                        width: cellItem.c - 2 * inset
                        height: cellItem.c - 2 * inset
                        radius: 0.065 * cellItem.c
                        color: "transparent"
                        border.width: Math.max(0.043 * cellItem.c, 1.5)
                        border.color: cellItem.isRepeated ? root.warning : root.pencil
                    }
                    Text {
                        anchors.centerIn: parent
                        text: cellItem.digit === 0 ? "" : String(cellItem.digit)
                        textFormat: Text.PlainText
                        font.pixelSize: Math.max(1, 0.57 * cellItem.c)
                        font.family: cellItem.given ? "serif" : font.family
                        font.weight: cellItem.given ? Font.DemiBold : Font.Medium
                        color: cellItem.isRepeated ? root.warning : (cellItem.given ? root.ink : root.pencil)
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.select(cellItem.index)
                    }
                }
            }

            // The rules between the cells: thick ones around the boxes, thin ones between cells.
            Repeater {
                model: 8
                Item {
                    required property int index
                    readonly property int k: index + 1
                    readonly property real w: k % 3 === 0 ? root.thick : root.thin
                    readonly property color lineColor: k % 3 === 0 ? root.ink : root.fineRule
                    readonly property real p: root.near((k * root.cell - w / 2) * root.displayScale) / root.displayScale
                    Rectangle { x: parent.p; y: 0; width: parent.w; height: root.grid; color: parent.lineColor }
                    Rectangle { x: 0; y: parent.p; width: root.grid; height: parent.w; color: parent.lineColor }
                }
            }
            Rectangle {
                anchors.fill: parent
                color: "transparent"
                border.width: root.thick
                border.color: root.ink
            }
        }
    }
}
