import QtQuick
import QtQuick.Controls
import QtTest
import Kivora.DesignSystem

// The keeper of a page host: after a page change, a step that replaces or hides the control
// with the keyboard, or a click, the keyboard goes where the task goes on.
Item {
    id: root
    width: 480
    height: 400

    // A page host: a button outside the pane (a side column's row) and the pane's loader.
    Component {
        id: hostComponent
        Column {
            property alias outside: outside
            property alias pane: pane
            property alias keeper: keeper
            StorybookSecondaryButton { id: outside; text: "侧栏" }
            Loader {
                id: pane
                width: 400
                height: 300
            }
            TaskFocusKeeper {
                id: keeper
                area: pane
                keepsFocus: item => item === outside
            }
        }
    }

    // A page without a word about its focus: its first control takes the keyboard.
    Component {
        id: plainPage
        Column {
            objectName: "plainPage"
            property alias first: first
            StorybookText { text: "标题" }
            StorybookSecondaryButton { id: first; text: "第一个" }
            StorybookSecondaryButton { text: "第二个" }
        }
    }

    // A page of steps, each naming the control its task goes on at; the hidden button's
    // step hides it in place.
    Component {
        id: stepsPage
        Column {
            objectName: "stepsPage"
            property int step: 0
            property alias header: header
            property alias steps: steps
            readonly property Item taskFocus: steps
            StorybookSecondaryButton { id: header; text: "返回" }
            Loader {
                id: steps
                sourceComponent: [question, feedback][parent.step]
            }
            Component {
                id: question
                Column {
                    readonly property Item taskFocus: firstChoice
                    property alias firstChoice: firstChoice
                    StorybookSecondaryButton { text: "听发音" }
                    StorybookSecondaryButton { id: firstChoice; objectName: "firstChoice"; text: "苹果" }
                }
            }
            Component {
                id: feedback
                Column {
                    property alias next: next
                    property alias resume: resume
                    StorybookSecondaryButton { id: resume; objectName: "resume"; text: "继续" }
                    StorybookSecondaryButton { id: next; objectName: "next"; text: "下一题" }
                }
            }
        }
    }

    // A form whose button is disabled once it did its work: the field beside it goes on.
    Component {
        id: formPage
        Column {
            property alias field: field
            property alias create: create
            StorybookSecondaryButton { text: "返回" }
            Column {
                StorybookTextField { id: field; objectName: "nameField"; width: 200 }
                StorybookSecondaryButton { id: create; text: "创建" }
            }
        }
    }

    TestCase {
        name: "TaskFocus"
        when: windowShown

        function host(page) {
            const made = createTemporaryObject(hostComponent, root)
            made.pane.sourceComponent = page
            return made
        }

        function test_aNewPageTakesTheKeyboardOnItsFirstControl() {
            const made = host(plainPage)
            made.pane.item.first.forceActiveFocus(Qt.TabFocusReason)
            made.pane.sourceComponent = stepsPage
            made.keeper.pageChanged()
            tryVerify(() => made.pane.item.steps.item.firstChoice.activeFocus)
            verify(made.pane.item.steps.item.firstChoice.visualFocus)
            made.pane.sourceComponent = plainPage
            made.keeper.pageChanged()
            tryVerify(() => made.pane.item.first.activeFocus)
        }

        function test_aPageChangeKeepsTheKeyboardWhereTheHostSays() {
            const made = host(plainPage)
            made.outside.forceActiveFocus(Qt.TabFocusReason)
            made.pane.sourceComponent = stepsPage
            made.keeper.pageChanged()
            wait(100)
            verify(made.outside.activeFocus)
        }

        function test_theNextStepTakesTheKeyboardWhereItsTaskGoesOn() {
            const made = host(stepsPage)
            const page = made.pane.item
            page.steps.item.firstChoice.forceActiveFocus(Qt.TabFocusReason)
            // The step after an answer names nothing: its first control.
            page.step = 1
            tryVerify(() => page.steps.item.resume.activeFocus)
            verify(page.steps.item.resume.visualFocus)
            page.step = 0
            tryVerify(() => page.steps.item.firstChoice.activeFocus)
            verify(!page.header.activeFocus)
        }

        function test_aHiddenControlHandsTheKeyboardOn() {
            const made = host(stepsPage)
            const page = made.pane.item
            page.step = 1
            page.steps.item.resume.forceActiveFocus(Qt.TabFocusReason)
            page.steps.item.resume.visible = false
            tryVerify(() => page.steps.item.next.activeFocus)
        }

        function test_aDisabledControlHandsTheKeyboardToItsNeighbours() {
            const made = host(formPage)
            const page = made.pane.item
            page.create.forceActiveFocus(Qt.TabFocusReason)
            page.create.enabled = false
            tryVerify(() => page.field.activeFocus)
        }

        // Shown again after another screen, the area takes the keyboard unless a control has it.
        function test_shownAgainTheAreaTakesTheKeyboardFromNowhere() {
            const made = host(plainPage)
            made.outside.forceActiveFocus(Qt.TabFocusReason)
            made.keeper.shown()
            wait(100)
            verify(made.outside.activeFocus)
            made.outside.visible = false
            made.keeper.shown()
            tryVerify(() => made.pane.item.first.activeFocus)
        }

        function test_afterAClickTheKeyboardMovesWithoutTheFrame() {
            const made = host(stepsPage)
            const page = made.pane.item
            mouseClick(page.steps.item.firstChoice)
            verify(page.steps.item.firstChoice.activeFocus)
            page.step = 1
            tryVerify(() => page.steps.item.resume.activeFocus)
            verify(!page.steps.item.resume.visualFocus)
        }
    }
}
