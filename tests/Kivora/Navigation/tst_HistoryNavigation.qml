import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.Navigation

Item {
    id: root
    width: 480
    height: 320

    Component {
        id: screenComponent
        Item {
            property alias navigator: navigator
            property alias header: header
            property alias commands: commands
            property var shownTitles: []
            anchors.fill: parent

            AppRouteNavigator {
                id: navigator
                onApplied: route => shownTitles = shownTitles.concat([route.historyTitle])
            }
            TitleBarHistoryNavigation {
                id: header
                navigator: navigator
                width: parent.width
            }
            HistoryNavigationCommands {
                id: commands
            }
        }
    }

    TestCase {
        name: "HistoryNavigation"
        when: windowShown

        function makeScreen() {
            const screen = createTemporaryObject(screenComponent, root)
            verify(screen)
            return screen
        }

        function backButton(screen) { return findChild(screen.header, "historyBack") }
        function forwardButton(screen) { return findChild(screen.header, "historyForward") }

        // A screen reader reads the words; the identifiers stay for tests and automation.
        function test_screenReadersReadTheWords_data() {
            return [
                { tag: "back", identifier: "historyBack", name: "后退" },
                { tag: "forward", identifier: "historyForward", name: "前进" }
            ]
        }

        function test_screenReadersReadTheWords(data) {
            const button = findChild(makeScreen().header, data.identifier)
            verify(button)
            compare(button.objectName, data.identifier)
            compare(button.Accessible.name, data.name)
            compare(button.Accessible.role, Accessible.Button)
        }

        function test_buttonsFollowTheHistory() {
            const screen = makeScreen()
            const back = backButton(screen)
            const forward = forwardButton(screen)
            verify(back && forward)
            verify(!back.enabled)
            verify(!forward.enabled)
            compare(back.helpText, "后退")
            compare(forward.helpText, "前进")
            compare(back.fillOpacity, 0.04)
            compare(back.contentItem.color.a, 0.3)

            screen.navigator.request(AppRoutes.page("rewards"))
            verify(back.enabled)
            verify(!forward.enabled)
            compare(back.helpText, "后退到「学习大厅」")
            compare(back.Accessible.description, "后退到「学习大厅」")
            compare(back.fillOpacity, 0.10)
            compare(back.contentItem.color.a, 1.0)

            mouseClick(back)
            compare(screen.navigator.current.historyTitle, "学习大厅")
            verify(!back.enabled)
            verify(forward.enabled)
            compare(forward.helpText, "前进到「我的奖励」")

            mouseClick(forward)
            compare(screen.navigator.current.historyTitle, "我的奖励")
            compare(screen.shownTitles, ["我的奖励", "学习大厅", "我的奖励"])
        }

        function test_runningActivitiesAreNeverOfferedAsTargets() {
            const screen = makeScreen()
            screen.navigator.request(AppRoutes.forPage("practice"))
            verify(screen.navigator.current.transient)
            compare(backButton(screen).helpText, "后退到「学习大厅」")
            screen.navigator.request(AppRoutes.game("go"))
            compare(backButton(screen).helpText, "后退到「学习大厅」")
            mouseClick(backButton(screen))
            compare(forwardButton(screen).helpText, "前进到「围棋」")
        }

        function test_keysMoveThroughTheFocusedWindowsHistory() {
            const screen = makeScreen()
            compare(FocusedHistoryNavigation.navigation, screen.navigator)
            verify(!screen.commands.backAction.enabled)
            keyClick(Qt.Key_BracketLeft, Qt.ControlModifier)
            compare(screen.navigator.current.historyTitle, "学习大厅")

            screen.navigator.request(AppRoutes.page("map"))
            verify(screen.commands.backAction.enabled)
            verify(!screen.commands.forwardAction.enabled)
            keyClick(Qt.Key_BracketLeft, Qt.ControlModifier)
            compare(screen.navigator.current.historyTitle, "学习大厅")
            verify(screen.commands.forwardAction.enabled)
            keyClick(Qt.Key_BracketRight, Qt.ControlModifier)
            compare(screen.navigator.current.historyTitle, "地图")
            compare(screen.shownTitles, ["地图", "学习大厅", "地图"])
        }

        function test_menuListsTheCommands() {
            const screen = makeScreen()
            const menu = screen.commands.menu
            compare(menu.title, "前往")
            compare(menu.count, 2)
            compare(menu.itemAt(0).text, "后退")
            compare(menu.itemAt(1).text, "前进")
            compare(screen.commands.backAction.shortcut, "Ctrl+[")
            compare(screen.commands.forwardAction.shortcut, "Ctrl+]")
            verify(!menu.itemAt(0).enabled)
            screen.navigator.request(AppRoutes.page("files"))
            verify(menu.itemAt(0).enabled)
            verify(!menu.itemAt(1).enabled)
        }

        function test_hiddenHeaderHasNoButtonsAndNoCommands() {
            const screen = makeScreen()
            screen.navigator.request(AppRoutes.page("map"))
            screen.header.hidden = true
            tryVerify(() => backButton(screen) === null)
            compare(screen.header.implicitHeight, 0)
            compare(FocusedHistoryNavigation.navigation, null)
            verify(!screen.commands.backAction.enabled)
            keyClick(Qt.Key_BracketLeft, Qt.ControlModifier)
            compare(screen.navigator.current.historyTitle, "地图")

            screen.header.hidden = false
            verify(backButton(screen).enabled)
            compare(FocusedHistoryNavigation.navigation, screen.navigator)
            keyClick(Qt.Key_BracketLeft, Qt.ControlModifier)
            compare(screen.navigator.current.historyTitle, "学习大厅")
        }

        function test_noNavigationOnceTheScreenIsGone() {
            const screen = makeScreen()
            verify(FocusedHistoryNavigation.navigation !== null)
            screen.destroy()
            tryCompare(FocusedHistoryNavigation, "navigation", null)
        }

        function test_leaveGuardHoldsTheMoveUntilItProceeds() {
            const screen = makeScreen()
            let pending = null
            let asked = []
            screen.navigator.intercept = (from, to, move) => {
                asked.push(from.historyTitle + "→" + to.historyTitle)
                pending = move
            }
            screen.navigator.request(AppRoutes.page("dictionary"))
            compare(asked, ["学习大厅→字典"])
            compare(screen.navigator.current.historyTitle, "学习大厅")
            verify(!backButton(screen).enabled)
            compare(screen.shownTitles, [])

            pending.proceed()
            compare(screen.navigator.current.historyTitle, "字典")
            verify(backButton(screen).enabled)
            pending.proceed()
            compare(screen.shownTitles, ["字典"])

            // A guard that fails refuses the move.
            screen.navigator.intercept = (from, to, move) => { throw new Error("guard broke") }
            ignoreWarning(new RegExp("guard broke"))
            mouseClick(backButton(screen))
            compare(screen.navigator.current.historyTitle, "字典")
        }

        function test_unknownRouteNamesAreErrors() {
            let message = ""
            try {
                AppRoutes.page("nowhere")
            } catch (error) {
                message = error.message
            }
            verify(message.indexOf("nowhere") >= 0)
            compare(AppRoutes.libraryVideo("7C5A3F0E-1B2D-4E6F-8A9B-0C1D2E3F4A5B").historyTitle, "视频")
            compare(AppRoutes.forPage("videos").historyTitle, "视频库")
        }

        function test_buttonStates() {
            const screen = makeScreen()
            screen.header.tint = Qt.rgba(1, 1, 1, 0.85)
            screen.navigator.request(AppRoutes.page("map"))
            const back = backButton(screen)
            fuzzyCompare(back.contentItem.color.a, 0.85, 0.01)
            fuzzyCompare(back.background.color.a, 0.085, 0.01)
            mouseMove(back, back.width / 2, back.height / 2)
            tryCompare(back, "fillOpacity", 0.17)
            back.reduceMotion = false
            mousePress(back)
            compare(back.fillOpacity, 0.24)
            compare(back.scale, 0.94)
            mouseRelease(back)
            compare(back.scale, 1.0)
            compare(screen.navigator.current.historyTitle, "学习大厅")
        }

        function test_untintedButtonsUseThePalette() {
            const screen = makeScreen()
            const ink = EnvironmentValues.kivoraPalette.inkSecondary
            const icon = backButton(screen).contentItem.color
            fuzzyCompare(icon.r, ink.r, 0.01)
            fuzzyCompare(icon.g, ink.g, 0.01)
            fuzzyCompare(icon.b, ink.b, 0.01)
        }
    }
}
