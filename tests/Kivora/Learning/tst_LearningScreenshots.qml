import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.Learning
import KivoraTest

// The today page and the reward dashboard in every theme at the window's minimum size
// (920 × 640): nothing may reach past the page's edge, and the renders are saved as
// learning-<page>-<theme>.png (the window), learning-<page>-<theme>-full.png (the whole
// page) and learning-sheet-<theme>.png (the confirmation sheet) for a person to look at.
Item {
    id: root
    width: 920
    height: 640

    PageHost {
        id: host
        anchors.fill: parent
    }
    Component {
        id: todayPage
        TodayPage {}
    }
    Component {
        id: dashboardPage
        RewardDashboardPage {}
    }

    TestCase {
        name: "LearningScreenshots"
        when: windowShown

        property var window: null

        function initTestCase() {
            window = LearningTest.newWindow("小明同学")
            LearningTest.setStarPrice(window, 2)
            LearningTest.adjust(window, 86, "期末考试考得很好，继续加油，也要记得按时休息和整理书包")
            const puzzle = LearningTest.addGift(window, "恐龙拼图", 20, 2, true)
            LearningTest.addGift(window, "周末去公园放风筝", 120, 1, false)
            LearningTest.spend(window, 5, puzzle)
        }

        function cleanupTestCase() {
            EnvironmentValues.kivoraPalette = EnvironmentValues.paletteFor("warmLight")
        }

        // Items whose right edge lies past the page's (text that would be cut off).
        function overflowing(page, item, found) {
            if (!item.visible || item.opacity === 0)
                return found
            // Shadows draw past their item on purpose.
            if (item.toString().startsWith("QQuickShaderEffect") || item.toString().includes("SoftShadow"))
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

        function shoot(component, name, theme) {
            // What the program's style does when the child picks a theme.
            EnvironmentValues.kivoraPalette = EnvironmentValues.paletteFor(theme)
            const page = createTemporaryObject(component, host.pageParent,
                                               { viewState: window, x: 24, y: 24, width: host.pageWidth })
            host.pageItem = page
            verify(waitForRendering(page))
            wait(100)
            grabImage(root).save(TestSupport.outputPath("learning-" + name + "-" + theme + ".png"))
            let saved = false
            host.pageParent.grabToImage(result => saved = result.saveToFile(
                TestSupport.outputPath("learning-" + name + "-" + theme + "-full.png")))
            tryVerify(() => saved)
            compare(overflowing(page, page, []), [])
            page.destroy()
            wait(0)
        }

        function test_pagesInEveryTheme_data() {
            return [{ tag: "warmLight" }, { tag: "eyeCareGreen" }, { tag: "cozyNight" }]
        }
        function test_pagesInEveryTheme(data) {
            shoot(todayPage, "today", data.tag)
            shoot(dashboardPage, "dashboard", data.tag)
        }

        function test_confirmationSheetInEveryTheme_data() {
            return test_pagesInEveryTheme_data()
        }
        function test_confirmationSheetInEveryTheme(data) {
            EnvironmentValues.kivoraPalette = EnvironmentValues.paletteFor(data.tag)
            const page = createTemporaryObject(dashboardPage, host.pageParent,
                                               { viewState: window, x: 24, y: 24, width: host.pageWidth })
            host.pageItem = page
            page.dashboard.pickMinutes(5)
            tryVerify(() => page.confirmationSheet.opened)
            verify(waitForRendering(page))
            wait(100)
            grabImage(root).save(TestSupport.outputPath("learning-sheet-" + data.tag + ".png"))
            page.dashboard.cancelPurchase()
            tryVerify(() => !page.confirmationSheet.visible)
        }
    }
}
