import QtQuick
import QtQuick.Controls
import QtTest
import Kivora.Navigation

// The menu bar opened, walked and closed with the keyboard alone.
Item {
    id: root
    width: 480
    height: 320

    Component {
        id: barComponent
        KeyboardMenuBar {
            property alias first: first
            property alias second: second
            property int triggeredSettings: 0
            width: root.width
            letters: ["K", "G"]

            Menu {
                id: first
                title: "Kivora"
                Action { text: "检查更新…" }
                Action { text: "设置…"; onTriggered: ++triggeredSettings }
            }
            Menu {
                id: second
                title: "前往"
                Action { text: "后退" }
                Action { text: "前进" }
            }
        }
    }

    Button {
        id: elsewhere
        objectName: "elsewhere"
        y: 200
        text: "页面上的按钮"
    }

    TestCase {
        name: "KeyboardMenuBar"
        when: windowShown

        function makeBar() {
            const bar = createTemporaryObject(barComponent, root)
            verify(bar)
            elsewhere.forceActiveFocus()
            return bar
        }

        function test_aMenusKeyOpensIt_data() {
            return [
                { tag: "F10", key: Qt.Key_F10, modifiers: Qt.NoModifier, menu: "first" },
                { tag: "Alt+K", key: Qt.Key_K, modifiers: Qt.AltModifier, menu: "first" },
                { tag: "Alt+G", key: Qt.Key_G, modifiers: Qt.AltModifier, menu: "second" }
            ]
        }

        function test_aMenusKeyOpensIt(data) {
            const bar = makeBar()
            keyClick(data.key, data.modifiers)
            tryCompare(bar[data.menu], "opened", true)
            verify(!bar[data.menu === "first" ? "second" : "first"].opened)
            keyClick(Qt.Key_Escape)
            tryCompare(bar[data.menu], "opened", false)
            // The keyboard is back where it was.
            tryVerify(() => elsewhere.activeFocus)
        }

        // Down walks the entries, Return triggers one; Right moves to the next menu.
        function test_theArrowsWalkTheMenus() {
            const bar = makeBar()
            keyClick(Qt.Key_F10)
            tryCompare(bar.first, "opened", true)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(bar.first.currentIndex, 1)
            keyClick(Qt.Key_Return)
            tryCompare(bar.first, "opened", false)
            compare(bar.triggeredSettings, 1)

            keyClick(Qt.Key_F10)
            tryCompare(bar.first, "opened", true)
            keyClick(Qt.Key_Right)
            tryCompare(bar.second, "opened", true)
            tryCompare(bar.first, "opened", false)
            keyClick(Qt.Key_Left)
            tryCompare(bar.first, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(bar.first, "opened", false)
            tryVerify(() => elsewhere.activeFocus)
        }

        // A screen reader hears each menu's key after its title.
        function test_theTitlesSayTheirKeys() {
            const bar = makeBar()
            compare(bar.itemAt(0).Accessible.description, "Alt+K")
            compare(bar.itemAt(1).Accessible.description, "Alt+G")
        }
    }
}
