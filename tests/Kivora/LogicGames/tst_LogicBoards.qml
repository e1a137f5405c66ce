import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.LogicGames
import KivoraTest

// The four boards in a window, played with real mouse and key events: each hands its moves
// to `play`, and the host (here the test) applies them and gives the board the new round.
Item {
    id: root
    width: 640
    height: 760

    property var sent: []
    property var keysReachingTheWindow: []

    Keys.onPressed: event => keysReachingTheWindow.push(event.key)

    Component {
        id: nonogramComponent
        NonogramBoard {
            width: 420
            play: move => {
                root.sent.push(LogicTest.moveText(move))
                round = LogicTest.applied(round, move)
            }
        }
    }
    Component {
        id: seatsComponent
        AnimalSeatsBoard {
            width: 420
            play: move => {
                root.sent.push(LogicTest.moveText(move))
                round = LogicTest.applied(round, move)
            }
        }
    }
    Component {
        id: mirrorComponent
        MirrorLightBoard {
            width: 400
            play: move => {
                root.sent.push(LogicTest.moveText(move))
                round = LogicTest.applied(round, move)
            }
        }
    }
    Component {
        id: codeComponent
        FruitCodeBoard {
            width: 480
            play: move => {
                root.sent.push(LogicTest.moveText(move))
                round = LogicTest.applied(round, move)
            }
        }
    }

    TestCase {
        name: "LogicBoards"
        when: windowShown

        function init() {
            root.sent = []
            root.keysReachingTheWindow = []
            root.forceActiveFocus()
        }

        function findNamed(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        // The visible item (a segment, a button) whose text is `text`.
        function findText(item, text) {
            if (item.visible && item.text === text && item.width > 0)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findText(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        // Where cell `index` of the nonogram's grid is, in the input layer's coordinates.
        function cellCentre(board, index) {
            const c = board.board.cellSize
            return Qt.point((index % board.board.size + 0.5) * c, (Math.floor(index / board.board.size) + 0.5) * c)
        }

        function test_nonogramDragAndClick() {
            const board = createTemporaryObject(nonogramComponent, root, { round: LogicTest.round(3, 0, 1) })
            const input = findNamed(board, "nonogramInput")
            verify(waitForRendering(board))
            // A drag along row 1 from column 0 past the grid's right edge.
            const start = cellCentre(board, 5)
            mousePress(input, start.x, start.y)
            mouseMove(input, start.x + 30, start.y + 4)
            mouseMove(input, input.width + 40, start.y + 8)
            mouseRelease(input, input.width + 40, start.y + 8)
            compare(root.sent, ["weave 5,6,7,8,9=ink"])
            // A click on an inked cell erases it; the grid now has the focus.
            const inked = cellCentre(board, 7)
            mouseClick(input, inked.x, inked.y)
            compare(root.sent[1], "weave 7=blank")
            verify(input.activeFocus)
            compare(board.board.cursor, 7)
        }

        function test_nonogramKeys() {
            const board = createTemporaryObject(nonogramComponent, root, { round: LogicTest.round(3, 0, 1) })
            const input = findNamed(board, "nonogramInput")
            verify(waitForRendering(board))
            const first = cellCentre(board, 0)
            mouseClick(input, first.x, first.y)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Return)
            compare(root.sent, ["weave 0=ink", "weave 6=ink", "weave 5=ink"])
            // A letter is not the grid's: it reaches the window.
            keyClick(Qt.Key_A)
            compare(root.keysReachingTheWindow, [Qt.Key_A])
        }

        function test_nonogramToolsAndUndo() {
            const board = createTemporaryObject(nonogramComponent, root, { round: LogicTest.round(3, 0, 1) })
            const undo = findNamed(board, "nonogramUndoButton")
            verify(waitForRendering(board))
            verify(!undo.enabled)
            const picker = findNamed(board, "nonogramToolPicker")
            compare(picker.Accessible.name, "画笔")
            mouseClick(findText(picker, "标叉"))
            compare(board.board.tool, LogicMoves.Cross)
            const input = findNamed(board, "nonogramInput")
            const cell = cellCentre(board, 12)
            mouseClick(input, cell.x, cell.y)
            compare(root.sent, ["weave 12=cross"])
            verify(undo.enabled)
            mouseClick(undo)
            compare(root.sent[1], "undoWeave")
            verify(!undo.enabled)
        }

        function test_nonogramFinished() {
            let round = LogicTest.round(3, 0, 1)
            round = LogicTest.applied(round, LogicMoves.weave(LogicTest.pictureCells(round), LogicMoves.Ink))
            const board = createTemporaryObject(nonogramComponent, root, { round: round, finished: true })
            verify(waitForRendering(board))
            compare(findNamed(board, "nonogramCompletion").text, "《一颗心》已织成")
            verify(!findNamed(board, "nonogramToolPicker").visible)
            const input = findNamed(board, "nonogramInput")
            mouseClick(input, 5, 5)
            keyClick(Qt.Key_Space)
            compare(root.sent, [])
        }

        function test_seatsTapsAndNames() {
            const board = createTemporaryObject(seatsComponent, root, { round: LogicTest.round(0, 0, 1) })
            verify(waitForRendering(board))
            const seat2 = findNamed(board, "seat2")
            compare(seat2.Accessible.name, "第 3 座，空位")
            verify(findNamed(board, "animal0").Accessible.selected)
            mouseClick(seat2)
            compare(root.sent, ["seat 0@2"])
            compare(seat2.Accessible.name, "第 3 座，兔子")
            // Choosing the seated rabbit and an empty seat moves it.
            mouseClick(findNamed(board, "animal0"))
            mouseClick(findNamed(board, "seat0"))
            compare(root.sent[1], "seat 0@0")
            compare(findNamed(board, "seat2").Accessible.name, "第 3 座，空位")
        }

        function test_seatsDragAnAnimalOntoASeat() {
            const board = createTemporaryObject(seatsComponent, root, { round: LogicTest.round(0, 0, 1) })
            verify(waitForRendering(board))
            const chip = findNamed(board, "animal2")
            const seat = findNamed(board, "seat1")
            const target = seat.mapToItem(chip, seat.width / 2, seat.height / 2)
            mousePress(chip, chip.width / 2, chip.height / 2)
            for (let step = 1; step <= 10; ++step)
                mouseMove(chip, chip.width / 2 + (target.x - chip.width / 2) * step / 10,
                          chip.height / 2 + (target.y - chip.height / 2) * step / 10)
            mouseRelease(chip, target.x, target.y)
            compare(root.sent, ["seat 2@1"])
        }

        function test_mirrorClicks() {
            const board = createTemporaryObject(mirrorComponent, root, { round: LogicTest.round(1, 0, 1) })
            verify(waitForRendering(board))
            const mirror = findNamed(board, "mirrorCell4")
            compare(mirror.Accessible.name, "第 2 行，第 1 列，斜杠镜")
            mouseClick(findNamed(board, "mirrorCell8"))
            mouseClick(findNamed(board, "mirrorCell0"))
            mouseClick(findNamed(board, "mirrorCell6"))
            compare(root.sent, [])
            mouseClick(mirror)
            compare(root.sent, ["rotate 4"])
            compare(findNamed(board, "mirrorCell4").Accessible.name, "第 2 行，第 1 列，反斜杠镜")
        }

        function test_fruitCodePaletteAndSlots() {
            // The code is drawn at random: the round must not hide the very code guessed below.
            let round = LogicTest.round(2, 0, 1)
            while (LogicTest.codeAnswer(round).join() === "1,0,3")
                round = LogicTest.round(2, 0, 1)
            const board = createTemporaryObject(codeComponent, root, { round: round })
            verify(waitForRendering(board))
            compare(findNamed(board, "codeCaption").text, "第 1 次尝试")
            verify(findNamed(board, "codeSlot0").Accessible.selected)
            verify(!findNamed(board, "tryCodeButton").enabled)
            mouseClick(findNamed(board, "paletteFruit1"))
            mouseClick(findNamed(board, "codeSlot2"))
            verify(!findNamed(board, "clearSlotButton").enabled)
            mouseClick(findNamed(board, "paletteFruit3"))
            mouseClick(findNamed(board, "paletteFruit0"))
            compare(root.sent, ["fruit 1@0", "fruit 3@2", "fruit 0@1"])
            compare(findNamed(board, "codeSlot1").Accessible.name, "密码第 2 位，苹果")
            verify(findNamed(board, "tryCodeButton").enabled)
            mouseClick(findNamed(board, "tryCodeButton"))
            compare(root.sent[3], "guess")
            // The board moves on to the next attempt once the guess is drawn.
            tryCompare(findNamed(board, "codeCaption"), "text", "第 2 次尝试")
            tryVerify(() => findNamed(board, "attempt1") !== null)
        }
    }
}
