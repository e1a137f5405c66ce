import QtQuick
import QtQuick.Controls
import QtTest
import Kivora.App
import Kivora.ParentAccess
import KivoraAppTest

// The PIN pad over a shielded window: what the field keeps, the keypad, submitting, a
// refused PIN and the cancel; and the card that waits for the parent's phone.
Item {
    id: root
    width: 800
    height: 700

    // The control that asks for the PIN.
    Button {
        id: asker
        text: "家长管理"
    }

    PINShield {
        id: shield
        hostWindow: root.Window.window
    }

    TestCase {
        name: "PINPad"
        when: windowShown

        function init() {
            PINRequests.raise(root.Window.window)
            tryVerify(() => shield.card !== null && field().activeFocus)
        }

        function cleanup() {
            PINChallengeHost.cancel()
        }

        function field() { return findChild(shield.card, "pinPadInput") }
        function key(name) { return findChild(shield.card, name) }
        function press(name) { mouseClick(key(name)) }
        // Escape cancels the request, and the keyboard is back on the control that asked.
        function test_escapeGivesTheKeyboardBackToTheControlThatAsked() {
            PINChallengeHost.cancel()
            tryVerify(() => shield.card === null)
            asker.forceActiveFocus(Qt.TabFocusReason)
            PINRequests.raise(root.Window.window)
            tryVerify(() => shield.card !== null && field().activeFocus)
            keyClick(Qt.Key_Escape)
            tryVerify(() => shield.card === null)
            tryCompare(root.Window.window, "activeFocusItem", asker)
        }

        function test_typedTextKeepsOnlyDigits() {
            keyClick(Qt.Key_1)
            keyClick(Qt.Key_2)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_3)
            compare(field().text, "123")
            compare(shield.card.digits, "123")
            verify(!key("pinConfirmKey").enabled)
            keyClick(Qt.Key_Return)
            compare(PINRequests.checked, [])
            compare(field().text, "123")
        }

        function test_theKeypadTakesSixDigitsAtMost() {
            for (const digit of ["7", "8", "9", "4", "5", "6", "1"])
                press("pinKey" + digit)
            compare(field().text, "789456")
            press("pinBackspaceKey")
            compare(field().text, "78945")
            verify(key("pinConfirmKey").enabled)
            press("pinConfirmKey")
            tryCompare(PINRequests, "outcomes", [true])
            compare(PINRequests.checked, ["78945"])
        }

        function test_aRefusedPINEmptiesTheFieldAndShowsWhy() {
            for (const digit of ["1", "1", "1", "1"])
                keyClick(digit)
            keyClick(Qt.Key_Return)
            const message = findChild(shield.card, "parentPINMessage")
            tryCompare(message, "text", "管理员 PIN 不正确。")
            compare(field().text, "")
            verify(field().activeFocus)
            keyClick(Qt.Key_2)
            compare(message.text, "管理员 PIN 不正确。")
            compare(PINRequests.outcomes, [])
        }

        function test_thePhoneCardWaitsUntilItIsClosed() {
            PINChallengeHost.cancel()
            PINRequests.raisePhone()
            tryVerify(() => shield.card !== null && shield.card.objectName === "phoneWaitCard")
            const close = findChild(shield.card, "phoneWaitClose")
            compare(close.text, "取消申请")
            PINChallengeHost.expire(PINChallengeHost.requestID)
            tryCompare(findChild(shield.card, "phoneWaitMessage"), "text", "本次申请已过期，请关闭后重新申请。")
            compare(close.text, "关闭")
            compare(PINRequests.outcomes, [])
            mouseClick(close)
            tryCompare(PINRequests, "outcomes", [false])
        }

        function test_escapeCancels() {
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_Escape)
            tryCompare(PINRequests, "outcomes", [false])
            compare(PINRequests.checked, [])
            tryVerify(() => shield.card === null)
        }
    }
}
