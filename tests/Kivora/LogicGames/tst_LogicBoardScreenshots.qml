import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.LogicGames
import KivoraTest

// Each logic page with its board in every theme, mid-game, at the wide and the narrow
// layout: nothing may reach past the page's edge, and the renders are saved as
// logic-<kind>-<theme>-<width>.png for a person to look at.
Item {
    id: root
    width: 900
    height: 900

    Component {
        id: pageComponent
        LogicGamePage {}
    }

    TestCase {
        name: "LogicBoardScreenshots"
        when: windowShown

        function cleanupTestCase() {
            EnvironmentValues.kivoraPalette = EnvironmentValues.paletteFor("warmLight")
        }

        // Items whose right edge lies past the page's (text that would be cut off).
        function overflowing(page, item, found) {
            if (!item.visible || item.opacity === 0)
                return found
            if (item.toString().includes("SoftShadow"))
                return found
            if (item.width > 0 && item !== page) {
                const right = item.mapToItem(page, item.width, 0).x
                if (right > page.width + 1)
                    found.push((item.objectName || item.text || item.toString()) + " reaches " + Math.round(right))
            }
            if (item.clip)
                return found
            for (let i = 0; i < item.children.length; ++i)
                overflowing(page, item.children[i], found)
            return found
        }

        // A few moves so that every board shows its marks, pictures and beam.
        function playSome(page, kind) {
            const model = page.page
            if (kind === 0) {
                model.play(LogicMoves.seat(0, 0))
                model.play(LogicMoves.seat(2, 1))
            } else if (kind === 1) {
                model.play(LogicMoves.rotate(4))
                model.play(LogicMoves.light())
            } else if (kind === 2) {
                model.play(LogicMoves.fruit(0, 0))
                model.play(LogicMoves.fruit(1, 1))
                model.play(LogicMoves.fruit(2, 2))
                model.play(LogicMoves.guess())
                model.play(LogicMoves.fruit(3, 0))
            } else {
                model.play(LogicMoves.weave([5, 6, 7, 8, 9], LogicMoves.Ink))
                model.play(LogicMoves.weave([0, 2, 4], LogicMoves.Cross))
                model.play(LogicMoves.weave([11, 12], LogicMoves.Ink))
            }
        }

        function test_pages_data() {
            const rows = []
            for (const theme of ["warmLight", "eyeCareGreen", "cozyNight"]) {
                for (const kind of [0, 1, 2, 3]) {
                    for (const width of [900, 560])
                        rows.push({ tag: ["seating", "mirrors", "codeBreaker", "nonogram"][kind] + "-" + theme + "-" + width,
                                    theme: theme, kind: kind, width: width })
                }
            }
            return rows
        }

        function test_pages(data) {
            EnvironmentValues.kivoraPalette = EnvironmentValues.paletteFor(data.theme)
            const background = createTemporaryObject(backgroundComponent, root, { width: data.width, height: root.height })
            const page = createTemporaryObject(pageComponent, background,
                                               { kind: data.kind, store: LogicTest.newStore(), active: true,
                                                 width: data.width, height: root.height })
            playSome(page, data.kind)
            verify(waitForRendering(page))
            wait(50)
            let saved = false
            background.grabToImage(result => saved = result.saveToFile(TestSupport.outputPath("logic-" + data.tag + ".png")))
            tryVerify(() => saved)
            compare(overflowing(page, page, []), [])
        }

        Component {
            id: backgroundComponent
            Rectangle {
                color: EnvironmentValues.kivoraPalette.canvas
            }
        }
    }
}
