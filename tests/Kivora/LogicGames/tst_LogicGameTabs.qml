import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.LogicGames
import Kivora.MiniGames
import KivoraTest

// The mini-game area builds one logic page per open logic tab: the tab's puzzle on the
// child's store, active only while its tab is the selected one.
Item {
    id: root
    width: 1000
    height: 800

    GameTabs {
        id: gameTabs
    }

    Component {
        id: areaComponent
        MiniGames {
            anchors.fill: parent
            tabs: gameTabs
        }
    }

    TestCase {
        name: "LogicGameTabs"
        when: windowShown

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

        function test_logicTabOpensItsPuzzle() {
            const area = createTemporaryObject(areaComponent, root, { trainer: LogicTest.newStore() })
            gameTabs.open("mirrors")
            gameTabs.selected = "mirrors"
            const layer = findNamed(area, "gameLayer_mirrors")
            tryVerify(() => layer.item !== null)
            const page = layer.item
            verify(waitForRendering(area))
            compare(findNamed(page, "logicPageTitle").text, "镜子点灯")
            verify(page.active)
            mouseClick(findNamed(page, "mirrorCell4"))
            compare(page.page.round.revision, 1)

            // Another tab selected: the mirror page stays built but inactive and ignores moves.
            gameTabs.open("nonogram")
            gameTabs.selected = "nonogram"
            const nonogramLayer = findNamed(area, "gameLayer_nonogram")
            tryVerify(() => nonogramLayer.item !== null && nonogramLayer.item.page.hasRound)
            compare(findNamed(nonogramLayer.item, "logicPageTitle").text, "数织绘卷")
            const mirrors = findNamed(area, "gameLayer_mirrors").item
            verify(!mirrors.active)
            mirrors.page.play(LogicMoves.rotate(4))
            compare(mirrors.page.round.revision, 1)
            compare(mirrors.page.round.id, page.page.round.id)
        }
    }
}
