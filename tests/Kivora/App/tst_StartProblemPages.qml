import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.App
import Kivora.Pairing
import KivoraAppTest

// The child home when the start opened no profile store: the keyring page, "重试", the page
// of a damaged profile file with its way to the parent area, and the warm-up once mended.
Item {
    id: root
    width: 1120
    height: 780

    Component {
        id: homeComponent
        ChildHome { anchors.fill: parent }
    }

    Component {
        id: pageComponent
        StartProblemPage {
            anchors.fill: parent
            problem: ChildSessionModel.ProfileStoreProblem
            message: "无法打开孩子档案。<b>不是标记</b>"
        }
    }

    SignalSpy { id: spy }

    TestCase {
        name: "StartProblemPages"
        when: windowShown

        function shown(item, name) {
            const found = findChild(item, name)
            verify(found !== null, name)
            return found.visible
        }

        // Clicks where the button is drawn: the layout places a button shown just now only
        // once the window renders.
        function click(item, name) {
            const button = findChild(item, name)
            verify(button !== null && button.visible, name)
            waitForRendering(item)
            mouseClick(button)
        }

        function test_1_keyringPageThenDamagedProfilesThenWarmup() {
            const home = createTemporaryObject(homeComponent, root)
            const page = findChild(home, "startProblemPage")
            compare(ChildSessionModel.startProblem, ChildSessionModel.KeychainProblem)
            verify(page.visible)
            compare(findChild(page, "startProblemMessage").text, "无法读取设备钥匙串（-25307）。")
            verify(findChild(page, "startProblemAdvice").text.indexOf("解锁默认钥匙串") >= 0)
            verify(!shown(page, "startProblemParentCenter"))

            // The warm-up under the page is out of reach: hidden from screen readers, and
            // Return goes to the page, not to the warm-up's "开始试练".
            const warmup = findChild(home, "practiceWelcome")
            verify(warmup !== null)
            verify(!warmup.visible)
            tryVerify(function () { return findChild(page, "startProblemRetry").activeFocus })
            keyClick(Qt.Key_Return)
            verify(!home.home.practicing)
            verify(page.visible)

            click(page, "startProblemRetry")
            compare(ChildSessionModel.startProblem, ChildSessionModel.ProfileStoreProblem)
            verify(page.visible)
            compare(findChild(page, "startProblemMessage").text, "无法打开孩子档案。")
            verify(findChild(page, "startProblemAdvice").text.indexOf("原样保留") >= 0)
            verify(shown(page, "startProblemParentCenter"))
            compare(ProfilesFile.text(), ProfilesFile.damagedText())

            click(page, "startProblemRetry")
            compare(ChildSessionModel.startProblem, ChildSessionModel.ProfileStoreProblem)
            compare(ProfilesFile.text(), ProfilesFile.damagedText())

            verify(ProfilesFile.write("[]"))
            click(page, "startProblemRetry")
            compare(ChildSessionModel.startProblem, ChildSessionModel.NoProblem)
            compare(ChildSessionModel.error, "")
            verify(!page.visible)
            // Nothing is set up yet: the warm-up follows.
            tryVerify(function () { return findChild(home, "practiceWelcome") !== null })
        }

        function test_2_parentButtonAsksForTheParentArea() {
            const page = createTemporaryObject(pageComponent, root)
            spy.target = page
            spy.signalName = "parentCenterRequested"
            click(page, "startProblemParentCenter")
            compare(spy.count, 1)
            compare(findChild(page, "startProblemMessage").textFormat, Text.PlainText)
        }

        // The home's state is handed the program's own pairing and parent access: a request
        // to bring the family pairing forward is taken back at once, and the sheet opens (no
        // parent PIN is set up here, so none is asked).
        function test_3_theHomeAnswersTheProgramsPairingRequest() {
            const home = createTemporaryObject(homeComponent, root)
            verify(!home.home.showPairing)
            MacPairing.showing = true
            verify(!MacPairing.showing)
            tryVerify(function () { return home.home.showPairing })
            home.home.leaveParentCenter()
        }
    }
}
