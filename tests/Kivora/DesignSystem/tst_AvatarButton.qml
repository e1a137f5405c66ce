import QtQuick
import QtQuick.Controls
import QtTest
import Kivora.DesignSystem

// The avatar button's tooltip shows only while its window is active: a window opened over
// the button takes the pointer without the button hearing that it left.
Item {
    id: root
    width: 300
    height: 200

    ChildAvatarButton {
        id: button
        x: 20
        y: 20
        profileID: "00000000-0000-4000-8000-0000000000A1"
    }

    Component {
        id: otherWindow
        // A window of its own, like the settings window: not a child of the button's.
        Window {
            width: 200
            height: 100
            transientParent: null
            visible: true
        }
    }

    TestCase {
        name: "AvatarButton"
        when: windowShown

        function test_tooltipGoesWhenAnotherWindowOpens() {
            const tip = findChild(button, "avatarToolTip")
            verify(tip)
            root.Window.window.requestActivate()
            tryVerify(() => root.Window.active)
            mouseMove(button, button.width / 2, button.height / 2)
            tryVerify(() => button.hovered)
            tryCompare(tip, "visible", true)

            const other = createTemporaryObject(otherWindow, null)
            // Asked again until the new window is shown and takes the focus.
            tryVerify(() => {
                other.requestActivate()
                return other.active
            }, 5000)
            verify(!root.Window.active)
            verify(button.hovered)
            tryCompare(tip, "visible", false)
        }
    }
}
