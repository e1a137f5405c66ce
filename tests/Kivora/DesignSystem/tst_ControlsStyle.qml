import QtQuick
import QtQuick.Controls
import QtTest
import Kivora.DesignSystem
import KivoraTest
import "ColorCheck.js" as Check

// The standard controls (menu bar, menus, dialogs, tooltips) take their colours from the
// chosen theme, also when the theme changes while they show. The screens are saved as
// controls-<theme>.png.
Item {
    id: root
    width: 100
    height: 100

    Component {
        id: windowComponent

        ApplicationWindow {
            property alias menu: menu
            property alias dialog: dialog
            property alias tip: tip

            width: 720
            height: 440
            visible: true
            color: EnvironmentValues.kivoraPalette.canvas
            font: DesignSystemFonts.learningFont

            menuBar: MenuBar {
                Menu {
                    id: menu
                    title: "Kivora"
                    Action { text: "检查更新…" }
                    Action { text: "设置…"; enabled: false }
                    MenuSeparator {}
                    Action { text: "退出" }
                }
                Menu {
                    title: "前往"
                    Action { text: "后退" }
                }
            }

            Dialog {
                id: dialog
                x: 300
                y: 60
                width: 400
                title: "离开这轮练习？"
                closePolicy: Popup.NoAutoClose
                standardButtons: Dialog.Ok | Dialog.Cancel
                Label {
                    width: parent.width
                    text: "离开后，本轮未完成的练习不会记录成绩。"
                    wrapMode: Text.Wrap
                }
            }

            Button {
                id: anchorButton
                x: 40
                y: 330
                text: "前进"
            }
            ToolTip {
                id: tip
                parent: anchorButton
                text: "后退到「学习大厅」"
            }
        }
    }

    TestCase {
        name: "ControlsStyle"
        when: windowShown

        property var window: null

        function initTestCase() {
            KivoraThemeStore.kind = "warmLight"
            window = windowComponent.createObject(root)
            verify(window)
            waitForRendering(window.contentItem)
        }

        function cleanupTestCase() {
            window.destroy()
            KivoraThemeStore.kind = "warmLight"
        }

        function expect(actual, expected, what) {
            verify(Check.near(actual, expected, 1), what + ": " + Check.describe(actual) + " instead of " + Check.describe(expected))
        }

        function test_controlsTakeTheThemesColours_data() {
            return [ { tag: "cozyNight" }, { tag: "eyeCareGreen" }, { tag: "warmLight" } ]
        }

        function test_controlsTakeTheThemesColours(data) {
            KivoraThemeStore.kind = data.tag
            const p = EnvironmentValues.paletteFor(data.tag)
            window.dialog.open()
            mouseClick(window.menuBar.itemAt(0))
            tryCompare(window.menu, "opened", true)
            window.tip.open()
            tryCompare(window.tip, "opened", true)
            tryCompare(window.dialog, "opened", true)

            expect(window.menuBar.background.color, p.canvas, "menu bar")
            expect(window.menuBar.itemAt(1).contentItem.color, p.inkPrimary, "menu bar title")
            expect(window.menu.background.color, p.card, "menu")
            expect(window.menu.itemAt(0).contentItem.color, p.inkPrimary, "menu item")
            expect(window.menu.itemAt(1).contentItem.color, p.inkMuted, "disabled menu item")
            expect(window.dialog.background.color, p.canvas, "dialog")
            expect(window.dialog.background.border.color, p.cardBorder, "dialog outline")
            expect(window.dialog.header.color, p.inkPrimary, "dialog title")
            expect(window.dialog.contentChildren[0].color, p.inkPrimary, "dialog text")
            expect(window.tip.background.color, p.card, "tooltip")
            expect(window.tip.contentItem.color, p.inkPrimary, "tooltip text")

            // The window's learning font reaches its dialogs.
            compare(window.dialog.font.pixelSize, 18)
            compare(window.dialog.font.family, DesignSystemFonts.learningFont.family)

            waitForRendering(window.contentItem)
            const screen = grabImage(window.contentItem.parent)
            screen.save(TestSupport.outputPath("controls-" + data.tag + ".png"))
            window.menu.close()
            window.tip.close()
            window.dialog.close()
        }
    }
}
