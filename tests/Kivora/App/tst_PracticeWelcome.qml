import QtQuick
import QtTest
import Kivora.App
import Kivora.DesignSystem

// The first-run warm-up: the parents' two steps as parent access and profiles stand, the
// F/J trial judging each key (held keys, wrong keys and pastes only coach), real key
// presses through the page's key capture, and the completion card's two ways on.
Item {
    id: root
    width: 1120
    height: 780

    Component {
        id: welcomeComponent
        PracticeWelcome {
            id: welcome
            anchors.fill: parent
            practicing: false
            pinConfigured: false
            readyToLearn: false
            onPracticingRequested: function (value) { welcome.practicing = value }
        }
    }

    SignalSpy { id: setupSpy; signalName: "openSetup" }

    // The avatar chooser a stray Tab and Return open over the warm-up.
    ChildAvatarPicker {
        id: avatarPicker
        profileID: "00000000-0000-4000-8000-0000000000B1"
    }

    TestCase {
        name: "PracticeWelcome"
        when: windowShown

        function cleanup() {
            avatarPicker.close()
        }

        function make(pinConfigured, readyToLearn) {
            const page = createTemporaryObject(welcomeComponent, root,
                                               { pinConfigured: pinConfigured, readyToLearn: readyToLearn })
            setupSpy.target = page
            setupSpy.clear()
            return page
        }

        function stepStatus(page, step) {
            return findChild(findChild(page, "parentStep" + step), "stepStatus").text
        }

        function test_parentSteps_data() {
            return [
                { tag: "nothing set up", pin: false, ready: false, first: "待完成", second: "待完成", button: true },
                { tag: "PIN but no ready profile", pin: true, ready: false, first: "已完成", second: "待完成", button: true },
                { tag: "ready to learn", pin: true, ready: true, first: "已完成", second: "已完成", button: false }
            ]
        }

        function test_parentSteps(data) {
            const page = make(data.pin, data.ready)
            compare(stepStatus(page, 1), data.first)
            compare(stepStatus(page, 2), data.second)
            compare(findChild(page, "openSetupButton").visible, data.button)
            // No key capture on the intro.
            compare(findChild(page, "warmupKeyCapture"), null)
        }

        function test_keyJudging_data() {
            return [
                { tag: "f j f j", keys: [["f", false], ["j", false], ["f", false], ["j", false]], index: 4, hint: "" },
                { tag: "f twice", keys: [["f", false], ["f", false]], index: 1, hint: "再找找亮起来的 J 键。" },
                { tag: "held f", keys: [["f", false], ["f", true]], index: 1, hint: "松开按键，再轻按一次。" },
                { tag: "held first key", keys: [["f", true]], index: 0, hint: "松开按键，再轻按一次。" },
                { tag: "wrong then right", keys: [["k", false], ["f", false]], index: 1, hint: "" },
                { tag: "keys after the end", keys: [["f", false], ["j", false], ["f", false], ["j", false], ["x", false]],
                  index: 4, hint: "" }
            ]
        }

        function test_keyJudging(data) {
            const page = make(true, true)
            page.start()
            for (const [key, repeat] of data.keys)
                page.handleKey(key, repeat)
            compare(page.index, data.index)
            compare(page.hint, data.hint)
            compare(page.completed, data.index === 4)
        }

        function test_trialCardAndRealKeys() {
            const page = make(false, false)
            mouseClick(findChild(page, "startTrialButton"))
            verify(page.practicing)
            compare(findChild(page, "trialInstruction").text, "用左手食指按 F")
            compare(findChild(page, "trialProgressText").text, "第 1 / 4 下")
            compare(findChild(page, "trialProgress").Accessible.name, "第 1 下，共四下")
            verify(findChild(page, "warmupKeyCapture") !== null)

            keyClick(Qt.Key_F)
            compare(page.index, 1)
            compare(findChild(page, "trialInstruction").text, "用右手食指按 J")
            verify(findChild(findChild(page, "trialCell0"), "doneMark").visible)
            keyClick(Qt.Key_V, Qt.ControlModifier)
            compare(page.hint, "请在键盘上轻按提示的字母。")
            compare(page.index, 1)
            keyClick(Qt.Key_J)
            compare(page.hint, "")
            keyClick(Qt.Key_F)
            keyClick(Qt.Key_J)
            compare(page.index, 4)
            verify(findChild(page, "completionCard") !== null)

            // Not ready: the completion asks the parents; "再练一次" starts at the first key.
            compare(findChild(page, "finishButton").text, "请家长开启正式练习")
            mouseClick(findChild(page, "finishButton"))
            compare(setupSpy.count, 1)
            verify(page.practicing)
            mouseClick(findChild(page, "againButton"))
            compare(page.index, 0)
            verify(findChild(page, "trialCard") !== null)
        }

        function test_readyCompletionLeavesTheTrial() {
            const page = make(true, true)
            page.start()
            for (const key of ["f", "j", "f", "j"])
                page.handleKey(key, false)
            tryVerify(function () { return findChild(page, "finishButton") !== null })
            compare(findChild(page, "finishButton").text, "开始正式练习")
            mouseClick(findChild(page, "finishButton"))
            verify(!page.practicing)
            compare(setupSpy.count, 0)
        }

        // Return on the focused "前往家长设置" opens the set-up, as Space does; the page's
        // Return for the trial waits for a key no control has taken.
        function test_returnOnTheFocusedSetUpButtonOpensTheSetUp() {
            const page = make(false, false)
            root.Window.window.requestActivate()
            tryVerify(() => root.Window.active)
            const button = findChild(page, "openSetupButton")
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(setupSpy.count, 1)
            verify(!page.practicing, "Return started the trial instead")
        }

        // Under a sheet the trial counts no key; Escape closes the sheet and the keys count again.
        function test_theTrialTakesNoKeysUnderASheet() {
            const page = make(true, true)
            root.Window.window.requestActivate()
            tryVerify(() => root.Window.active)
            page.start()
            tryVerify(() => findChild(page, "warmupKeyCapture") !== null)
            avatarPicker.open()
            tryVerify(() => avatarPicker.opened)
            keyClick(Qt.Key_F)
            keyClick(Qt.Key_J)
            compare(page.index, 0)
            compare(page.hint, "")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !avatarPicker.visible)
            keyClick(Qt.Key_F)
            compare(page.index, 1)
        }

        function test_returnStartsTheTrial() {
            const page = make(false, false)
            keyClick(Qt.Key_Return)
            verify(page.practicing)
            compare(page.index, 0)
        }
    }
}
