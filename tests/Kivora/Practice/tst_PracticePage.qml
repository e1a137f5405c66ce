import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.Practice
import KivoraTest

Item {
    id: root
    width: 900
    height: 900

    Component {
        id: pageComponent
        PracticePage {
            width: root.width
        }
    }

    Component {
        id: readyComponent
        ReadyPage {
            width: root.width
        }
    }

    TestCase {
        name: "PracticePage"
        when: windowShown

        function makePage(trainer, properties) {
            const page = createTemporaryObject(pageComponent, root, Object.assign({ trainer: trainer }, properties || {}))
            verify(page)
            return page
        }

        function text(page, name) {
            const item = findChild(page, name)
            verify(item, name)
            return item.text
        }

        function shown(page, name) {
            const item = findChild(page, name)
            verify(item, name)
            return item.visible
        }

        function capture(page) {
            return findChild(page, "keyCaptureLoader").item
        }

        function chips(page) {
            const row = findChild(page, "keyChips")
            const found = []
            for (let i = 0; i < row.children.length; ++i) {
                if (row.children[i].key !== undefined)
                    found.push(row.children[i])
            }
            return found
        }

        function chipLabels(page) {
            return chips(page).map(chip => findChild(chip, "chipLabel").text)
        }

        function tutorialTrainer() {
            const trainer = PracticeTest.newTrainer()
            trainer.openCourse(false)
            compare(trainer.page, LearningStates.Tutorial)
            return trainer
        }

        function practiceTrainer() {
            const trainer = PracticeTest.newTrainer()
            PracticeTest.reachPractice(trainer)
            compare(trainer.page, LearningStates.Practice)
            return trainer
        }

        function test_pageStates_data() {
            return [
                { tag: "tutorial", page: "tutorial", title: "让手指就位", trailing: "不限时热身", pause: false },
                { tag: "warm-up", page: "introduction", title: "L1 · 基准键", trailing: "不限时热身", pause: false },
                { tag: "practice without a round", page: "bare practice", title: "L1 · 基准键", trailing: "不限时热身", pause: true },
                { tag: "running round", page: "practice", title: "L1 · 基准键", trailing: "3:00", pause: true }
            ]
        }

        function test_pageStates(data) {
            const trainer = PracticeTest.newTrainer()
            if (data.page === "tutorial") {
                trainer.openCourse(false)
            } else if (data.page === "introduction") {
                trainer.openCourse(false)
                for (let i = 0; i < 15; ++i)
                    trainer.handleKey(trainer.expectedKey, false)
            } else if (data.page === "bare practice") {
                trainer.page = LearningStates.Practice
            } else {
                PracticeTest.reachPractice(trainer)
            }
            const page = makePage(trainer)
            compare(text(page, "pageTitle"), data.title)
            compare(text(page, "trailingLabel"), data.trailing)
            compare(shown(page, "workingBody"), true)
            compare(shown(page, "pausedBody"), false)
            compare(shown(page, "pauseButton"), data.pause)
            verify(capture(page), "key capture")
        }

        function test_levelTitleNamesTheLesson() {
            const trainer = PracticeTest.newTrainer()
            PracticeTest.reachReady(trainer)
            trainer.level = 2
            trainer.openCourse(false)
            const page = makePage(trainer)
            compare(text(page, "pageTitle"), "L2 · 上排字母")
            compare(text(page, "instruction"), "从 F 伸出左手食指，按 R，再回到 F。")
        }

        function test_keysReachTheModelThroughTheCapture() {
            const trainer = tutorialTrainer()
            const page = makePage(trainer)
            compare(chipLabels(page), ["F", "J", "A", "S", "D", "K", "L", ";"])
            compare(text(page, "instruction"), "摸摸 F 键的小横杠，把左手食指放上去，轻按一下。")
            const guide = findChild(page, "keyboardGuide")
            compare(guide.target, "f")

            capture(page).input("d", false)
            compare(trainer.index, 0)
            compare(shown(page, "feedback"), true)
            compare(text(findChild(page, "feedback"), "feedbackText"), "刚才按了 D，再找找 F。")

            capture(page).input("f", false)
            compare(trainer.index, 1)
            compare(shown(page, "feedback"), false)
            compare(guide.target, "j")
            compare(guide.lastKey, "f")
            compare(guide.strokeNumber, 1)
            compare(chipLabels(page)[0], "J")
        }

        function test_chipsShowTheSpaceAndCapitals() {
            const trainer = PracticeTest.newTrainer()
            PracticeTest.reachReady(trainer)
            trainer.level = 5
            trainer.startRound()
            const page = makePage(trainer)
            const labels = chipLabels(page)
            compare(labels.length, 8)
            const keys = trainer.upcomingKeys
            for (let i = 0; i < 8; ++i)
                compare(labels[i], keys[i] === " " ? "␣" : keys[i].toUpperCase())
            verify(labels.indexOf("␣") >= 0, "a word ends within eight keys: " + labels)
            verify(labels.every(label => label === "␣" || (label >= "A" && label <= "Z")), labels)
        }

        // A key press moves the keys through the chips already shown; making new chips on
        // every key cost a frame's worth of work in a round.
        function test_keysMoveThroughTheSameChips() {
            const trainer = practiceTrainer()
            const page = makePage(trainer)
            const before = chips(page)
            const labelsBefore = chipLabels(page)
            compare(before.length, 8)
            capture(page).input(trainer.expectedKey, false)
            const after = chips(page)
            compare(after.length, 8)
            for (let i = 0; i < 8; ++i)
                verify(after[i] === before[i], "chip " + i + " was made anew")
            compare(chipLabels(page).slice(0, 7), labelsBefore.slice(1))
            compare(after[0].current, true)
            compare(after[1].current, false)
        }

        function test_countdownFollowsTheRound() {
            const trainer = practiceTrainer()
            const page = makePage(trainer)
            compare(text(page, "trailingLabel"), "3:00")
            for (let i = 0; i < 8; ++i) {
                PracticeTest.advanceClock(20)
                capture(page).input(trainer.expectedKey, false)
            }
            compare(text(page, "trailingLabel"), "0:20")
            PracticeTest.advanceClock(19.2)
            trainer.tick()
            compare(text(page, "trailingLabel"), "0:01")
            PracticeTest.advanceClock(1)
            // The model's own tick ends the round and moves on to the result.
            tryCompare(trainer, "page", LearningStates.Result, 1000)
            compare(trainer.roundState, LearningStates.Finished)
        }

        function test_pauseAndResume() {
            const trainer = practiceTrainer()
            const page = makePage(trainer)
            PracticeTest.advanceClock(10)
            mouseClick(findChild(page, "pauseButton"))
            compare(trainer.roundState, LearningStates.Paused)
            compare(shown(page, "pausedBody"), true)
            compare(shown(page, "workingBody"), false)
            compare(shown(page, "pauseButton"), false)
            compare(text(page, "pausedTitle"), "练习已暂停")
            compare(shown(page, "pausedReason"), false)
            compare(text(page, "trailingLabel"), "2:50")
            compare(capture(page), null)

            PracticeTest.advanceClock(100)
            const elapsed = trainer.roundElapsed
            wait(300)
            compare(trainer.roundElapsed, elapsed)
            mouseClick(findChild(page, "resumeButton"))
            compare(trainer.roundState, LearningStates.Running)
            compare(trainer.eligibilityMessage, "")
            compare(shown(page, "workingBody"), true)
            verify(capture(page), "key capture after resuming")
        }

        function test_idleRoundPausesWithItsReason() {
            const trainer = practiceTrainer()
            const page = makePage(trainer)
            PracticeTest.advanceClock(31)
            trainer.tick()
            compare(trainer.roundState, LearningStates.Paused)
            compare(shown(page, "pausedReason"), true)
            compare(text(page, "pausedReason"), "停顿超过 30 秒，本轮可以继续练习。")
            compare(text(page, "trailingLabel"), "2:30")
            mouseClick(findChild(page, "resumeButton"))
            compare(trainer.roundState, LearningStates.Running)
            compare(trainer.eligibilityMessage, "停顿超过 30 秒")
        }

        function test_pasteAsksForKeys_data() {
            return [ { tag: "tutorial", practice: false }, { tag: "round", practice: true } ]
        }

        function test_pasteAsksForKeys(data) {
            const trainer = data.practice ? practiceTrainer() : tutorialTrainer()
            const page = makePage(trainer)
            capture(page).paste()
            compare(trainer.feedback, "请用手指逐个按键。")
            compare(shown(page, "feedback"), true)
            compare(text(findChild(page, "feedback"), "feedbackText"), "请用手指逐个按键。")
            compare(trainer.eligibilityMessage, data.practice ? "检测到粘贴" : "")
            compare(trainer.roundState, data.practice ? LearningStates.Running : LearningStates.None)
        }

        function test_heldKeyAsksToLetGo() {
            const trainer = practiceTrainer()
            const page = makePage(trainer)
            capture(page).input(trainer.expectedKey, true)
            compare(text(findChild(page, "feedback"), "feedbackText"), "松开按键，再轻按一次。")
            compare(trainer.eligibilityMessage, "检测到长按连发")
        }

        function test_lostFocusPausesOnlyTheRound() {
            const warmUp = tutorialTrainer()
            const warmUpPage = makePage(warmUp)
            capture(warmUpPage).blur()
            compare(warmUp.page, LearningStates.Tutorial)
            compare(warmUp.roundState, LearningStates.None)

            const trainer = practiceTrainer()
            const page = makePage(trainer)
            PracticeTest.advanceClock(12)
            capture(page).blur()
            compare(trainer.roundState, LearningStates.Paused)
            compare(trainer.eligibilityMessage, "")
            compare(trainer.roundElapsed, 12)
            compare(shown(page, "pausedBody"), true)
        }

        function test_leaveConfirmationTakesTheCaptureAway() {
            const trainer = practiceTrainer()
            const page = makePage(trainer, { pendingLeave: true })
            compare(capture(page), null)
            compare(shown(page, "workingBody"), true)
            page.pendingLeave = false
            verify(capture(page), "key capture after the confirmation closed")
        }

        function test_readyPageStartsTheRound_data() {
            return [
                { tag: "level 1", level: 1, sentence: "接下来练习基准键。准确率达到 95%，每分钟打对 20 个字符，就算达标一轮。" },
                { tag: "level 5", level: 5, sentence: "接下来练习常用英文单词。准确率达到 95%，每分钟打对 40 个字符，就算达标一轮。" }
            ]
        }

        function test_readyPageStartsTheRound(data) {
            const trainer = PracticeTest.newTrainer()
            PracticeTest.reachReady(trainer)
            compare(trainer.page, LearningStates.Ready)
            trainer.level = data.level
            const page = createTemporaryObject(readyComponent, root, { trainer: trainer })
            compare(findChild(page, "sectionTitle").text, "热身完成")
            compare(findChild(page, "readySentence").text, data.sentence)
            const start = findChild(page, "startButton")
            compare(start.text, "开始 3 分钟练习")
            mouseClick(start)
            compare(trainer.page, LearningStates.Practice)
            compare(trainer.roundState, LearningStates.Running)
            compare(trainer.lastKey, "")
            compare(trainer.roundElapsed, 0)
        }
    }
}
