import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.Reading
import KivoraTest

// The reading trainer in a real window over the shipped catalogue: a Chinese idiom typed by
// pinyin letters with real key presses, its questions answered with the mouse, the result
// and the shelf; and every page saved as reading-<page>-<theme>.png for a person to look at.
Item {
    id: root
    width: 900
    height: 900

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
    }

    Component {
        id: readingView
        ReadingView {
            x: 20
            y: 20
            width: root.width - 40
        }
    }
    Component {
        id: lockedPanel
        ReadingLockedPanel {
            x: 20
            y: 20
            width: root.width - 40
        }
    }

    // The English window as it was drawn before: one rich text with a span for the typed
    // letters and one for the current letter, laid out again at every key.
    Component {
        id: singleTextPassage
        Text {
            textFormat: Text.RichText
            font.pixelSize: 25
            font.family: "monospace"
            lineHeight: 1.2
            wrapMode: Text.Wrap
        }
    }
    Component {
        id: letterBoxOf
        PassageLetterBox {}
    }

    TestCase {
        name: "ReadingPage"
        when: windowShown

        function cleanup() {
            EnvironmentValues.kivoraPalette = EnvironmentValues.paletteFor("warmLight")
        }

        // The first visible item (depth first) whose text or accessible name is `label`.
        function find(item, label) {
            if (!item.visible)
                return null
            if ((item.text === label || item.Accessible.name === label) && item.width > 0)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = find(item.children[i], label)
                if (found)
                    return found
            }
            return null
        }
        function findByName(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findByName(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function show(component, properties) {
            const view = createTemporaryObject(component, flick.contentItem, properties)
            flick.contentHeight = Qt.binding(() => view.y + view.height + 40)
            flick.contentY = 0
            return view
        }
        // Clicks `label` with the mouse, after scrolling it into the window.
        function click(view, label) {
            let target = null
            tryVerify(() => (target = find(view, label)) !== null, 3000, "no control " + label)
            tryVerify(() => target.enabled, 3000, label + " stays disabled")
            const place = target.mapToItem(flick.contentItem, 0, 0)
            const top = Math.max(0, Math.min(place.y - 100, flick.contentHeight - flick.height))
            // A scroll shows in the next frame, which the click waits for.
            if (flick.contentY !== top) {
                flick.contentY = top
                verify(waitForRendering(root))
            }
            mouseClick(target)
            return target
        }
        // The whole of `item`, also what lies below the window.
        // The grab renders the item itself: no frame of the window needs to come first.
        function save(item, name, theme) {
            let saved = false
            item.grabToImage(result => saved = result.saveToFile(
                TestSupport.outputPath("reading-" + name + "-" + theme + ".png")))
            tryVerify(() => saved, 20000)
        }

        function oldMarkup(text, position, typed, accent) {
            const escaped = c => c === " " ? "&nbsp;" : c === "\n" ? "<br>"
                               : c.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
            let html = ""
            for (let i = 0; i < text.length; ++i) {
                const c = escaped(text[i])
                html += i < position ? "<span style=\"color:" + typed + ";\">" + c + "</span>"
                      : i === position ? "<span style=\"background-color:" + accent + "; color:#ffffff;\">" + c + "</span>"
                      : c
            }
            return html
        }

        // The English window at a narrow width, after a line and a half is typed: each letter
        // lies where the single rich text put it, typed letters above and before the current
        // one are muted, the current one white on the brand colour, the rest in ink.
        function test_englishPassageLettersAndLines() {
            const palette = EnvironmentValues.kivoraPalette
            const trainer = ReadingTest.newTrainer(3, 1)
            ReadingTest.setChinese(trainer, false)
            const view = show(readingView, { trainer: trainer, pinyinUnlocked: true })
            const workID = ReadingTest.firstWork(trainer, "story")
            view.page.openWorkCard(workID)
            tryCompare(view.page, "content", ReadingPageModel.Practice)
            view.page.beginTyping()
            tryCompare(view.page, "phase", 1)
            const passage = findByName(view, "englishPassage")
            verify(passage !== null)
            passage.width = 240
            const ink = findByName(passage, "englishPassageInk")
            const windowText = view.page.typing.windowText
            compare(passage.Accessible.name, windowText)
            const letters = ReadingTest.typingLetters(trainer, workID, 0)
            // The current letter is a letter of the second line or later.
            let typedCount = 20
            while (typedCount < windowText.length && !/[a-zA-Z]/.test(windowText[typedCount]))
                ++typedCount
            verify(windowText.length >= typedCount + 10, windowText)
            for (let i = 0; i < typedCount; ++i)
                view.page.typeLetter(letters[i], false)
            tryCompare(view.page, "position", typedCount)
            compare(passage.Accessible.name, windowText)

            const before = createTemporaryObject(singleTextPassage, flick.contentItem, {
                width: 240, color: palette.inkPrimary,
                text: oldMarkup(windowText, typedCount, palette.inkMuted, palette.brandPrimary) })
            compare(ink.contentHeight, before.contentHeight)
            const shown = createTemporaryObject(letterBoxOf, root, { text: ink, letters: windowText })
            const reference = createTemporaryObject(letterBoxOf, root, { text: before, letters: windowText })
            const lineTops = new Set()
            for (let i = 0; i < windowText.length; ++i) {
                shown.letter = i
                reference.letter = i
                compare(shown.letterBox, reference.letterBox, "letter " + i)
                verify(shown.letterBox.width > 0, "letter " + i)
                lineTops.add(shown.letterBox.y)
            }
            verify(lineTops.size >= 3, lineTops.size + " lines")
            shown.letter = 0
            const firstLineTop = shown.letterBox.y
            shown.letter = typedCount
            verify(shown.letterBox.y > firstLineTop, "the typing went on to a later line")

            // The passage drawn on its own, over nothing.
            let grabbed = null
            passage.grabToImage(result => grabbed = result.image)
            tryVerify(() => grabbed !== null, 20000)
            const inks = [palette.inkPrimary, palette.inkMuted, palette.brandPrimary, Qt.color("#ffffff")]
            let checked = [0, 0, 0]
            for (let i = 0; i < windowText.length; ++i) {
                if (!/[a-zA-Z]/.test(windowText[i]))
                    continue
                shown.letter = i
                const counts = ReadingTest.inkCounts(grabbed, shown.letterBox, inks)
                if (i < typedCount) {
                    verify(counts[1] >= 2 && counts[0] === 0, "typed letter " + i + ": " + counts)
                    ++checked[0]
                } else if (i === typedCount) {
                    const box = shown.letterBox
                    verify(counts[2] > box.width * box.height / 3 && counts[3] >= 2, "current letter: " + counts)
                    ++checked[1]
                } else if (i > typedCount) {
                    verify(counts[0] + counts[2] >= 2 && counts[1] === 0,
                           "letter to come " + i + ": " + counts)
                    ++checked[2]
                }
            }
            verify(checked[0] >= 10 && checked[1] === 1 && checked[2] >= 5, checked)
            view.page.pause()
            ReadingTest.closeSession(trainer)
        }

        function test_pinyinWorkWithKeysAndMouse() {
            const trainer = ReadingTest.newTrainer(2, -1)
            ReadingTest.setChinese(trainer, true)
            const view = show(readingView, { trainer: trainer, pinyinUnlocked: true })
            const workID = ReadingTest.firstWork(trainer, "idiom")
            verify(workID !== "")
            view.page.shelfOnly = false
            view.page.category = 5 // idiom
            tryVerify(() => view.page.gridWorks.length > 0)
            const card = click(view, view.page.gridWorks[0].title)
            tryCompare(view.page, "content", ReadingPageModel.Practice)
            click(view, "开始打字")
            tryCompare(view.page, "phase", 1)
            const letters = ReadingTest.typingLetters(trainer, view.page.practice.workID, 0)
            // A wrong key shows the retry hint; the right keys move on.
            keyClick(letters[0] === "q" ? "w" : "q")
            tryVerify(() => (view.page.typing.feedback ?? "") !== "")
            for (let i = 0; i < letters.length; ++i)
                keyClick(letters[i])
            tryCompare(view.page, "phase", 2)
            const questions = view.page.quiz.questions
            for (let q = 0; q < questions.length; ++q)
                click(view, questions[q].choices[0])
            click(view, "提交答案")
            tryCompare(view.page, "phase", 3)
            verify(find(view, "本段完成") !== null || find(view, "已收入我的书架") !== null)
            verify(view.page.result.accuracyLine.startsWith("本段准确率 "))
        }

        // The tiles of a Chinese window follow the typing by letters: at first the first tile
        // is current (selected, white on the brand colour) and the others are to come, in
        // ink; once its syllable is typed it is muted and the next tile is current.
        function test_pinyinTilesFollowTheTyping() {
            const palette = EnvironmentValues.kivoraPalette
            const trainer = ReadingTest.newTrainer(2, -1)
            ReadingTest.setChinese(trainer, true)
            const view = show(readingView, { trainer: trainer, pinyinUnlocked: true })
            const workID = ReadingTest.firstWork(trainer, "idiom")
            view.page.openWorkCard(workID)
            tryCompare(view.page, "content", ReadingPageModel.Practice)
            view.page.beginTyping()
            tryCompare(view.page, "phase", 1)
            const tiles = () => {
                const flow = findByName(view, "pinyinTile").parent
                return Array.from(flow.children).filter(item => item.objectName === "pinyinTile")
            }
            const glyphInk = tile => find(tile, tile.modelData.glyph).color
            verify(tiles().length >= 3, tiles().length + " tiles")
            const last = tiles().length - 1
            compare(tiles().map(tile => tile.Accessible.selected), tiles().map((tile, index) => index === 0))
            compare(tiles()[0].color, palette.brandPrimary)
            compare(glyphInk(tiles()[0]), Qt.color("white"))
            compare(glyphInk(tiles()[last]), palette.inkPrimary)

            const letters = ReadingTest.typingLetters(trainer, workID, 0)
            let typed = 0
            while (tiles()[0].Accessible.selected && typed < 8)
                view.page.typeLetter(letters[typed++], false)
            compare(tiles().map(tile => tile.Accessible.selected), tiles().map((tile, index) => index === 1))
            compare(tiles()[0].color, palette.cardSubtle)
            compare(glyphInk(tiles()[0]), palette.inkMuted)
            compare(tiles()[1].color, palette.brandPrimary)
            compare(glyphInk(tiles()[last]), palette.inkPrimary)
            view.page.pause()
            ReadingTest.closeSession(trainer)
        }

        // The Chinese practice-mode card offers the choice of both ways only when both are
        // open, and tells how to type unless letters are the only way.
        function test_chineseModeCardShowsWhatIsOffered_data() {
            return [
                { tag: "letters only", grade: 2, inputMethod: -1, pinyinUnlocked: true, picker: false, instruction: false },
                { tag: "both open", grade: 2, inputMethod: 1, pinyinUnlocked: true, picker: true, instruction: true },
                { tag: "input method only", grade: 3, inputMethod: -1, pinyinUnlocked: false, picker: false,
                  instruction: true },
            ]
        }
        function test_chineseModeCardShowsWhatIsOffered(data) {
            const trainer = ReadingTest.newTrainer(data.grade, data.inputMethod)
            ReadingTest.setChinese(trainer, true)
            const view = show(readingView, { trainer: trainer, pinyinUnlocked: data.pinyinUnlocked })
            tryCompare(view.page, "content", ReadingPageModel.Catalog)
            tryVerify(() => find(view, "中文练习方式") !== null)
            compare(findByName(view, "chineseModePicker").visible, data.picker)
            compare(findByName(view, "chineseModeInstruction").visible, data.instruction)
        }

        function test_pagesInEveryTheme_data() {
            return [{ tag: "warmLight" }, { tag: "eyeCareGreen" }, { tag: "cozyNight" }]
        }
        function test_pagesInEveryTheme(data) {
            EnvironmentValues.kivoraPalette = EnvironmentValues.paletteFor(data.tag)
            const trainer = ReadingTest.newTrainer(3, 1)
            ReadingTest.setChinese(trainer, true)
            const view = show(readingView, { trainer: trainer, pinyinUnlocked: true })
            save(view, "catalog", data.tag)
            view.page.shelfOnly = true
            save(view, "shelf", data.tag)
            view.page.shelfOnly = false

            // A classical poem by letters: introduction, typing, quiz and result.
            view.page.category = 4
            tryVerify(() => view.page.gridWorks.length > 0)
            view.page.useChineseInputMethod = false
            const workID = view.page.gridWorks[0].id
            view.page.openWorkCard(workID)
            tryCompare(view.page, "content", ReadingPageModel.Practice)
            save(view, "introduction", data.tag)
            view.page.beginTyping()
            const letters = ReadingTest.typingLetters(trainer, workID, 0)
            for (let i = 0; i < 3; ++i)
                keyClick(letters[i])
            save(view, "typing-pinyin", data.tag)
            for (let i = 3; i < letters.length; ++i)
                view.page.typeLetter(letters[i], false)
            tryCompare(view.page, "phase", 2)
            save(view, "quiz", data.tag)
            for (let q = 0; q < view.page.quiz.questions.length; ++q)
                view.page.chooseAnswer(q, 0)
            view.page.submitAnswers()
            tryCompare(view.page, "phase", 3)
            save(view, "result", data.tag)

            // The same work through the input method: the editor, then the comparison.
            view.page.selectInputMode(true)
            tryVerify(() => view.page.practice.inputMethod === true)
            view.page.beginTyping()
            save(view, "typing-input-method", data.tag)
            view.page.committed = "一二三"
            view.page.submitCommitted()
            save(view, "after-commit", data.tag)
            // The compared section takes the room of its lines, without a band below it.
            const comparison = findByName(view, "comparisonText")
            verify(comparison.lineCount >= 1)
            verify(comparison.height <= comparison.lineCount * comparison.font.pixelSize * 1.6 + 8,
                   comparison.height + " for " + comparison.lineCount + " lines")
            verify(comparison.text.indexOf("<font color=") >= 0, "the differences are marked")
            view.page.pause()

            // An English work with its highlighted passage.
            ReadingTest.setChinese(trainer, false)
            const english = show(readingView, { trainer: trainer, pinyinUnlocked: true })
            english.page.openWorkCard(ReadingTest.firstWork(trainer, "grammar"))
            tryCompare(english.page, "content", ReadingPageModel.Practice)
            english.page.beginTyping()
            english.page.translation = true
            save(english, "typing-english", data.tag)
            english.page.pause()
            english.destroy()
            view.destroy()
            ReadingTest.closeSession(trainer)

            // A work's page and the locked preview.
            ReadingTest.setChinese(trainer, true)
            const workPage = show(readingView, { trainer: trainer, routeKind: ReadingPageModel.WorkRoute,
                                                                        routeWorkID: workID })
            tryCompare(workPage.page, "content", ReadingPageModel.WorkPage)
            save(workPage, "work", data.tag)
            const preview = workPage.page.previewKinds
            workPage.destroy()
            const locked = show(lockedPanel, { chinese: true, unlocked: 3, kinds: preview,
                                                                      accent: StorybookStyle.standardTeal(EnvironmentValues.kivoraPalette) })
            verify(find(locked, "当前指法进度 L3 / L4") !== null)
            verify(find(locked, "还差 2 关（需通过 L4）") !== null)
            save(locked, "locked", data.tag)
        }
    }
}
