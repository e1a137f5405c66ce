import QtQuick
import QtQuick.Controls
import QtTest
import Kivora.Learning
import Kivora.Practice
import KivoraTest

// The pages of the learning window in a menu of the menu bar, after the menu's own entries.
Item {
    id: root
    width: 400
    height: 300

    Menu {
        id: menu
        MenuItem { text: "后退" }
        MenuItem { text: "前进" }
    }

    Component {
        id: commandsComponent
        LearningPageCommands {}
    }

    TestCase {
        name: "LearningPageCommands"
        when: windowShown

        readonly property var sidebarTitles: ["学习大厅", "键盘指法", "打字练习", "背单词", "字典", "AI 对话",
                                              "我的奖励", "视频库", "小游戏", "文件库", "地图", "连接家人"]

        function entries(from) {
            const found = []
            for (let index = from; index < menu.count; ++index) {
                const item = menu.itemAt(index)
                if (item.action)
                    found.push({ title: item.text, shortcut: String(item.action.shortcut) })
            }
            return found
        }

        function test_theMenuListsEveryPageInTheSideColumnsOrderWithANumberRowShortcut() {
            const state = LearningTest.newWindow("小页")
            const commands = createTemporaryObject(commandsComponent, root, { menu: menu, viewState: state })
            tryCompare(menu, "count", 2 + 1 + sidebarTitles.length)
            compare(menu.itemAt(0).text, "后退")
            compare(menu.itemAt(1).text, "前进")
            const pages = entries(3)
            compare(pages.map(page => page.title), sidebarTitles)
            compare(pages.map(page => page.shortcut),
                    ["Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6", "Ctrl+7", "Ctrl+8", "Ctrl+9",
                     "Ctrl+0", "Ctrl+-", "Ctrl+="])

            menu.itemAt(3 + sidebarTitles.indexOf("视频库")).action.trigger()
            tryCompare(state, "highlightedPage", LearningStates.Videos)

            // A badge that changes keeps the entries; without a learning window there are none.
            const first = menu.itemAt(3)
            LearningTest.adjust(state, 5, "整理书桌")
            compare(menu.itemAt(3), first)
            commands.viewState = null
            tryCompare(menu, "count", 3)
            verify(!menu.itemAt(2).visible)
        }
    }
}
