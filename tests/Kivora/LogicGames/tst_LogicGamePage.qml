import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.LogicGames
import KivoraTest

// The logic page over a real training database, clicked with real mouse events: the
// pickers, a win through the board, the next step, the restart confirmation, the layout
// at both widths and a page whose tab is not selected.
Item {
    id: root
    width: 900
    height: 760

    property int walletRefreshes: 0

    Component {
        id: pageComponent
        LogicGamePage {
            anchors.fill: parent
            refreshWallet: () => root.walletRefreshes++
        }
    }

    TestCase {
        name: "LogicGamePage"
        when: windowShown

        function init() {
            root.walletRefreshes = 0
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

        // The visible verdict marks of the clue rows, in order.
        function visibleMarks(item, found) {
            if (!item.visible)
                return found
            if (item.Accessible.name === "符合" || item.Accessible.name === "需要调整")
                found.push(item.Accessible.name)
            for (let i = 0; i < item.children.length; ++i)
                visibleMarks(item.children[i], found)
            return found
        }

        function openPage(kind, properties) {
            const page = createTemporaryObject(pageComponent, root,
                                               Object.assign({ kind: kind, store: LogicTest.newStore(), active: true }, properties || {}))
            verify(waitForRendering(page))
            return page
        }

        function test_nonogramWinRefreshesTheWalletAndGoesOn() {
            const page = openPage(3)
            compare(findNamed(page, "logicPageTitle").text, "数织绘卷")
            verify(findNamed(page, "logicTicket").text.startsWith("首次通关可得 "))
            // The board is the page's: weave the picture through its model, as strokes would.
            const board = findNamed(page, "logicBoard").item
            board.play(LogicMoves.weave(LogicTest.pictureCells(page.page.round), LogicMoves.Ink))
            compare(root.walletRefreshes, 1)
            verify(findNamed(page, "logicTicket").text.startsWith("本局获得 "))
            compare(findNamed(page, "nonogramCompletion").text, "《一颗心》已织成")
            const next = findNamed(page, "nextStepButton")
            compare(next.text, "下一关")
            mouseClick(next)
            compare(page.page.round.level, 2)
            verify(!findNamed(page, "nextStepButton").visible)
            compare(root.walletRefreshes, 1)
        }

        function test_difficultyPickerOpensLevelOne() {
            const page = openPage(1)
            const picker = findNamed(page, "difficultyPicker")
            compare(picker.Accessible.name, "难度")
            mouseClick(findText(picker, "中"))
            compare(page.page.round.difficulty, 1)
            compare(page.page.round.level, 1)
            compare(findNamed(page, "levelPicker").count, 10)
            compare(findNamed(page, "levelPicker").currentText, "第 1 关")
        }

        function test_restartAsksFirst() {
            const page = openPage(1)
            mouseClick(findNamed(page, "mirrorCell" + 4) || findNamed(page, "lightButton"))
            const before = page.page.round.id
            mouseClick(findNamed(page, "restartButton"))
            const sheet = page.restartConfirmation
            tryVerify(() => sheet.opened)
            compare(sheet.title, "清空本关进度，重新开始？")
            mouseClick(findText(sheet.footer, "取消"))
            tryVerify(() => !sheet.visible)
            compare(page.page.round.id, before)
            mouseClick(findNamed(page, "restartButton"))
            tryVerify(() => sheet.opened)
            mouseClick(findText(sheet.footer, "重新开始"))
            tryVerify(() => page.page.round.id !== before)
            verify(!sheet.visible)
        }

        function test_seatsPanelChecksTheSeating() {
            const page = openPage(0)
            const check = findNamed(page, "checkSeatsButton")
            verify(!check.enabled)
            for (let seat = 0; seat < 3; ++seat)
                mouseClick(findNamed(page, "seat" + seat))
            verify(check.enabled)
            mouseClick(check)
            verify(!check.enabled)
            // Rabbit, bear, fox in tray order break both clues of the first level.
            const marks = visibleMarks(page, [])
            compare(marks, ["需要调整", "需要调整"])
        }

        function test_layoutFollowsTheWidth() {
            const page = openPage(1)
            const panel = findNamed(page, "logicSidePanel")
            const board = findNamed(page, "logicBoard")
            verify(findNamed(page, "logicCover").visible)
            verify(panel.width <= 232)
            compare(panel.y, board.y)
            verify(panel.x > board.x + board.width - 1)
            page.anchors.fill = undefined
            page.width = 600
            page.height = 760
            waitForRendering(page)
            verify(!findNamed(page, "logicCover").visible)
            compare(panel.width, board.width)
            verify(panel.y >= board.y + board.height)
        }

        function test_inactivePageLoadsNothing() {
            const page = openPage(2, { active: false })
            verify(!page.page.hasRound)
            verify(!findNamed(page, "logicPlayArea").visible)
            page.active = true
            verify(page.page.hasRound)
            verify(findNamed(page, "levelPicker").parent.visible === false)
            compare(findNamed(page, "restartButton").text, "换一个密码")
        }
    }
}
