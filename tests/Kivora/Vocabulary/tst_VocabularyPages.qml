import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.Vocabulary
import KivoraTest

Rectangle {
    id: root
    width: 900
    height: 1400
    color: EnvironmentValues.kivoraPalette.canvas

    Component {
        id: vocabularyComponent
        VocabularyPage {
            width: 860
            x: 20
            y: 20
            // The window's history follows every request of the page.
            onNavigate: (requested, word) => {
                routeWord = word
                routeCase = requested
            }
        }
    }
    // The page in the learning window's pane, whose keeper moves the keyboard on each step.
    Component {
        id: hostedComponent
        Item {
            property alias page: hosted
            property int grade: 1
            width: 900
            height: 1400
            VocabularyPage {
                id: hosted
                grade: parent.grade
                width: 860
                x: 20
                y: 20
                onNavigate: (requested, word) => {
                    routeWord = word
                    routeCase = requested
                }
            }
            TaskFocusKeeper {
                area: hosted
            }
        }
    }
    Component {
        id: dictionaryComponent
        DictionaryPage {
            width: 860
            x: 20
            y: 20
        }
    }

    TestCase {
        name: "VocabularyPages"
        when: windowShown

        function makePage(grade) {
            const page = createTemporaryObject(vocabularyComponent, root, { grade: grade })
            VocabularyTestStore.attach(page.model)
            tryCompare(page.model, "content", VocabularyPageModel.ShowsHome)
            return page
        }

        function named(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }

        function click(item) {
            verify(item.visible && item.enabled, item.objectName + " is not clickable")
            mouseClick(item)
        }

        function choiceCard(page, text) {
            const grid = named(page, "choiceGrid")
            for (let i = 0; i < grid.children.length; ++i) {
                const card = grid.children[i]
                if (card.objectName === "choice" && card.modelData === text)
                    return card
            }
            return null
        }

        // Answers the current question by clicking the choice or typing the word and Return.
        function answer(page, text) {
            if (page.model.question.choices.length > 0) {
                click(choiceCard(page, text))
                return
            }
            const field = named(page, "answerField")
            tryVerify(() => field.activeFocus)
            keySequence("ctrl+a")
            keyClick(Qt.Key_Backspace)
            for (const character of text)
                keyClick(character)
            keyClick(Qt.Key_Return)
        }

        function save(item, name) {
            waitForRendering(item)
            grabImage(root).save(TestSupport.outputPath(name + ".png"))
        }

        function study(page) {
            while (page.model.stage === VocabularyPageModel.Study)
                click(named(page, "studyButton"))
        }

        // The day's round with clicks and keys: a wrong answer, then right ones, each with its
        // feedback, to the summary and back home.
        function test_aRoundWithClicksAndKeys() {
            const page = makePage(1)
            click(named(page, "startButton"))
            tryCompare(page.model, "content", VocabularyPageModel.ShowsRound)
            verify(named(page, "stageBadge").text.startsWith("先认一认 · 1 / "))
            study(page)
            compare(page.model.stage, VocabularyPageModel.Question)

            answer(page, VocabularyTestStore.wrongAnswer(page.model))
            compare(page.model.stage, VocabularyPageModel.Feedback)
            compare(named(page, "feedbackHeader").title, "再看一眼，下次就更熟悉了")
            verify(named(page, "feedbackResponse").visible)
            click(named(page, "nextButton"))

            let answered = 1
            while (page.model.stage === VocabularyPageModel.Question) {
                answer(page, VocabularyTestStore.rightAnswer(page.model))
                compare(page.model.stage, VocabularyPageModel.Feedback)
                compare(named(page, "feedbackHeader").title, "答对了，记得真牢！")
                verify(!named(page, "feedbackResponse").visible)
                click(named(page, "nextButton"))
                answered += 1
            }
            compare(page.model.stage, VocabularyPageModel.Summary)
            compare(VocabularyTestStore.storedAnswers(), answered)
            click(named(page, "finishButton"))
            tryCompare(page.model, "content", VocabularyPageModel.ShowsHome)
            compare(named(named(page, "learnedTile"), "figure").text, (answered - 1) + " / 60 词")
        }

        // The round by keyboard alone: after each step the keyboard is where the task goes
        // on (the next card, the first choice, the field, the next question, the end), and a
        // choice that has it is the named card; Tab walks the choices. Space presses the
        // buttons here (the program's Return does as Space).
        function test_aRoundByKeyboardAlone() {
            const host = createTemporaryObject(hostedComponent, root, { grade: 1 })
            const page = host.page
            VocabularyTestStore.attach(page.model)
            tryCompare(page.model, "content", VocabularyPageModel.ShowsHome)
            named(page, "startButton").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryCompare(page.model, "content", VocabularyPageModel.ShowsRound)
            while (page.model.stage === VocabularyPageModel.Study) {
                tryVerify(() => named(page, "studyButton").activeFocus)
                keyClick(Qt.Key_Space)
            }
            let answered = 0
            while (page.model.stage === VocabularyPageModel.Question) {
                const right = VocabularyTestStore.rightAnswer(page.model)
                const choices = page.model.question.choices
                if (choices.length > 0) {
                    tryVerify(() => root.Window.activeFocusItem && root.Window.activeFocusItem.objectName === "choice")
                    compare(root.Window.activeFocusItem.Accessible.name, choices[0])
                    for (let tab = 0; tab < choices.indexOf(right); ++tab)
                        keyClick(Qt.Key_Tab)
                    compare(root.Window.activeFocusItem.modelData, right)
                } else {
                    tryVerify(() => named(page, "answerField").activeFocus)
                    for (const character of right)
                        keyClick(character)
                }
                keyClick(Qt.Key_Return)
                compare(page.model.stage, VocabularyPageModel.Feedback)
                tryVerify(() => named(page, "nextButton").activeFocus)
                keyClick(Qt.Key_Space)
                answered += 1
            }
            compare(page.model.stage, VocabularyPageModel.Summary)
            compare(VocabularyTestStore.storedAnswers(), answered)
            tryVerify(() => named(page, "finishButton").activeFocus)
            keyClick(Qt.Key_Space)
            tryCompare(page.model, "content", VocabularyPageModel.ShowsHome)
        }

        // A typed question: spaces never submit, by button or Return; the answer with spaces
        // around it is taken as typed and judged right.
        function test_typedAnswersIgnoreBlankInput() {
            const page = makePage(8)
            click(named(page, "startButton"))
            study(page)
            while (page.model.question.choices.length > 0) {
                click(choiceCard(page, VocabularyTestStore.rightAnswer(page.model)))
                click(named(page, "nextButton"))
                verify(page.model.stage === VocabularyPageModel.Question, "the round ran out of typed questions")
            }
            const field = named(page, "answerField")
            tryVerify(() => field.activeFocus)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Space)
            verify(!named(page, "confirmAnswer").enabled)
            keyClick(Qt.Key_Return)
            compare(page.model.stage, VocabularyPageModel.Question)
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Backspace)
            for (const character of VocabularyTestStore.rightAnswer(page.model))
                keyClick(character)
            keyClick(Qt.Key_Space)
            click(named(page, "confirmAnswer"))
            compare(page.model.stage, VocabularyPageModel.Feedback)
            verify(page.model.feedbackCorrect)
        }

        // A missing letter shows as one letter's blank: the prompt is no wider on screen
        // than the whole word.
        function test_missingLetterTakesOneLettersRoom() {
            const page = makePage(3)
            click(named(page, "startButton"))
            study(page)
            while (page.model.stage === VocabularyPageModel.Question && page.model.question.kind !== "letters") {
                answer(page, VocabularyTestStore.rightAnswer(page.model))
                click(named(page, "nextButton"))
            }
            if (page.model.question.kind !== "letters")
                skip("the round asks for no missing letter")
            const prompt = named(page, "questionPrompt")
            const gap = page.model.question.prompt.indexOf("＿")
            verify(gap >= 0)
            const word = page.model.question.prompt.slice(0, gap) + VocabularyTestStore.rightAnswer(page.model)
                       + page.model.question.prompt.slice(gap + 1)
            const metrics = Qt.createQmlObject('import QtQuick; TextMetrics {}', prompt)
            metrics.font = prompt.font
            metrics.text = word
            verify(prompt.contentWidth <= metrics.advanceWidth + prompt.font.pixelSize * 0.2,
                   prompt.text + " is " + prompt.contentWidth + " wide, " + word + " " + metrics.advanceWidth)
            compare(prompt.text.length, word.length)
        }

        // Each kind of question shows its own second row, through a whole round of a grade:
        // the read-aloud button only under a listening question, and the example under a
        // meaning question in the smaller secondary type; every other kind in body type.
        function test_eachQuestionKindShowsItsOwnRows_data() {
            return [{ tag: "grade 1", grade: 1 }, { tag: "grade 5", grade: 5 }, { tag: "grade 8", grade: 8 }]
        }
        function test_eachQuestionKindShowsItsOwnRows(data) {
            const palette = EnvironmentValues.kivoraPalette
            const page = makePage(data.grade)
            click(named(page, "startButton"))
            study(page)
            let asked = 0
            while (page.model.stage === VocabularyPageModel.Question) {
                const kind = page.model.question.kind
                const detail = named(page, "questionDetail")
                compare(named(page, "questionSpeech").visible, kind === "listen", kind)
                compare(detail.font.pixelSize, kind === "meaning" ? StorybookStyle.calloutSize : StorybookStyle.bodySize, kind)
                compare(detail.color, kind === "meaning" ? palette.inkSecondary : palette.inkPrimary, kind)
                answer(page, VocabularyTestStore.rightAnswer(page.model))
                click(named(page, "nextButton"))
                asked += 1
            }
            verify(asked > 0)
        }

        // My words lists the answered word; its page practises freely without storing.
        function test_myWordsAndFreePractice() {
            const page = makePage(1)
            click(named(page, "startButton"))
            study(page)
            answer(page, VocabularyTestStore.wrongAnswer(page.model))
            const stored = VocabularyTestStore.storedAnswers()
            click(named(page, "nextButton"))
            page.routeCase = VocabularyPageModel.RouteHome
            click(named(page, "myWordsButton"))
            tryCompare(page.model, "content", VocabularyPageModel.ShowsShelf)
            const row = named(page, "shelfRow")
            click(row)
            tryCompare(page.model, "content", VocabularyPageModel.ShowsWordPage)
            click(named(page, "practiceButton"))
            verify(named(page, "practiceBadge").visible)
            const choices = page.model.question.choices
            answer(page, choices.length > 0 ? choices.find(choice => choice !== page.model.word.meaning)
                                            : "no such answer")
            verify(named(page, "practiceResult").visible)
            compare(named(page, "practiceResult").text, "再看看这个词")
            compare(VocabularyTestStore.storedAnswers(), stored)
        }

        function test_dictionaryAnswersTypedWords() {
            const page = createTemporaryObject(dictionaryComponent, root)
            const field = named(page, "searchField")
            tryVerify(() => field.activeFocus)
            verify(!named(page, "lookupButton").enabled)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(page.model.state, DictionaryPageModel.Empty)
            for (const character of "Apple")
                keyClick(character)
            keyClick(Qt.Key_Return)
            compare(page.model.state, DictionaryPageModel.Words)
            compare(named(page, "dictionaryTerm").text, "Apple")
            verify(named(page, "dictionaryWord"))
            field.selectAll()
            keyClick(Qt.Key_Backspace)
            for (const character of "qwxzv")
                keyClick(character)
            click(named(page, "lookupButton"))
            tryCompare(page.model, "state", DictionaryPageModel.NoMatch, 20000)
            verify(named(page, "noMatch").visible)
        }

        function test_pagesInEveryTheme_data() {
            return [ { tag: "warmLight" }, { tag: "eyeCareGreen" }, { tag: "cozyNight" } ]
        }

        function test_pagesInEveryTheme(data) {
            const before = EnvironmentValues.kivoraPalette
            EnvironmentValues.kivoraPalette = EnvironmentValues.paletteFor(data.tag)
            const page = makePage(3)
            save(page, "vocabulary-home-" + data.tag)
            click(named(page, "startButton"))
            save(page, "vocabulary-study-" + data.tag)
            study(page)
            save(page, "vocabulary-question-" + data.tag)
            click(named(page, "hintButton"))
            save(page, "vocabulary-hint-" + data.tag)
            answer(page, VocabularyTestStore.wrongAnswer(page.model))
            save(page, "vocabulary-feedback-" + data.tag)
            page.routeCase = VocabularyPageModel.RouteShelf
            save(page, "vocabulary-shelf-" + data.tag)
            click(named(page, "shelfRow"))
            click(named(page, "practiceButton"))
            save(page, "vocabulary-practice-" + data.tag)
            page.destroy()

            const dictionary = createTemporaryObject(dictionaryComponent, root)
            dictionary.model.input = "苹果"
            dictionary.model.submit()
            save(dictionary, "dictionary-words-" + data.tag)
            dictionary.model.input = "开"
            dictionary.model.submit()
            tryCompare(dictionary.model, "state", DictionaryPageModel.Translations, 20000)
            save(dictionary, "dictionary-translations-" + data.tag)
            EnvironmentValues.kivoraPalette = before
        }
    }
}
