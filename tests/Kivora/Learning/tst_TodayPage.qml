import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.Learning
import Kivora.Practice
import KivoraTest

// The today page over a child's real learning window: greeting, ticket figures, the
// parent's latest reward, the route card and the module hall's page requests.
Item {
    id: root
    width: 920
    height: 640

    PageHost {
        id: host
        anchors.fill: parent
    }
    Component {
        id: todayPage
        TodayPage {}
    }
    SignalSpy {
        id: pageRequests
        signalName: "openPage"
    }

    TestCase {
        name: "TodayPage"
        when: windowShown

        function findNamed(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function openPage(window) {
            const page = createTemporaryObject(todayPage, host.pageParent,
                                               { viewState: window, x: 24, y: 24, width: host.pageWidth })
            host.pageItem = page
            pageRequests.clear()
            pageRequests.target = page
            verify(waitForRendering(page))
            return page
        }

        function test_greetingTicketsAndParentReward() {
            const window = LearningTest.newWindow("朵朵")
            LearningTest.adjust(window, 5, "主动整理了书桌")
            const page = openPage(window)
            const greeting = findNamed(page, "greetingLine").text
            verify(/^(早上好|中午好|下午好|晚上好)，朵朵$/.test(greeting), greeting)
            compare(findNamed(page, "todayTicketsText").text, "今日攒券 0 / 60 张")
            compare(findNamed(page, "balanceText").text, "5 张心愿券")

            const notice = findNamed(page, "parentRewardNotice")
            verify(notice.visible)
            compare(findNamed(notice, "praiseAmount").text, "家长奖励了你 5 张心愿券")
            compare(findNamed(notice, "praiseNote").text, "本机家长 · 主动整理了书桌")
            // A screen reader hears the same figures.
            const heard = [["greetingLine", Accessible.Heading], ["todayTicketsText", Accessible.StaticText],
                           ["balanceText", Accessible.StaticText], ["praiseAmount", Accessible.StaticText],
                           ["praiseNote", Accessible.StaticText]]
            for (const [name, role] of heard) {
                const text = findNamed(page, name)
                compare(text.Accessible.role, role, name)
                compare(text.Accessible.name, text.text, name)
            }
            mouseClick(findNamed(notice, "dismissPraiseButton"))
            tryCompare(notice, "visible", false)

            // A newer deduction comes back once.
            LearningTest.adjust(window, -2, "没有收拾玩具")
            tryCompare(notice, "visible", true)
            compare(findNamed(notice, "praiseAmount").text, "家长扣除了 2 张心愿券")
            compare(findNamed(page, "balanceText").text, "3 张心愿券")
        }

        function test_routeCardHidesAndComesBack() {
            const window = LearningTest.newWindow("乐乐")
            const page = openPage(window)
            const card = findNamed(page, "todayRouteCard")
            verify(card.visible)
            compare(findNamed(card, "routeStep1").recommended, true)
            mouseClick(findNamed(card, "hideRouteButton"))
            tryCompare(card, "visible", false)
            const show = findNamed(page, "showRouteButton")
            verify(show.visible)
            mouseClick(show)
            tryCompare(card, "visible", true)
        }

        function test_stepsAndCardsRequestTheirPages() {
            const window = LearningTest.newWindow("豆豆")
            const page = openPage(window)
            mouseClick(findNamed(findNamed(page, "todayRouteCard"), "routeStep3"))
            compare(pageRequests.signalArguments[0][0], LearningStates.Vocabulary)
            mouseClick(findNamed(page, "myRewardsButton"))
            compare(pageRequests.signalArguments[1][0], LearningStates.Rewards)
            // A locked reading card still opens its page.
            const reading = findNamed(page, "moduleCard_" + LearningStates.Reading)
            verify(reading.locked)
            mouseClick(reading)
            compare(pageRequests.signalArguments[2][0], LearningStates.Reading)
            // The typing card acts only through its buttons.
            const typing = findNamed(page, "moduleCard_" + LearningStates.Typing)
            mouseClick(typing, typing.width / 2, 20)
            compare(pageRequests.count, 3)
            mouseClick(findNamed(typing, "viewCourseButton"))
            compare(pageRequests.signalArguments[3][0], LearningStates.Typing)
        }

        // Every module has its page now: only closed content (reading, for a new child) is
        // locked, and the play cards show no lock.
        function test_lockedCardsShowTheirLock() {
            const page = openPage(LearningTest.newWindow("小林"))
            for (const module of [LearningStates.Rewards, LearningStates.Videos, LearningStates.Games]) {
                const card = findNamed(page, "moduleCard_" + module)
                verify(!card.locked)
                verify(!findNamed(card, "moduleLock").visible)
            }
            verify(findNamed(page, "moduleCard_" + LearningStates.Reading).locked)
            const assistant = findNamed(page, "moduleCard_" + LearningStates.Assistant)
            verify(!assistant.locked)
            verify(!findNamed(assistant, "moduleLock").visible)
            verify(findNamed(assistant, "moduleAction").visible)
            verify(!findNamed(page, "moduleCard_" + LearningStates.Vocabulary).locked)
            verify(!findNamed(page, "moduleCard_" + LearningStates.Files).locked)
        }

        // At the smallest window the study cards take three columns of at least 196 points;
        // play and family cards share one row of three.
        function test_moduleHallFillsThePageWidth() {
            const page = openPage(LearningTest.newWindow("星星"))
            const study = [LearningStates.Typing, LearningStates.Reading, LearningStates.Vocabulary,
                           LearningStates.Assistant].map(p => findNamed(page, "moduleCard_" + p))
            for (const card of study)
                verify(card.width >= 196, card.objectName + " is " + card.width + " wide")
            compare(study[1].y, study[0].y)
            compare(study[2].y, study[0].y)
            verify(study[3].y > study[0].y)
            const play = [LearningStates.Rewards, LearningStates.Videos, LearningStates.Games]
                .map(p => findNamed(page, "moduleCard_" + p))
            for (const card of play) {
                compare(card.y, play[0].y)
                fuzzyCompare(card.width, (page.width - 16) / 3, 1)
            }
            // Stacked buttons when the typing card is too narrow for them side by side.
            const start = findNamed(study[0], "startTypingButton")
            const course = findNamed(study[0], "viewCourseButton")
            verify(course.y > start.y)
            verify(course.x + course.width <= study[0].width)
        }

        function test_startTypingOpensTheCourse() {
            const window = LearningTest.newWindow("天天")
            const page = openPage(window)
            const start = findNamed(findNamed(page, "moduleCard_" + LearningStates.Typing), "startTypingButton")
            mouseClick(start)
            compare(window.model.page, LearningStates.Tutorial)
        }
    }
}
