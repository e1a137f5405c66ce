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

    // As the migration window asks: no width of its own, a long title and message, centred
    // on the overlay.
    Component {
        id: unsizedComponent

        ApplicationWindow {
            property alias dialog: dialog

            width: 1000
            height: 700
            visible: true

            StorybookDialog {
                id: dialog
                anchors.centerIn: Overlay.overlay
                modal: true
                title: "替换这台电脑上的 Kivora 数据？"
                message: "迁入后将使用旧电脑的档案、资料、设置和家长 PIN。已配对的家庭设备也将由这台电脑接管。"
                buttons: [
                    StorybookSecondaryButton { text: "保留现有数据" },
                    StorybookPrimaryButton { text: "确认替换并迁入" }
                ]
            }
        }
    }

    TestCase {
        name: "StorybookDialogSize"
        when: windowShown

        function test_aDialogWithoutWidthFitsItsWindowWithoutABindingLoop() {
            failOnWarning(/Binding loop/)
            const window = createTemporaryObject(unsizedComponent, root)
            window.dialog.open()
            tryCompare(window.dialog, "opened", true)
            verify(window.dialog.width <= 480, "a readable width: " + window.dialog.width)
            verify(findChild(window.dialog.contentItem, "dialogMessage").lineCount > 1, "the message wraps")
            window.width = 420
            tryVerify(() => window.dialog.width <= 420 - 40, 1000, "the dialog follows a narrow window")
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
            expect(findChild(window.dialog.header, "dialogTitle").color, p.inkPrimary, "title")
            expect(findChild(window.dialog.contentItem, "dialogMessage").color, p.inkSecondary, "message")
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
