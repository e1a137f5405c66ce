import QtQuick
import QtQuick.Controls
import QtTest
import Kivora.App
import KivoraParentCenterTest

// The settings window's locked parent settings: the locked card, the recovery form with
// and without the security question, the recovery save's refusal without "忘记 PIN", and a
// hidden window locking again. The parent PIN "2468" is set up.
Item {
    id: scene
    width: 880
    height: 580

    Component {
        id: windowComponent
        SettingsWindow {}
    }

    TestCase {
        name: "LockedParentSettings"
        when: windowShown

        function init() {
            ParentPINRecord.store(false)
        }

        function showWindow() {
            const window = createTemporaryObject(windowComponent, scene)
            verify(window)
            window.show()
            tryVerify(() => window.visible)
            return window
        }

        function openWindow() {
            const window = showWindow()
            window.requestActivate()
            tryVerify(() => window.active)
            const locked = findChild(window.contentItem, "lockedParentSettings")
            verify(locked)
            return locked
        }

        function press(item, name) {
            const button = findChild(item, name)
            verify(button, name)
            tryVerify(() => button.visible && button.width > 0)
            mouseClick(button)
        }

        function test_opensOnTheLockedCard() {
            const locked = openWindow()
            verify(findChild(locked, "lockedCard").visible)
            verify(!findChild(locked, "unlockedCentre").active)
            verify(!findChild(locked, "recoveryForm").active)
            verify(findChild(locked, "unlockButton").visible)
            verify(!findChild(locked, "recoverPINEntryButton").visible)
        }

        function test_recoveryFormOffersTheQuestionOnlyWithABoundFingerprint_data() {
            return [
                { tag: "no fingerprint", withQuestion: false },
                { tag: "question and fingerprint", withQuestion: true },
            ]
        }

        function test_recoveryFormOffersTheQuestionOnlyWithABoundFingerprint(data) {
            ParentPINRecord.store(data.withQuestion)
            const locked = openWindow()
            press(locked, "startRecoveryButton")
            const form = findChild(locked, "recoveryForm")
            tryVerify(() => form.item !== null)
            verify(!findChild(locked, "lockedCard").visible)
            const questionSwitch = findChild(form.item, "useQuestionSwitch")
            compare(questionSwitch.visible, data.withQuestion)
            // The editor is in its change mode with the reset path offered.
            verify(findChild(form.item, "当前 PIN").visible)
            compare(findChild(form.item, "pinEditorSecondary").text, "忘记 PIN")
            if (data.withQuestion) {
                mouseClick(questionSwitch)
                verify(locked.settings.useQuestion)
                compare(findChild(form.item, "recoveryQuestion").text, "第一只玩具叫什么？")
                verify(findChild(form.item, "安全问题答案").visible)
            }
            press(form.item, "cancelRecoveryButton")
            tryVerify(() => findChild(locked, "lockedCard").visible)
        }

        function test_savingWithoutForgetPINIsRefused() {
            const locked = openWindow()
            press(locked, "startRecoveryButton")
            const form = findChild(locked, "recoveryForm")
            tryVerify(() => form.item !== null)
            for (const name of ["新 PIN（4–6 位数字）", "再次输入新 PIN"]) {
                const field = findChild(form.item, name)
                field.forceActiveFocus()
                tryVerify(() => field.activeFocus)
                keyClick(Qt.Key_1)
                keyClick(Qt.Key_3)
                keyClick(Qt.Key_5)
                keyClick(Qt.Key_7)
            }
            press(form.item, "pinEditorPrimary")
            const message = findChild(form.item, "pinEditorMessage")
            tryCompare(message, "text", "请选择忘记 PIN，再验证系统管理员身份。", 5000)
            verify(message.visible)
            verify(locked.settings.recovery)
        }

        function test_hidingTheWindowLocksIt() {
            const window = showWindow()
            const locked = findChild(window.contentItem, "lockedParentSettings")
            press(locked, "startRecoveryButton")
            verify(locked.settings.recovery)
            window.hide()
            tryVerify(() => !locked.settings.recovery)
            window.show()
            tryVerify(() => findChild(locked, "lockedCard").visible)
        }
    }
}
