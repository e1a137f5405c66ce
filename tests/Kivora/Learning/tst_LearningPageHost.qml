import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.Learning
import Kivora.Practice
import KivoraTest

// The learning window around its pages: the ledger-recovery notice in place of the rewards
// and videos pages of a child kept only on this computer, the recovery banner across the
// whole window, the rewards page without a training database, and the modules this
// program does not have yet.
Item {
    id: root
    width: 1100
    height: 720

    Component {
        id: viewComponent
        TrainingView {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "LearningPageHost"
        when: windowShown

        function makeView(profileID) {
            const view = createTemporaryObject(viewComponent, root, { profileID: profileID })
            verify(view)
            return view
        }

        function shownPage(view) {
            const loader = findChild(view, "pageView")
            tryVerify(() => loader.status === Loader.Ready || loader.sourceComponent === null)
            return loader.item
        }

        // Each page of the window opens its own view, and the page made is that view's. (The
        // messages page lives in the application's module, which this test does not load.)
        function test_eachPageOpensItsOwnView_data() {
            return [
                { tag: "today", page: LearningStates.Today, view: LearningPageSwitch.Today, made: "todayPage" },
                { tag: "typing", page: LearningStates.Typing, view: LearningPageSwitch.TypingCourse,
                  made: "typingCourseOverview" },
                { tag: "rewards", page: LearningStates.Rewards, view: LearningPageSwitch.Rewards,
                  made: "rewardDashboardPage" },
                { tag: "videos", page: LearningStates.Videos, view: LearningPageSwitch.Videos, made: "videosPage" },
                { tag: "reading", page: LearningStates.Reading, view: LearningPageSwitch.Reading, made: "readingPage" },
                { tag: "vocabulary", page: LearningStates.Vocabulary, view: LearningPageSwitch.Vocabulary,
                  made: "vocabularyPage" },
                { tag: "dictionary", page: LearningStates.Dictionary, view: LearningPageSwitch.Dictionary,
                  made: "dictionaryPage" },
                { tag: "family", page: LearningStates.ConnectFamily, view: LearningPageSwitch.Family,
                  made: "familyPanel" },
                { tag: "files", page: LearningStates.Files, view: LearningPageSwitch.Files, made: "filesPage" }
            ]
        }
        function test_eachPageOpensItsOwnView(data) {
            const window = LearningTest.newWindow("齐齐")
            const view = makeView(window.profileID)
            const pane = findChild(view, "learningPageSwitch")
            // From another page first, so each row is a real change of view.
            const start = data.page === LearningStates.Files ? LearningStates.Today : LearningStates.Files
            view.viewState.openPage(start)
            tryVerify(() => shownPage(view) !== null)
            view.viewState.openPage(data.page)
            tryCompare(view.model, "page", data.page)
            compare(pane.shownView, data.view)
            tryCompare(pane, "loadedView", data.view)
            tryVerify(() => shownPage(view) && shownPage(view).objectName === data.made, 10000)
        }

        // The window's first page is there as soon as the view is made, so the window's
        // first picture shows it; the pages opened later are made between frames.
        function test_firstPageIsMadeWithTheView() {
            const window = LearningTest.newWindow("小林")
            const view = makeView(window.profileID)
            const loader = findChild(view, "pageView")
            compare(view.model.page, LearningStates.Today)
            compare(loader.status, Loader.Ready)
            verify(loader.item !== null)
            compare(loader.asynchronous, true)
        }

        function test_recoveryNoticeTakesThePlaceOfTheRewardsAndVideosPages() {
            const window = LearningTest.newWindow("安安")
            LearningTest.markWalletDamaged(window, true)
            const view = makeView(window.profileID)
            for (const page of [LearningStates.Rewards, LearningStates.Videos]) {
                view.viewState.openPage(page)
                tryCompare(view.model, "page", page)
                tryVerify(() => shownPage(view) && shownPage(view).objectName === "walletRecoveryNotice",
                          1000, "page " + page)
                compare(findChild(view, "rewardDashboardPage"), null)
                compare(findChild(view, "moduleNotice"), null)
            }
            view.viewState.openPage(LearningStates.Typing)
            tryVerify(() => shownPage(view) && shownPage(view).objectName !== "walletRecoveryNotice")

            LearningTest.markWalletDamaged(window, false)
            view.viewState.openPage(LearningStates.Rewards)
            tryVerify(() => shownPage(view) && shownPage(view).objectName === "rewardDashboardPage")
        }

        function test_recoveryBannerSpansTheWholeWindow() {
            const window = LearningTest.newWindow("宁宁")
            LearningTest.markWalletDamaged(window, true)
            const view = makeView(window.profileID)
            const banner = findChild(view, "walletRecoveryBanner")
            tryCompare(banner, "visible", true)
            compare(banner.mapToItem(view, 0, 0).x, 0)
            compare(banner.mapToItem(view, 0, 0).y, 0)
            compare(banner.width, view.width)
            LearningTest.markWalletDamaged(window, false)
        }

        function test_rewardsPageWithoutATrainingDatabaseShowsNothing() {
            const view = makeView(LearningTest.newChildWithoutStore("乐乐"))
            view.viewState.openPage(LearningStates.Rewards)
            tryCompare(view.model, "page", LearningStates.Rewards)
            compare(view.model.hasStore, false)
            compare(shownPage(view), null)
            compare(findChild(view, "moduleNotice"), null)
        }

        // The window's dialogs are the design system's cards, not the standard grey ones.
        function test_dialogsTakeTheDesignSystemsLook() {
            const window = LearningTest.newWindow("静静")
            const view = makeView(window.profileID)
            for (const name of ["leaveDialog", "saveFailureAlert"]) {
                const dialog = findChild(view, name)
                verify(dialog, name)
                compare(dialog.background.objectName, "dialogBackground", name)
                compare(dialog.background.color, EnvironmentValues.kivoraPalette.card, name)
            }
            compare(findChild(view, "confirmLeaveButton").background.objectName, "buttonBackground")
        }

        // A module this program does not have yet shows that it is closed, and nothing
        // that promises a way to open it.
        // The files page opens for the signed-in child: empty until files arrive.
        function test_theFilesPageOpensForTheChild() {
            const window = LearningTest.newWindow("文文")
            const view = makeView(window.profileID)
            view.viewState.openPage(LearningStates.Files)
            tryVerify(() => shownPage(view) && shownPage(view).objectName === "filesPage")
            const page = shownPage(view)
            verify(!page.managing)
            const empty = findChild(page, "filesEmptyState")
            tryVerify(() => empty.visible)
            compare(empty.title, "还没有学习资料")
            compare(empty.subtitle, "点击“上传文件”添加电脑上的学习资料。")
            compare(findChild(page, "addFilesButton").text, "上传文件")
        }

        // A page change is answered at once by the opening indicator; the page is made
        // after the frame that shows it. The window's first page is made at once.
        function test_aPageChangeShowsTheOpeningIndicatorBeforeThePage() {
            const window = LearningTest.newWindow("亮亮")
            const view = makeView(window.profileID)
            const loader = findChild(view, "pageView")
            verify(loader.sourceComponent !== null || loader.source.toString() !== "")
            tryVerify(() => shownPage(view) !== null)
            const indicator = findChild(view, "pageOpening")
            view.viewState.openPage(LearningStates.Files)
            compare(view.model.page, LearningStates.Files)
            verify(indicator.visible)
            compare(loader.source.toString(), "")
            compare(loader.item, null)
            tryVerify(() => shownPage(view) && shownPage(view).objectName === "filesPage")
            tryCompare(indicator, "visible", false)
        }

        // The videos page shows the child's video library, its sections first.
        function test_theVideosPageShowsTheChildsLibrary() {
            const window = LearningTest.newWindow("平平")
            const view = makeView(window.profileID)
            view.viewState.openPage(LearningStates.Videos)
            tryVerify(() => shownPage(view) && shownPage(view).objectName === "videosPage")
            const loader = findChild(shownPage(view), "videosLoader")
            tryVerify(() => loader.status === Loader.Ready, 10000)
            const sections = findChild(loader.item, "sectionPicker")
            verify(sections)
            compare(sections.selection, 0)
        }
    }
}
