import QtQuick
import QtQuick.Controls
import QtTest
import Kivora.App
import Kivora.DesignSystem
import KivoraTest
import Kivora.ParentCenter
import Kivora.ParentAccess
import KivoraSecurityTest

// The security page's states: the first-run page, an unreadable PIN record, the entry
// picker, the learning lock, the login item, the recovery question and the sync problem.
Item {
    id: scene
    width: 900
    height: 1400

    Component {
        id: pageComponent
        MacGeneral {
            anchors.fill: parent
        }
    }

    Component {
        id: setupComponent
        MacGeneral {
            anchors.fill: parent
            setup: true
        }
    }

    // The page inside the learning window, whose controls read in the larger learning font.
    Component {
        id: learningWindowComponent
        ApplicationWindow {
            property alias page: page
            width: 900
            height: 1100
            visible: true
            font: DesignSystemFonts.learningFont
            MacGeneral {
                id: page
                anchors.fill: parent
            }
        }
    }

    Component {
        id: spyComponent
        SignalSpy {
            signalName: "didInitialize"
        }
    }

    TestCase {
        name: "MacGeneral"
        when: windowShown

        // Fields and switch labels read in the page's font, whole, also where the window
        // around the page reads in the learning font.
        function test_fieldsAndSwitchesReadInThePagesFont() {
            const window = createTemporaryObject(learningWindowComponent, scene)
            verify(window)
            waitForRendering(window.contentItem)
            const pageText = childWithText(window.page.contentItem, "进入管理中心")
            verify(pageText)
            for (const name of ["questionField", "answerField", "touchSwitch", "learningLockSwitch"]) {
                const control = findChild(window.page, name)
                verify(control, name)
                compare(control.font.pixelSize, pageText.font.pixelSize, name)
                compare(control.font.pointSize, pageText.font.pointSize, name)
                compare(control.font.family, pageText.font.family, name)
            }
            const question = findChild(window.page, "questionField")
            question.text = "第一只玩具叫什么？"
            verify(question.height >= question.contentHeight + question.topPadding + question.bottomPadding,
                   "the field is " + question.height + " high for " + question.contentHeight)
            // Fields fill their card, and long texts wrap inside it.
            const lockSection = findChild(window.page, "learningLockSection")
            const recovery = findChild(window.page, "recoverySection")
            verify(question.width > recovery.width / 2, "the field is " + question.width + " wide")
            const lockNote = textStartingWith(lockSection, "锁定时学习窗口占满屏幕")
            verify(lockNote)
            verify(lockNote.mapToItem(lockSection, lockNote.width, 0).x <= lockSection.width,
                   "the learning lock's note leaves its card")
            const screen = grabImage(window.contentItem)
            screen.save(TestSupport.outputPath("security-page-in-learning-window.png"))
        }

        function init() {
            Arrange.removeRecord()
            Arrange.setEntryItem("")
            Arrange.setPINProblem("")
            Arrange.setLoginItem("none")
            Arrange.clearMessage()
        }

        function open(component, properties) {
            const page = createTemporaryObject(component || pageComponent, scene, properties || {})
            verify(page)
            return page
        }

        function textStartingWith(item, start) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (typeof child.text === "string" && child.text.startsWith(start))
                    return child
                const found = textStartingWith(child, start)
                if (found)
                    return found
            }
            return null
        }

        function childWithText(item, text) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.text === text)
                    return child
                const found = childWithText(child, text)
                if (found)
                    return found
            }
            return null
        }

        function shown(page, name) {
            const item = findChild(page, name)
            verify(item, name)
            return item.visible
        }

        function test_firstRunPageShowsTheIntroAndTheWaysOn() {
            let pairingOpened = 0
            const page = open(setupComponent, { openPairing: () => ++pairingOpened })
            verify(shown(page, "setupIntro"))
            for (const section of ["verificationSection", "startupSection", "learningLockSection", "recoverySection"])
                verify(!shown(page, section), section)
            verify(shown(page, "quitButton"))
            verify(!shown(page, "recordProblem"))
            verify(shown(page, "connectFamilyButton"))
            mouseClick(findChild(page, "connectFamilyButton"))
            compare(pairingOpened, 1)

            const withoutPairing = open(setupComponent)
            verify(!shown(withoutPairing, "connectFamilyButton"))
        }

        function test_pinEditorOffersRecoveryOnlyOnTheSettingsPage_data() {
            return [
                { tag: "first-run page, no PIN", pin: false, setup: true, current: false, forgot: false },
                { tag: "first-run page, PIN", pin: true, setup: true, current: true, forgot: false },
                { tag: "settings page, PIN", pin: true, setup: false, current: true, forgot: true },
            ]
        }

        function test_pinEditorOffersRecoveryOnlyOnTheSettingsPage(data) {
            if (data.pin)
                Arrange.storePIN(true)
            const page = open(data.setup ? setupComponent : pageComponent)
            const editor = findChild(page, "pinEditor")
            verify(editor.visible)
            compare(editor.form.showsCurrent, data.current)
            compare(findChild(editor, "pinEditorSecondary").visible, data.forgot)
            if (data.forgot)
                compare(findChild(editor, "pinEditorSecondary").text, "忘记 PIN")
        }

        function test_firstPINSavedOnTheFirstRunPageShowsTheWayOn() {
            const page = open(setupComponent)
            const spy = createTemporaryObject(spyComponent, scene, { target: page })
            const form = findChild(page, "pinEditor").form
            form.newPIN = "2468"
            form.confirmation = "2468"
            form.submit()
            tryCompare(spy, "count", 1, 5000)
            verify(MacAdmin.configured)
        }

        function test_anUnreadableRecordOffersToReadAgain() {
            Arrange.storeDamagedRecord()
            const page = open()
            verify(shown(page, "recordProblem"))
            verify(!shown(page, "pinEditor"))
            verify(findChild(page, "recordProblem").children[0].text.length > 0)
            Arrange.storePIN(false)
            mouseClick(findChild(page, "rereadKeychainButton"))
            verify(!shown(page, "recordProblem"))
            verify(shown(page, "pinEditor"))
            verify(MacAdmin.configured)
        }

        function test_entryPickerFollowsTheStoredMethod_data() {
            return [
                { tag: "no item", item: "", picker: true, note: false, problem: false },
                { tag: "phone", item: "{\"phone\":{\"family\":\"6B1F39E4-1D3C-4C2B-9E55-3E8C1A2B4D03\"}}",
                  picker: true, note: true, problem: false },
                { tag: "unreadable", item: "{\"phone\":{}}", picker: false, note: false, problem: true },
            ]
        }

        function test_entryPickerFollowsTheStoredMethod(data) {
            Arrange.setEntryItem(data.item)
            const page = open()
            compare(shown(page, "entryMethodPicker"), data.picker)
            compare(shown(page, "phoneNote"), data.note)
            compare(shown(page, "entryProblem"), data.problem)
            verify(!shown(page, "pairingCheck"))
            verify(shown(page, "touchSwitch"))
        }

        function test_choosingPhoneApprovalOnAnUnpairedComputerShowsWhy() {
            const page = open()
            const picker = findChild(page, "entryMethodPicker")
            const phoneOption = childWithText(picker, "家长手机同意")
            verify(phoneOption)
            mouseClick(phoneOption)
            tryCompare(findChild(page, "entryProblem"), "text",
                       "请先在家长管理的「连接家人」中将这台电脑与家长 iPhone 配对。")
            verify(!page.general.phoneApproval)
            compare(picker.selection, false)
            verify(!shown(page, "phoneNote"))
        }

        function test_learningLockSwitchWaitsForAPIN() {
            const page = open()
            const lockSwitch = findChild(page, "learningLockSwitch")
            verify(!lockSwitch.enabled)
            verify(lockSwitch.checked)
            Arrange.storePIN(true)
            verify(lockSwitch.enabled)
            // Switched on, but no learning window is locked right now.
            verify(shown(page, "restoreLockButton"))
        }

        function test_loginItemShowsItsStatus_data() {
            return [
                { tag: "none", lines: "none", status: "尚未启用", register: true, approve: false },
                { tag: "enabled", lines: "", status: "已启用", register: false, approve: false },
                { tag: "switched off", lines: "X-GNOME-Autostart-enabled=false\n", status: "已在桌面设置中停用",
                  register: false, approve: true },
            ]
        }

        function test_loginItemShowsItsStatus(data) {
            Arrange.setLoginItem(data.lines)
            const page = open()
            compare(findChild(page, "loginStatus").text, data.status)
            compare(shown(page, "registerLoginItemButton"), data.register)
            compare(shown(page, "approveLoginItemButton"), data.approve)
        }

        function test_registeringTheLoginItemEnablesIt() {
            const page = open()
            mouseClick(findChild(page, "registerLoginItemButton"))
            compare(findChild(page, "loginStatus").text, "已启用")
            verify(!shown(page, "registerLoginItemButton"))
        }

        function typeInto(field, text) {
            field.forceActiveFocus()
            for (const character of text)
                keyClick(character)
        }

        function test_recoveryQuestionIsSavedAndTheAnswerCleared() {
            Arrange.storePIN(true)
            const page = open()
            const save = findChild(page, "saveRecoveryButton")
            const answer = findChild(page, "answerField")
            verify(!save.enabled)
            typeInto(findChild(page, "questionField"), "pet?")
            verify(!save.enabled)
            typeInto(answer, "b")
            verify(save.enabled)
            mouseClick(save)
            tryCompare(findChild(page, "loginMessage"), "text", "请填写安全问题和至少两个字的答案。", 5000)
            compare(answer.text, "b")

            typeInto(answer, "ear")
            mouseClick(save)
            tryCompare(findChild(page, "loginMessage"), "text", "本机安全问题已保存。", 5000)
            compare(answer.text, "")
            compare(findChild(page, "questionField").text, "pet?")
            verify(!save.enabled)

            // The next visit starts with the stored question.
            const again = open()
            compare(findChild(again, "questionField").text, "pet?")
        }

        function test_aFailedFamilyPINShowsItsProblem() {
            const page = open()
            verify(!shown(page, "pinSyncProblem"))
            Arrange.setPINProblem("网络不可用。")
            verify(shown(page, "pinSyncProblem"))
            compare(findChild(page, "pinSyncProblem").text, "PIN 同步失败：网络不可用。")
        }
    }
}
