import QtQuick
import QtQuick.Controls
import QtTest
import Kivora.DesignSystem
import KivoraTest
import "ColorCheck.js" as Check

// The design system's dialog takes the theme's card, inks and buttons, in every theme,
// instead of the standard grey look, over the dimmed window. The screens are saved as storybook-dialog-<theme>.png.
Item {
    id: root
    width: 100
    height: 100

    Component {
        id: windowComponent

        ApplicationWindow {
            property alias dialog: dialog

            width: 640
            height: 360
            visible: true
            color: EnvironmentValues.kivoraPalette.canvas
            font: DesignSystemFonts.learningFont

            StorybookDialog {
                id: dialog
                anchors.centerIn: parent
                width: 440
                modal: true
                closePolicy: Popup.NoAutoClose
                title: "离开这轮练习？"
                message: "离开后，本轮未完成的练习不会记录成绩。"
                buttons: [
                    StorybookSecondaryButton { objectName: "stay"; text: "留在练习" },
                    StorybookPrimaryButton { objectName: "leave"; text: "结束本轮，进入家长管理" }
                ]
            }
        }
    }

    TestCase {
        name: "StorybookDialog"
        when: windowShown

        function expect(actual, expected, what) {
            verify(Check.near(actual, expected, 1), what + ": " + Check.describe(actual) + " instead of " + Check.describe(expected))
        }

        function test_dialogTakesTheThemesLook_data() {
            return [ { tag: "cozyNight" }, { tag: "eyeCareGreen" }, { tag: "warmLight" } ]
        }

        function test_dialogTakesTheThemesLook(data) {
            KivoraThemeStore.kind = data.tag
            const p = EnvironmentValues.paletteFor(data.tag)
            const window = createTemporaryObject(windowComponent, root)
            window.dialog.open()
            tryCompare(window.dialog, "opened", true)

            expect(window.dialog.background.color, p.card, "dialog")
            expect(window.dialog.background.border.color, p.cardBorder, "dialog outline")
            compare(window.dialog.background.radius, 18)
            expect(window.dialog.header.color, p.inkPrimary, "title")
            expect(window.dialog.contentItem.color, p.inkSecondary, "message")
            const leave = findChild(window.dialog.footer, "leave")
            expect(leave.background.color, p.brandPrimary, "main button")
            verify(leave.x > findChild(window.dialog.footer, "stay").x, "the main button comes last")

            waitForRendering(window.contentItem)
            const screen = grabImage(window.contentItem.parent)
            // Inside the card, beside the title: the card's colour on screen.
            const corner = window.dialog.background.mapToItem(window.contentItem.parent, 8, 30)
            expect(screen.pixel(corner.x, corner.y), p.card, "card on screen")
            // Beside the dialog the window lies dimmed: out of reach while the dialog asks.
            const dimmed = Qt.tint(p.canvas, StorybookStyle.sheetDimming)
            verify(Check.near(screen.pixel(6, 6), dimmed, 3),
                   "dimmed window beside the dialog: " + Check.describe(screen.pixel(6, 6)))
            screen.save(TestSupport.outputPath("storybook-dialog-" + data.tag + ".png"))
            KivoraThemeStore.kind = "warmLight"
        }
    }
}
