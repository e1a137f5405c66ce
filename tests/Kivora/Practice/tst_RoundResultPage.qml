import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.Practice
import KivoraTest

Item {
    id: root
    width: 900
    height: 700

    Component {
        id: pageComponent
        RoundResultPage {
            width: root.width
        }
    }

    TestCase {
        name: "RoundResultPage"
        when: windowShown

        function makePage(trainer) {
            const page = createTemporaryObject(pageComponent, root, { trainer: trainer })
            verify(page)
            return page
        }

        function text(page, name) {
            const item = findChild(page, name)
            verify(item, name)
            return item.text
        }

        function figure(page, name) {
            return findChild(findChild(page, name), "figureValue").text
        }

        // A model on the result page of a round of `level` with `correct` right and `wrong` wrong keys.
        function finishedRound(trainer, level, correct, wrong) {
            if (trainer.page !== LearningStates.Ready)
                PracticeTest.reachReady(trainer)
            trainer.level = level
            trainer.startRound()
            PracticeTest.playRound(trainer, correct, wrong)
            compare(trainer.page, LearningStates.Result)
            return trainer
        }

        function again(trainer, level, correct, wrong) {
            trainer.openCourse(false)
            for (let i = 0; i < 20 && trainer.page === LearningStates.Introduction; ++i)
                trainer.handleKey(trainer.expectedKey, false)
            return finishedRound(trainer, level, correct, wrong)
        }

        function test_withoutAResultThePageIsEmpty() {
            const trainer = PracticeTest.newTrainer()
            PracticeTest.reachPractice(trainer)
            const page = makePage(trainer)
            compare(findChild(page, "resultCard").visible, false)
            compare(page.implicitHeight, 0)
        }

        function test_passedRound() {
            const trainer = finishedRound(PracticeTest.newTrainer(), 1, 87, 3)
            const page = makePage(trainer)
            compare(findChild(page, "resultCard").visible, true)
            compare(text(page, "headline"), "这一轮达标了！")
            compare(findChild(page, "mascot").pose, CompanionPose.cheering)
            compare(figure(page, "accuracyTile"), "96.7%")
            compare(findChild(findChild(page, "accuracyTile"), "figureLabel").text, "准确率")
            compare(figure(page, "speedTile"), "29.0")
            compare(findChild(findChild(page, "speedTile"), "figureLabel").text, "正确字符 / 分钟")
            const tickets = trainer.roundTickets
            verify(tickets > 0, "a passed round earns tickets")
            compare(text(page, "ticketLine"), "本轮获得 " + tickets + " 张心愿券 · 打字累计 " + tickets + " 张")
            compare(findChild(page, "reasonLine").visible, false)
            compare(text(page, "levelLine"), "已连续达标 1 轮，还差 2 轮解锁下一级。")
            compare(text(page, "continueButton"), "继续练习")
        }

        function test_ineligibleRoundsGiveTheirReason_data() {
            return [
                { tag: "long pause", correct: 0, repeat: false, accuracy: "0.0%", speed: "0.0", reason: "停顿超过 30 秒" },
                { tag: "held key", correct: 87, repeat: true, accuracy: "100.0%", speed: "29.0", reason: "检测到长按连发" },
                { tag: "too fast", correct: 1201, repeat: false, accuracy: "100.0%", speed: "400.3", reason: "本轮输入速度超过有效范围" }
            ]
        }

        function test_ineligibleRoundsGiveTheirReason(data) {
            const trainer = PracticeTest.newTrainer()
            PracticeTest.reachPractice(trainer)
            if (data.repeat)
                trainer.handleKey(trainer.expectedKey, true)
            PracticeTest.playRound(trainer, data.correct, 0)
            compare(trainer.page, LearningStates.Result)
            const page = makePage(trainer)
            compare(text(page, "headline"), "练习完成")
            compare(findChild(page, "mascot").pose, CompanionPose.hiking)
            compare(figure(page, "accuracyTile"), data.accuracy)
            compare(figure(page, "speedTile"), data.speed)
            compare(findChild(page, "reasonLine").visible, true)
            compare(text(page, "reasonLine"), data.reason)
            compare(text(page, "ticketLine"), "本轮获得 0 张心愿券 · 打字累计 0 张")
            compare(text(page, "levelLine"), "已连续达标 0 轮，还差 3 轮解锁下一级。")
        }

        function test_unlockingAndContinuing() {
            const trainer = finishedRound(PracticeTest.newTrainer(), 1, 87, 3)
            const first = trainer.roundTickets
            again(trainer, 1, 87, 3)
            const page = makePage(trainer)
            const second = trainer.roundTickets
            compare(text(page, "ticketLine"), "本轮获得 " + second + " 张心愿券 · 打字累计 " + (first + second) + " 张")
            compare(text(page, "levelLine"), "已连续达标 2 轮，还差 1 轮解锁下一级。")

            again(trainer, 1, 87, 3)
            compare(trainer.unlockedLevel, 2)
            compare(trainer.level, 1)
            compare(text(page, "levelLine"), "下一级已解锁")

            mouseClick(findChild(page, "continueButton"))
            compare(trainer.level, 2)
            compare(trainer.page, LearningStates.Introduction)
            compare(trainer.expectedKey, "r")
        }

        function test_finalLesson() {
            const trainer = finishedRound(PracticeTest.newTrainer(), 5, 125, 0)
            const page = makePage(trainer)
            compare(text(page, "headline"), "这一轮达标了！")
            compare(text(page, "levelLine"), "已连续达标 1 轮，还差 2 轮通关。")
            again(trainer, 5, 125, 0)
            compare(text(page, "levelLine"), "已连续达标 2 轮，还差 1 轮通关。")
            again(trainer, 5, 125, 0)
            compare(trainer.clearedFinalLesson, true)
            compare(text(page, "levelLine"), "五级课程全部通关！")
        }

        // The headline shows the child's own avatar.
        function test_mascotIsTheChildsAvatar_data() {
            return [
                { tag: "fox", avatar: TestSupport.presetAvatar(2), row: 2, photo: false },
                { tag: "photo", avatar: TestSupport.photoAvatar(TestSupport.pngBytes("red", 20, 20)), row: 0, photo: true }
            ]
        }

        function test_mascotIsTheChildsAvatar(data) {
            const trainer = finishedRound(PracticeTest.newTrainer(), 1, 87, 3)
            const page = createTemporaryObject(pageComponent, root, { trainer: trainer, avatar: data.avatar })
            const mascot = findChild(page, "mascot")
            compare(mascot.avatar, data.avatar)
            compare(mascot.row, data.row)
            compare(mascot.showsPhoto, data.photo)
        }

        function test_earlierLevelAlwaysShowsUnlocked() {
            const trainer = PracticeTest.newTrainer()
            finishedRound(trainer, 1, 87, 3)
            again(trainer, 1, 87, 3)
            again(trainer, 1, 87, 3)
            compare(trainer.unlockedLevel, 2)
            // A failed round on the earlier level still shows the next level as open.
            again(trainer, 1, 10, 10)
            const page = makePage(trainer)
            compare(text(page, "headline"), "练习完成")
            compare(text(page, "levelLine"), "下一级已解锁")
        }
    }
}
