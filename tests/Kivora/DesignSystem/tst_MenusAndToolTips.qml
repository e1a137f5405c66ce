import QtQuick
import QtQuick.Controls
import QtTest
import Kivora.DesignSystem
import KivoraTest
import "ColorCheck.js" as Check

// The design system's tool tip and menu in each theme: a tip shows while the pointer is on
// its item, above it and inside the window, and goes when the pointer leaves; a menu is a
// card of the theme, its rows in the inks (muted while disabled), the row under the pointer
// tinted with the brand colour. The screens are saved as tool-tip-<theme>.png and menu-<theme>.png.
Item {
    id: root
    width: 100
    height: 100

    Component {
        id: windowComponent

        ApplicationWindow {
            property alias button: button
            property alias tip: tip
            property alias menu: menu
            property alias archiveMenu: archiveMenu

            width: 520
            height: 360
            visible: true
            color: EnvironmentValues.kivoraPalette.canvas

            StorybookCompactButton {
                id: button
                x: 40
                y: 260
                text: "刷新"
                onClicked: menu.popup(button, 0, button.height)
                StorybookToolTip {
                    id: tip
                    visible: button.hovered
                    text: "刷新 <b>余额</b>"
                }
            }
            // Rows longer than the menu's least width, one longer than the window.
            StorybookMenu {
                id: archiveMenu
                StorybookMenuItem { text: "2026-12-30 · 电脑（中） · 23 步 · 黑方五子连珠" }
                StorybookMenuItem { text: "2026-12-30 · 电脑（中） · 31 步 · 白方五子连珠" }
                StorybookMenuItem { text: "2026-12-30 · 19 路 · 电脑（高） · 212 步 · 黑方中盘胜，白方认输，双方握手言和，又下一盘，再下一盘" }
            }
            StorybookMenu {
                id: menu
                StorybookMenuItem { text: "编辑" }
                StorybookMenuItem { text: "设为默认"; enabled: false }
                StorybookMenuItem { text: "删除" }
            }
        }
    }

    TestCase {
        name: "MenusAndToolTips"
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

        // A failed check leaves no menu open for the next test.
        function cleanup() {
            window.archiveMenu.close()
            window.menu.close()
        }

        function expect(actual, expected, what) {
            verify(Check.near(actual, expected, 1), what + ": " + Check.describe(actual) + " instead of " + Check.describe(expected))
        }

        // A menu is as wide as its longest row, within the window: rows that begin alike
        // still read whole, and a row longer than the window is cut inside it.
        function test_aMenuShowsItsRowsWhole() {
            window.archiveMenu.popup(window.button, 0, 0)
            tryCompare(window.archiveMenu, "opened", true)
            const menu = window.archiveMenu
            for (let index = 0; index < 2; ++index) {
                const text = menu.itemAt(index).contentItem
                verify(!text.truncated, "row " + index + " is cut: " + text.width + " of " + text.implicitWidth)
            }
            const place = menu.contentItem.mapToItem(window.contentItem, 0, 0)
            verify(place.x >= 0 && place.x + menu.contentItem.width <= window.width, "the menu leaves the window")
            verify(menu.itemAt(2).contentItem.truncated)
            menu.close()
            tryCompare(menu, "visible", false)
        }

        function test_aTipAndAMenuInTheTheme_data() {
            return [ { tag: "cozyNight" }, { tag: "eyeCareGreen" }, { tag: "warmLight" } ]
        }

        function test_aTipAndAMenuInTheTheme(data) {
            KivoraThemeStore.kind = data.tag
            const p = EnvironmentValues.paletteFor(data.tag)
            mouseMove(window.button, window.button.width / 2, window.button.height / 2)
            tryCompare(window.tip, "opened", true)
            expect(window.tip.background.color, p.card, "tip")
            expect(window.tip.background.border.color, p.cardBorder, "tip outline")
            expect(window.tip.contentItem.color, p.inkPrimary, "tip text")
            // Outside text, such as a title, is not read as markup.
            compare(window.tip.contentItem.textFormat, Text.PlainText)
            const tipBox = window.tip.contentItem.mapToItem(window.contentItem, 0, 0)
            const buttonBox = window.button.mapToItem(window.contentItem, 0, 0)
            verify(tipBox.y + window.tip.contentItem.height <= buttonBox.y, "the tip covers its button")
            verify(tipBox.x >= 0 && tipBox.x + window.tip.contentItem.width <= window.width, "the tip leaves the window")

            waitForRendering(window.contentItem)
            grabImage(window.contentItem.parent).save(TestSupport.outputPath("tool-tip-" + data.tag + ".png"))

            mouseClick(window.button)
            tryCompare(window.menu, "opened", true)
            expect(window.menu.background.color, p.card, "menu")
            expect(window.menu.background.border.color, p.cardBorder, "menu outline")
            expect(window.menu.itemAt(0).contentItem.color, p.inkPrimary, "menu row")
            expect(window.menu.itemAt(1).contentItem.color, p.inkMuted, "disabled menu row")
            const row = window.menu.itemAt(2)
            mouseMove(row, row.width / 2, row.height / 2)
            tryCompare(row, "highlighted", true)
            expect(row.background.color, Check.withOpacity(p.brandPrimary, 0.14), "row under the pointer")
            expect(window.menu.itemAt(0).background.color, Qt.rgba(0, 0, 0, 0), "row beside it")

            waitForRendering(window.contentItem)
            grabImage(window.contentItem.parent).save(TestSupport.outputPath("menu-" + data.tag + ".png"))
            window.menu.close()
            tryCompare(window.menu, "visible", false)
            mouseMove(window.contentItem, 400, 40)
            tryCompare(window.tip, "visible", false)
        }
    }
}
