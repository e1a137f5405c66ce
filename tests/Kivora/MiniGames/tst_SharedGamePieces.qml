import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.MiniGames

Item {
    id: root
    width: 800
    height: 600

    Component {
        id: labelComponent
        GameTicketLabel {
            width: 300
        }
    }
    // A text laid out as the label's, which reports the width of each of its lines.
    Component {
        id: lineProbeComponent
        Text {
            property var lineWidths: []
            wrapMode: Text.Wrap
            textFormat: Text.StyledText
            onLineLaidOut: line => lineWidths.push(line.implicitWidth)
        }
    }
    Component {
        id: confirmationComponent
        GameRestartConfirmation {}
    }
    Component {
        id: areaComponent
        MiniGames {
            anchors.fill: parent
        }
    }
    Component {
        id: tabsComponent
        GameTabs {}
    }

    TestCase {
        name: "SharedGamePieces"
        when: windowShown

        function test_ticketTint_data() {
            return [
                { tag: "offer", amount: 3, settled: false, tint: "brandGold", theme: "warmLight", fill: 0.11 },
                { tag: "paid", amount: 5, settled: true, tint: "brandMint", theme: "warmLight", fill: 0.11 },
                { tag: "nothing paid", amount: 0, settled: true, tint: "inkMuted", theme: "eyeCareGreen", fill: 0.11 },
                { tag: "night offer", amount: 2, settled: false, tint: "brandGold", theme: "cozyNight", fill: 0.18 }
            ]
        }

        function test_ticketTint(data) {
            const palette = EnvironmentValues.paletteFor(data.theme)
            const label = createTemporaryObject(labelComponent, root, {
                kivoraPalette: palette, prize: { amount: data.amount, reason: "" },
                settled: data.settled, accomplishment: "首次通关" })
            verify(label)
            compare(label.tint, palette[data.tint])
            const fill = findChild(label, "ticketFill")
            fuzzyCompare(fill.color.a, palette[data.tint].a * data.fill, 0.01)
            fuzzyCompare(fill.border.color.a, palette[data.tint].a * 0.28, 0.01)
            compare(findChild(label, "ticketSymbol").size, data.settled ? 20 : 16)
            const expected = (data.settled ? "本局获得 " : "首次通关可得 ") + data.amount + " 张心愿券"
            compare(label.plainText, expected)
        }

        function test_restartRunsOnceAndEscapeCancels() {
            const sheet = createTemporaryObject(confirmationComponent, root, { title: "从头开始这一关？" })
            let restarts = 0
            sheet.restart.connect(() => restarts++)
            sheet.open()
            tryCompare(sheet, "opened", true)
            verify(!findChild(sheet.contentItem, "restartMessage").visible)
            keyClick(Qt.Key_Escape)
            tryCompare(sheet, "visible", false)
            compare(restarts, 0)

            sheet.open()
            tryCompare(sheet, "opened", true)
            mouseClick(findChild(sheet.contentItem, "restartConfirm"))
            tryCompare(sheet, "visible", false)
            compare(restarts, 1)
        }

        function test_onlyTheSelectedLayerShows() {
            const tabs = createTemporaryObject(tabsComponent, root)
            const area = createTemporaryObject(areaComponent, root, { tabs: tabs })
            verify(area)
            const shelf = findChild(area, "shelfLayer")
            verify(shelf.visible)
            verify(!findChild(area, "gameTabBar").visible)
            compare(findChild(area, "gameGrid").children.length - 1, 15)

            tabs.open("sudoku")
            tabs.open("huarong")
            const sudoku = findChild(area, "gameLayer_sudoku")
            const huarong = findChild(area, "gameLayer_huarong")
            verify(findChild(area, "gameTabBar").visible)
            verify(huarong.visible && huarong.enabled && huarong.item.active)
            verify(!sudoku.visible && !sudoku.enabled && !sudoku.item.active)
            verify(!shelf.visible)
            const sudokuPage = sudoku.item

            // Switching keeps the hidden page alive.
            tabs.showShelf()
            verify(shelf.visible && !huarong.visible)
            tabs.open("sudoku")
            compare(sudoku.item, sudokuPage)
            verify(sudoku.item.active)

            tabs.close("sudoku")
            tabs.close("huarong")
            verify(shelf.visible)
            verify(!findChild(area, "gameTabBar").visible)
        }
        // Eight games on a narrow strip: whichever tab is chosen lies in view with its close
        // control, and closing it through that control works.
        function test_selectedTabStaysInViewWhenCrowded_data() {
            return [ { tag: "last opened", pick: 7 }, { tag: "first opened", pick: 0 }, { tag: "middle", pick: 4 } ]
        }

        function test_selectedTabStaysInViewWhenCrowded(data) {
            const tabs = createTemporaryObject(tabsComponent, root)
            const area = createTemporaryObject(areaComponent, root, { tabs: tabs, width: 520, height: 400 })
            const kinds = MiniGameCatalog.kinds.slice(0, 8).map(kind => kind.id || kind)
            for (const kind of kinds)
                tabs.open(kind)
            tabs.open(kinds[data.pick])
            const bar = findChild(area, "gameTabBar")
            const strip = findChild(bar, "itemTabs")
            const tab = findChild(bar, "workspaceTab_" + kinds[data.pick])
            tryVerify(() => {
                const place = tab.mapToItem(strip, 0, 0)
                return place.x >= 0 && place.x + tab.width <= strip.width + 0.5
            })
            const close = findChild(tab, "closeTab")
            const closePlace = close.mapToItem(strip, 0, 0)
            verify(closePlace.x >= 0 && closePlace.x + close.width <= strip.width + 0.5)
            mouseClick(close)
            verify(tabs.opened.indexOf(kinds[data.pick]) < 0)
        }
            // Where the line must break in a narrow panel, the amount and " 张心愿券" move to the
        // next line together: the first line ends before the amount.
        function test_ticketAmountStaysOnOneLine() {
            const label = createTemporaryObject(labelComponent, root, {
                prize: { amount: 1, reason: "" }, settled: false, accomplishment: "解出" })
            const shown = findChild(label, "ticketText")
            const metrics = Qt.createQmlObject('import QtQuick; TextMetrics {}', label)
            metrics.font = shown.font
            metrics.text = "解出可得 "
            const probe = createTemporaryObject(lineProbeComponent, root, {
                font: shown.font, width: metrics.advanceWidth + shown.font.pixelSize * 2, text: shown.text })
            verify(probe.lineCount >= 2)
            verify(probe.lineWidths[0] <= metrics.advanceWidth + 1,
                   "the first line is " + probe.lineWidths[0] + " wide, " + metrics.advanceWidth + " before the amount")
        }
    }
}
