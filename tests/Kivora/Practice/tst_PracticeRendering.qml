import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.Practice
import KivoraTest
import "../DesignSystem/ColorCheck.js" as Check
import "LayoutCheck.js" as LayoutCheck

// Renders the practice page (a running round with a hint) and the result page in every
// theme on the real window (Xvfb), checks that they look finished and that the colours
// are the theme's; the renders are saved as practice-<theme>.png and result-<theme>.png.
Rectangle {
    id: gallery
    width: 900
    height: 1180

    property var kivoraPalette: EnvironmentValues.paletteFor("warmLight")
    color: kivoraPalette.canvas

    readonly property QtObject practiceModel: {
        const trainer = PracticeTest.newTrainer()
        PracticeTest.reachPractice(trainer)
        trainer.handleKey("1", false)
        return trainer
    }
    readonly property QtObject resultModel: {
        const trainer = PracticeTest.newTrainer()
        PracticeTest.reachPractice(trainer)
        PracticeTest.playRound(trainer, 87, 3)
        return trainer
    }

    PracticePage {
        id: practicePage
        x: 24
        y: 24
        width: gallery.width - 48
        trainer: gallery.practiceModel
        kivoraPalette: gallery.kivoraPalette
    }

    RoundResultPage {
        id: resultPage
        x: 24
        y: 760
        width: gallery.width - 48
        trainer: gallery.resultModel
        kivoraPalette: gallery.kivoraPalette
    }

    TestCase {
        name: "PracticeRendering"
        when: windowShown

        function expectPixel(image, item, x, y, expected, tolerance, what) {
            const point = item.mapToItem(gallery, x, y)
            const actual = image.pixel(Math.round(point.x), Math.round(point.y))
            verify(Check.near(actual, expected, tolerance),
                   what + ": " + Check.describe(actual) + " instead of " + Check.describe(expected))
        }

        function chip(index) {
            const row = findChild(practicePage, "keyChips")
            const chips = []
            for (let i = 0; i < row.children.length; ++i) {
                if (row.children[i].key !== undefined)
                    chips.push(row.children[i])
            }
            return chips[index]
        }

        function test_pagesInEveryTheme_data() {
            return [ { tag: "warmLight" }, { tag: "eyeCareGreen" }, { tag: "cozyNight" } ]
        }

        function test_pagesInEveryTheme(data) {
            const p = EnvironmentValues.paletteFor(data.tag)
            gallery.kivoraPalette = p
            tryCompare(findChild(resultPage, "mascotSheet"), "status", Image.Ready)
            compare(gallery.practiceModel.page, LearningStates.Practice)
            compare(gallery.resultModel.page, LearningStates.Result)
            waitForRendering(gallery)
            const image = grabImage(gallery)
            image.save(TestSupport.outputPath("practice-pages-" + data.tag + ".png"))

            compare(LayoutCheck.problems(practicePage), [])
            compare(LayoutCheck.problems(resultPage), [])
            verify(practicePage.y + practicePage.height <= resultPage.y, "the practice page fits above the result")
            verify(resultPage.y + resultPage.height <= gallery.height, "the result page fits the window")

            expectPixel(image, gallery, 4, 4, p.canvas, 1, "canvas")
            const working = findChild(practicePage, "workingBody")
            expectPixel(image, working, working.width - 10, 30, p.card, 1, "practice card")
            expectPixel(image, chip(0), 5, 25, p.brandPrimary, 2, "key to type now")
            expectPixel(image, chip(1), 5, 25, p.cardSubtle, 2, "later key")
            const feedback = findChild(practicePage, "feedback")
            expectPixel(image, feedback, feedback.width - 6, feedback.height / 2,
                        Check.over(Check.withOpacity(p.brandCoral, 0.13), p.card), 2, "hint background")
            const pause = findChild(practicePage, "pauseButton")
            expectPixel(image, pause, 5, pause.height / 2, p.cardSubtle, 1, "pause button")

            const guide = findChild(practicePage, "keyboardGuide")
            const scale = guide.drawingScale
            const target = guide.keyPoint(gallery.practiceModel.expectedKey)
            expectPixel(image, guide, target.x + 12.5 * scale, target.y - 10 * scale, p.brandPrimary, 3, "target key")
            const q = guide.keyPoint("q")
            expectPixel(image, guide, q.x + 12.5 * scale, q.y - 10 * scale, p.card, 3, "other key")
            const body = guide.pointInItem(5, 100)
            expectPixel(image, guide, body.x, body.y, p.cardSubtle, 3, "keyboard body")
            expectPixel(image, guide, target.x - 15 * scale, target.y - 14 * scale, p.brandPrimary, 3, "key badge")

            const card = findChild(resultPage, "resultCard")
            expectPixel(image, card, card.width - 10, 30, p.card, 1, "result card")
            const accuracy = findChild(resultPage, "accuracyTile")
            expectPixel(image, accuracy, accuracy.width / 2, 4, Check.over(Check.withOpacity(p.brandMint, 0.15), p.card), 2, "accuracy tile")
            const speed = findChild(resultPage, "speedTile")
            expectPixel(image, speed, speed.width / 2, 4, Check.over(Check.withOpacity(p.brandWarm, 0.15), p.card), 2, "speed tile")
            const next = findChild(resultPage, "continueButton")
            expectPixel(image, next, 5, next.height / 2, p.brandPrimary, 1, "continue button")
        }
    }
}
