import QtQuick
import QtQuick.Controls
import QtTest
import Kivora.DesignSystem

// A sheet and a dialog of the design system, and the avatar chooser, as a keyboard user
// meets them: opened from a focused control, each takes the keyboard on its first control,
// keeps Tab and Shift+Tab inside, lets no key reach the page behind (neither its own key
// handler nor a window-wide shortcut), closes with Escape and gives the
// keyboard back to the control that opened it, framed as before.
Item {
    id: root
    width: 700
    height: 500

    property int shortcutsFired: 0
    property int pageKeys: 0

    // The page behind: its keys are counted, and a window-wide shortcut of its own.
    FocusScope {
        id: page
        anchors.fill: parent
        Keys.onPressed: root.pageKeys += 1

        Shortcut {
            sequences: ["Ctrl+K", "Return"]
            onActivated: root.shortcutsFired += 1
        }

        Row {
            spacing: 8
            StorybookSecondaryButton {
                id: sheetOpener
                objectName: "sheetOpener"
                text: "打开"
                onClicked: sheet.open()
            }
            StorybookSecondaryButton {
                id: dialogOpener
                objectName: "dialogOpener"
                text: "删除"
                onClicked: dialog.open()
            }
            ChildAvatarButton {
                id: avatarOpener
                profileID: "00000000-0000-4000-8000-0000000000A2"
            }
        }
    }

    StorybookSheet {
        id: sheet
        objectName: "plainSheet"
        anchors.centerIn: Overlay.overlay
        contentItem: Column {
            spacing: 8
            StorybookText { text: "确认兑换" }
            StorybookSecondaryButton { objectName: "sheetCancel"; text: "取消"; onClicked: sheet.close() }
            StorybookPrimaryButton { objectName: "sheetConfirm"; text: "确认兑换" }
        }
    }

    StorybookDialog {
        id: dialog
        objectName: "plainDialog"
        anchors.centerIn: Overlay.overlay
        modal: true
        title: "删除这部视频？"
        message: "将移除这部视频。"
        buttons: [
            StorybookSecondaryButton { objectName: "dialogCancel"; text: "取消"; onClicked: dialog.reject() },
            StorybookPrimaryButton { objectName: "dialogConfirm"; text: "删除"; onClicked: dialog.accept() }
        ]
    }

    TestCase {
        name: "SheetFocus"
        when: windowShown

        function sheetOf(tag) {
            return tag === "avatar picker" ? findChild(avatarOpener, "childAvatarPicker")
                                           : tag === "dialog" ? dialog : sheet
        }

        function inside(popup, item) {
            const sheetItem = popup.contentItem.parent
            for (let at = item; at; at = at.parent) {
                if (at === sheetItem)
                    return item !== sheetItem
            }
            return false
        }

        function test_aSheetTakesTheKeyboardAndGivesItBack_data() {
            return [
                { tag: "sheet", opener: sheetOpener, first: "sheetCancel" },
                { tag: "dialog", opener: dialogOpener, first: "dialogCancel" },
                { tag: "avatar picker", opener: avatarOpener, first: "presetTile-" }
            ]
        }

        function test_aSheetTakesTheKeyboardAndGivesItBack(data) {
            root.Window.window.requestActivate()
            tryVerify(() => root.Window.active)
            // Reached by Tab, as a keyboard user reaches it (framed).
            data.opener.focus = false
            data.opener.forceActiveFocus(Qt.TabFocusReason)
            verify(data.opener.visualFocus)
            keyClick(Qt.Key_Space)
            const popup = sheetOf(data.tag)
            tryVerify(() => popup.opened)
            const window = root.Window.window
            tryVerify(() => inside(popup, window.activeFocusItem), 2000, "the sheet takes the keyboard")
            verify(window.activeFocusItem.objectName.startsWith(data.first), window.activeFocusItem.objectName)
            compare(popup.SheetFocus.opener, data.opener)

            for (const backwards of [false, true]) {
                for (let tab = 0; tab < 8; ++tab) {
                    keyClick(backwards ? Qt.Key_Backtab : Qt.Key_Tab, backwards ? Qt.ShiftModifier : Qt.NoModifier)
                    verify(inside(popup, window.activeFocusItem),
                           (backwards ? "Shift+Tab " : "Tab ") + (tab + 1) + " left the sheet for " + window.activeFocusItem)
                }
            }
            root.shortcutsFired = 0
            root.pageKeys = 0
            keyClick(Qt.Key_K, Qt.ControlModifier)
            keyClick(Qt.Key_A)
            compare(root.shortcutsFired, 0, "a window-wide shortcut of the page fired under the sheet")
            compare(root.pageKeys, 0, "a key reached the page behind the sheet")

            keyClick(Qt.Key_Escape)
            tryVerify(() => !popup.visible)
            tryCompare(window, "activeFocusItem", data.opener)
            verify(data.opener.visualFocus, "the opener is framed again")
            compare(popup.SheetFocus.opener, null)
        }

        // Return on the sheet's focused button presses it, not the page's Return shortcut.
        function test_returnPressesTheSheetsFocusedButton() {
            root.Window.window.requestActivate()
            tryVerify(() => root.Window.active)
            sheetOpener.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryVerify(() => sheet.opened)
            root.shortcutsFired = 0
            keyClick(Qt.Key_Return)
            tryVerify(() => !sheet.visible)
            compare(root.shortcutsFired, 0)
            compare(root.Window.window.activeFocusItem, sheetOpener)
        }

        // A control opening a sheet by the pointer gets the keyboard back unframed.
        function test_aSheetOpenedByClickGivesTheKeyboardBackUnframed() {
            mouseClick(sheetOpener)
            tryVerify(() => sheet.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !sheet.visible)
            compare(root.Window.window.activeFocusItem, sheetOpener)
            verify(!sheetOpener.visualFocus)
        }
    }
}
