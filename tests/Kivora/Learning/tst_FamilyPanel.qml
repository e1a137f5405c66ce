import QtQuick
import QtQuick.Controls
import QtTest
import Kivora.DesignSystem
import Kivora.Learning
import Kivora.Practice
import KivoraTest

// The learning window's "连接家人" page: a child learning only here asks for the family
// pairing; a linked child chooses Go on 9 lines with real clicks and keys and sends the
// invitation, which opens the family table and goes to it; the page in every theme at the
// window's minimum size is saved as family-<state>-<theme>.png for a person to look at.
Item {
    id: root
    width: 920
    height: 640

    Component {
        id: viewComponent
        TrainingView {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "FamilyPanel"
        when: windowShown

        function cleanupTestCase() {
            EnvironmentValues.kivoraPalette = EnvironmentValues.paletteFor("warmLight")
        }

        function openFamilyPage(window) {
            return familyPanelOf(createTemporaryObject(viewComponent, root, { profileID: window.profileID }))
        }

        function familyPanelOf(view) {
            verify(view)
            view.viewState.openPage(LearningStates.ConnectFamily)
            tryCompare(view.model, "page", LearningStates.ConnectFamily)
            const loader = findChild(view, "pageView")
            tryVerify(() => loader.item && loader.item.objectName === "familyPanel")
            verify(waitForRendering(loader.item))
            return loader.item
        }

        function shown(panel, name) {
            const item = findChild(panel, name)
            verify(item, name)
            return item.visible
        }

        function click(panel, name) {
            const item = findChild(panel, name)
            verify(item, name)
            tryVerify(() => item.visible && item.width > 0, 1000, name)
            mouseClick(item)
        }

        function test_childLearningHereAsksForThePairing() {
            LearningTest.resetPairingRequest()
            const panel = openFamilyPage(LearningTest.newWindow("乐乐"))
            verify(shown(panel, "localOnlyText"))
            compare(findChild(panel, "localOnlyText").text,
                    "你正在本机学习。想和家人聊天或邀请家长下棋时，可以请家长连接 iPhone 并分配孩子档案。")
            verify(!shown(panel, "familyMessagesButton"))
            verify(!shown(panel, "inviteHeader"))
            verify(!shown(panel, "invitationButton"))
            verify(!LearningTest.pairingRequested())
            click(panel, "askForPairingButton")
            verify(LearningTest.pairingRequested())
        }

        function test_linkedChildWaitsForTheFamilySync() {
            const window = LearningTest.newWindow("安安")
            LearningTest.linkToFamily(window)
            const panel = openFamilyPage(window)
            verify(!shown(panel, "localOnlyText"))
            verify(shown(panel, "familyMessagesButton"))
            verify(shown(panel, "inviteHeader"))
            const button = findChild(panel, "invitationButton")
            verify(button.visible)
            compare(button.enabled, false)
            compare(button.text, "发送邀请到家长手机")
            verify(shown(panel, "invitationNote"))
            compare(findChild(panel, "invitationNote").text, "家庭同步后就能发送邀请。")
        }

        function test_goInvitationOpensTheFamilyTableAndGoesToIt() {
            const window = LearningTest.newWindow("小明")
            LearningTest.linkToFamily(window)
            const view = createTemporaryObject(viewComponent, root, { profileID: window.profileID })
            tryVerify(() => view.model && view.model.hasStore)
            LearningTest.assignBoardTables(view.viewState)
            const panel = familyPanelOf(view)
            verify(!shown(panel, "invitationNote"))
            verify(!shown(panel, "goSizePicker"))

            // Go is the last game of the picker.
            const games = findChild(panel, "invitationGamePicker")
            click(panel, "invitationGamePicker")
            tryVerify(() => games.popup.opened)
            for (let i = 0; i < 6; ++i)
                keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(games, "currentText", "围棋")
            tryVerify(() => shown(panel, "goSizePicker"))
            const sizes = findChild(panel, "goSizePicker")
            compare(sizes.currentText, "19 路")
            click(panel, "goSizePicker")
            tryVerify(() => sizes.popup.opened)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            tryCompare(sizes, "currentText", "9 路")

            click(panel, "invitationButton")
            compare(LearningTest.boardRoomKinds(window), ["go"])
            tryCompare(view.model, "page", LearningStates.Games)
        }

        function test_pageInEveryTheme_data() {
            return [{ tag: "warmLight" }, { tag: "eyeCareGreen" }, { tag: "cozyNight" }]
        }
        function test_pageInEveryTheme(data) {
            EnvironmentValues.kivoraPalette = EnvironmentValues.paletteFor(data.tag)
            const localView = viewComponent.createObject(root, { profileID: LearningTest.newWindow("宁宁").profileID })
            familyPanelOf(localView)
            wait(100)
            grabImage(root).save(TestSupport.outputPath("family-local-" + data.tag + ".png"))
            localView.destroy()
            wait(0)
            const linked = LearningTest.newWindow("静静")
            LearningTest.linkToFamily(linked)
            openFamilyPage(linked)
            wait(100)
            grabImage(root).save(TestSupport.outputPath("family-linked-" + data.tag + ".png"))
        }
    }
}
