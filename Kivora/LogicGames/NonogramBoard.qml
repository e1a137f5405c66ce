import QtQuick
import Kivora.DesignSystem
import Kivora.LogicGames

// The nonogram board: the clue bands, the grid and the marks on a scroll, straight strokes
// with three tools by mouse or keyboard, the undo of the last stroke and, once woven, the
// completion line. Every change is a move handed to `play`; the page rebuilds the board
// with the new round.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    // The round of a nonogram level: its level and play state.
    property logicRound round
    property bool finished: false
    property var play: function (move) {}

    readonly property alias board: board

    implicitWidth: 420
    implicitHeight: column.implicitHeight

    NonogramBoardModel {
        id: board
        round: root.round
        finished: root.finished
        side: picture.width
        onMove: move => root.play(move)
        onViewChanged: {
            if (focused && !root.finished && !input.activeFocus)
                input.forceActiveFocus()
        }
    }

    Column {
        id: column
        width: root.width
        spacing: 12

        Item {
            id: picture
            objectName: "nonogramPicture"
            width: column.width
            height: width
            clip: true

            Image {
                anchors.fill: parent
                source: "images/NonogramScroll.svg"
                sourceSize: Qt.size(width, height)
                Accessible.ignored: true
            }

            NonogramScrollPainter {
                objectName: "nonogramCanvas"
                anchors.fill: parent
                board: board
                Accessible.ignored: true
            }

            Item {
                id: input
                objectName: "nonogramInput"
                x: board.grid.x
                y: board.grid.y
                width: board.grid.width
                height: board.grid.height
                activeFocusOnTab: !root.finished
                focus: false
                onActiveFocusChanged: board.focused = activeFocus

                Keys.onPressed: event => { event.accepted = board.handleKey(event.key) }

                MouseArea {
                    id: pointer
                    anchors.fill: parent
                    hoverEnabled: true
                    property point start

                    onPressed: mouse => {
                        start = Qt.point(mouse.x, mouse.y)
                        board.dragChanged(start.x, start.y, mouse.x, mouse.y)
                    }
                    onPositionChanged: mouse => {
                        if (pressed)
                            board.dragChanged(start.x, start.y, mouse.x, mouse.y)
                        else
                            board.hoverMoved(mouse.x, mouse.y)
                    }
                    onReleased: board.dragEnded()
                    onCanceled: board.dragCancelled()
                    onExited: board.hoverLeft()
                }

                // What assistive technologies see of the grid: one button per cell.
                Repeater {
                    model: board.size * board.size

                    Item {
                        required property int index
                        x: (index % board.size) * board.cellSize
                        y: Math.floor(index / board.size) * board.cellSize
                        width: board.cellSize
                        height: board.cellSize
                        enabled: !root.finished
                        Accessible.role: Accessible.Button
                        Accessible.name: board.cellLabel(index)
                        Accessible.description: { board.round; return board.cellValue(index) }
                        Accessible.onPressAction: board.activateCell(index)
                    }
                }
            }
        }

        Row {
            visible: root.finished
            spacing: 6
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "checkmark.seal.fill"
                size: 18
                color: root.kivoraPalette.inkPrimary
            }
            StorybookText {
                objectName: "nonogramCompletion"
                anchors.verticalCenter: parent.verticalCenter
                text: board.completionText
                font.pixelSize: StorybookStyle.headlineSize
                font.bold: true
                color: root.kivoraPalette.inkPrimary
            }
        }

        Flow {
            visible: !root.finished
            width: column.width
            spacing: 12

            StorybookSegmentedPicker {
                objectName: "nonogramToolPicker"
                options: [LogicMoves.Ink, LogicMoves.Cross, LogicMoves.Blank]
                title: option => option === LogicMoves.Ink ? "填格" : option === LogicMoves.Cross ? "标叉" : "擦除"
                icon: option => option === LogicMoves.Ink ? "square.fill" : option === LogicMoves.Cross ? "xmark" : "eraser"
                selection: board.tool
                accent: root.kivoraPalette.brandMint
                Accessible.name: "画笔"
                onActivated: option => board.tool = option
            }

            StorybookCompactButton {
                id: undoButton
                objectName: "nonogramUndoButton"
                text: "撤销一笔"
                enabled: board.canUndo
                onClicked: board.undo()
                contentItem: SymbolButtonContent {
                    symbol: "arrow.uturn.backward"
                    text: undoButton.text
                    font: undoButton.font
                    color: undoButton.textColor
                }
            }
        }
    }
}
