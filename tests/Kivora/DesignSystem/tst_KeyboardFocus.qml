import QtQuick
import QtQuick.Controls
import QtTest
import Kivora.DesignSystem
import "qrc:/qt/qml/Kivora/DesignSystem/FocusMoves.js" as FocusMoves

Item {
    id: root
    width: 480
    height: 320

    Component {
        id: buttonsComponent
        Column {
            property alias first: first
            property alias second: second
            property alias field: field
            property int firstClicks: 0
            property int secondClicks: 0
            spacing: 8
            StorybookPrimaryButton { id: first; text: "开始"; onClicked: parent.firstClicks++ }
            StorybookSecondaryButton { id: second; text: "稍后"; onClicked: parent.secondClicks++ }
            StorybookTextField { id: field; width: 200 }
        }
    }

    // Rows of a list that Up and Down move between; the button after them is no row.
    Component {
        id: rowsComponent
        Column {
            property alias rows: rows
            property alias after: after
            Repeater {
                id: rows
                model: 3
                StorybookSecondaryButton {
                    id: row
                    readonly property bool listRow: true
                    text: "第 " + (index + 1) + " 行"
                    focusPolicy: Qt.TabFocus
                    Keys.onUpPressed: FocusMoves.moveToPeer(row, false, item => item.listRow === true)
                    Keys.onDownPressed: FocusMoves.moveToPeer(row, true, item => item.listRow === true)
                }
            }
            StorybookSecondaryButton { id: after; text: "之后" }
        }
    }

    // A button below the fold of a scrolling page.
    Component {
        id: scrollingComponent
        Flickable {
            property alias upper: upperButton
            property alias lower: lowerButton
            width: 300
            height: 120
            contentHeight: 900
            StorybookSecondaryButton { id: upperButton; y: 0; text: "上面" }
            StorybookSecondaryButton { id: lowerButton; y: 800; text: "下面" }
        }
    }

    // A text field below the fold, and a text area in its own scroll view under it.
    Component {
        id: fieldsComponent
        Flickable {
            property alias upper: upperField
            property alias lower: lowerField
            property alias area: area
            width: 300
            height: 120
            contentHeight: 1400
            StorybookTextField { id: upperField; y: 0; width: 200 }
            StorybookTextField { id: lowerField; y: 800; width: 200 }
            ScrollView {
                y: 1200
                width: 200
                height: 90
                TextArea {
                    id: area
                    text: "一\n二\n三\n四\n五\n六\n七\n八"
                }
            }
        }
    }

    Component {
        id: frameComponent
        KeyboardFocusFrame {}
    }

    TestCase {
        name: "KeyboardFocus"
        when: windowShown

        function test_returnAndEnterPressTheFocusedButton_data() {
            return [
                { tag: "Return", key: Qt.Key_Return, modifiers: Qt.NoModifier, clicks: 1 },
                { tag: "Enter", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier, clicks: 1 },
                { tag: "Space", key: Qt.Key_Space, modifiers: Qt.NoModifier, clicks: 1 },
                { tag: "Ctrl+Return is a shortcut of its own", key: Qt.Key_Return, modifiers: Qt.ControlModifier, clicks: 0 },
            ]
        }
        function test_returnAndEnterPressTheFocusedButton(data) {
            const buttons = createTemporaryObject(buttonsComponent, root)
            buttons.first.forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key, data.modifiers)
            compare(buttons.firstClicks, data.clicks)
            compare(buttons.secondClicks, 0)
        }

        function test_returnInAFieldPressesNoButton() {
            const buttons = createTemporaryObject(buttonsComponent, root)
            buttons.field.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(buttons.firstClicks + buttons.secondClicks, 0)
        }

        function test_returnOnADisabledButtonDoesNothing() {
            const buttons = createTemporaryObject(buttonsComponent, root)
            buttons.first.forceActiveFocus(Qt.TabFocusReason)
            buttons.first.enabled = false
            keyClick(Qt.Key_Return)
            compare(buttons.firstClicks, 0)
        }

        function test_arrowsMoveBetweenTheRowsOnly() {
            const list = createTemporaryObject(rowsComponent, root)
            list.rows.itemAt(0).forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Down)
            verify(list.rows.itemAt(1).activeFocus)
            keyClick(Qt.Key_Down)
            verify(list.rows.itemAt(2).activeFocus)
            // The last row keeps the keyboard: the button after the rows is no row.
            keyClick(Qt.Key_Down)
            verify(list.rows.itemAt(2).activeFocus)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            verify(list.rows.itemAt(0).activeFocus)
            keyClick(Qt.Key_Up)
            verify(list.rows.itemAt(0).activeFocus)
            // Moved by the keyboard, the row shows that it has the keyboard.
            verify(list.rows.itemAt(0).visualFocus)
        }

        function test_theFrameSurroundsAControlReachedByTab() {
            const buttons = createTemporaryObject(buttonsComponent, root)
            const frame = createTemporaryObject(frameComponent, root)
            buttons.first.forceActiveFocus(Qt.MouseFocusReason)
            keyClick(Qt.Key_Tab)
            verify(buttons.second.activeFocus)
            tryVerify(() => frame.visible)
            const place = buttons.second.mapToItem(frame.parent, 0, 0, buttons.second.width, buttons.second.height)
            verify(frame.x < place.x && frame.x + frame.width > place.x + place.width)
            verify(frame.y < place.y && frame.y + frame.height > place.y + place.height)
        }

        function test_theFrameLeavesAControlFocusedByAClickOrAField() {
            const buttons = createTemporaryObject(buttonsComponent, root)
            const frame = createTemporaryObject(frameComponent, root)
            mouseClick(buttons.second)
            verify(buttons.second.activeFocus)
            verify(!frame.visible)
            buttons.field.forceActiveFocus(Qt.TabFocusReason)
            verify(!frame.visible)
        }

        function test_aTextFieldReachedByTabScrollsIntoView() {
            const page = createTemporaryObject(fieldsComponent, root)
            createTemporaryObject(frameComponent, root)
            page.upper.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(page.lower.activeFocus)
            tryVerify(() => page.contentY > 0)
            const place = page.lower.mapToItem(page, 0, 0, page.lower.width, page.lower.height)
            verify(place.y >= 0 && place.y + place.height <= page.height)
        }

        // The box of a text area in its own scroll view shows, and inside it the cursor.
        function test_aTextAreaInItsScrollViewShowsItsCursor() {
            const page = createTemporaryObject(fieldsComponent, root)
            createTemporaryObject(frameComponent, root)
            page.area.cursorPosition = page.area.length
            page.area.forceActiveFocus(Qt.TabFocusReason)
            tryVerify(() => page.contentY > 1000)
            const box = page.area.parent.parent
            const shown = box.mapToItem(page, 0, 0, box.width, box.height)
            verify(shown.y >= 0 && shown.y + shown.height <= page.height, JSON.stringify(shown))
            const cursor = page.area.mapToItem(box, page.area.cursorRectangle)
            verify(cursor.y >= 0 && cursor.y + cursor.height <= box.height, JSON.stringify(cursor))
        }

        function test_aControlReachedByTabScrollsIntoView() {
            const page = createTemporaryObject(scrollingComponent, root)
            createTemporaryObject(frameComponent, root)
            page.upper.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(page.lower.activeFocus)
            tryVerify(() => page.contentY > 0)
            const place = page.lower.mapToItem(page, 0, 0, page.lower.width, page.lower.height)
            verify(place.y >= 0 && place.y + place.height <= page.height)
        }
    }
}
