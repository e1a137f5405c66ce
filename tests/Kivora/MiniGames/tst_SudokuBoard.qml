import QtQuick
import QtTest
import Kivora.MiniGames

Item {
    id: root
    width: 400
    height: 400

    Component {
        id: boardComponent
        SudokuBoard {
            width: 400
            height: 400
            displayScale: 1
            cells: Array(81).fill(0)
            clues: Array(81).fill(0)
            repeated: Array(81).fill(false)
        }
    }

    TestCase {
        name: "SudokuBoard"
        when: windowShown

        function brightness(image, x, y) {
            const c = image.pixel(x, y)
            return c.r + c.g + c.b
        }

        // In 400 × 400 points at scale 1 the grid is 332 wide, moved 3.2 right and 6.8 down;
        // the first thin rule stands 36 points into it, the first thick one (3 wide) at 109.
        function test_rulesSitOnWholePixels() {
            const board = createTemporaryObject(boardComponent, root)
            verify(board)
            compare(board.thin, 1)
            compare(board.thick, 3)
            waitForRendering(board)
            const image = grabImage(board)
            const left = (400 - 332) / 2 + 3.2
            const top = (400 - 332) / 2 + 6.8
            const y = Math.round(top + 18)
            verify(brightness(image, Math.floor(left + 36), y) < brightness(image, Math.floor(left + 18), y) - 0.3,
                   "the thin rule shows")
            verify(brightness(image, Math.floor(left + 110), y) < brightness(image, Math.floor(left + 90), y) - 0.6,
                   "the thick rule shows")
        }

        function test_selectionTintsItsRowColumnAndBox() {
            const board = createTemporaryObject(boardComponent, root, { selected: 40 })
            let related = 0
            for (let index = 0; index < 81; ++index)
                related += board.related(index) ? 1 : 0
            compare(related, 21)
            verify(board.related(36) && board.related(4) && board.related(30) && !board.related(0))
        }

        function newsLines(board) {
            const lines = []
            for (let index = 0; index < board.children.length; ++index) {
                const holder = board.children[index]
                for (let child = 0; child < holder.children.length; ++child) {
                    if (holder.children[child].objectName === "screenReaderNews")
                        lines.push(holder.children[child].Accessible.name)
                }
            }
            return lines
        }

        // With the board on the keyboard, a cell chosen with the arrows and a digit put into it
        // are told with the cell's row and column; the table says its selected cell after its name.
        function test_theSelectedCellIsTold() {
            const cells = Array(81).fill(0)
            const clues = Array(81).fill(0)
            clues[10] = 7
            cells[10] = 7
            const board = createTemporaryObject(boardComponent, root, { cells: cells, clues: clues, selected: 0 })
            board.forceActiveFocus()
            board.selected = 1
            board.selected = 10
            compare(newsLines(board), ["第 1 行，第 2 列，空格", "第 2 行，第 2 列，7，题目数字"])
            compare(board.Accessible.description, "第 2 行，第 2 列，7，题目数字")
            board.selected = 11
            const filled = cells.slice()
            filled[11] = 5
            board.cells = filled
            compare(newsLines(board).slice(-1), ["第 2 行，第 3 列，5"])
            // A board without the keyboard tells nothing.
            board.focus = false
            board.selected = 12
            compare(newsLines(board).slice(-1), ["第 2 行，第 3 列，5"])
        }
    }
}
