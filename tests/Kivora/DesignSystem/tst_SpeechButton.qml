import QtQuick
import QtTest
import Kivora.DesignSystem
import KivoraTest

Item {
    id: root
    width: 400
    height: 200

    Component {
        id: buttonComponent
        SpeechButton { x: 20; y: 20; text: "小兔子乖乖"; language: "zh-CN"; title: "朗读" }
    }

    TestCase {
        name: "SpeechButton"
        when: windowShown

        function init() {
            FakeSpeech.reset()
        }

        function test_clickReadsAndShowsTheStopLook() {
            const button = createTemporaryObject(buttonComponent, root)
            compare(button.caption, "朗读")
            mouseClick(button)
            compare(button.speaking, true)
            compare(button.caption, "停止朗读")
            compare(FakeSpeech.spoken.length, 1)
            compare(FakeSpeech.spoken[0].text, "小兔子乖乖")
            compare(FakeSpeech.spoken[0].voice, "zh-CN")
        }

        function test_aLanguageWithoutVoiceUsesTheDefault() {
            const button = createTemporaryObject(buttonComponent, root, { text: "colour", language: "en-GB", title: "听发音" })
            compare(button.caption, "听发音")
            mouseClick(button)
            compare(FakeSpeech.spoken[0].language, "en-GB")
            compare(FakeSpeech.spoken[0].voice, "default")
        }

        function test_clickingAgainStopsAtOnce() {
            const button = createTemporaryObject(buttonComponent, root)
            mouseClick(button)
            mouseClick(button)
            compare(button.speaking, false)
            compare(button.caption, "朗读")
            compare(FakeSpeech.speakingCount, 0)
            compare(FakeSpeech.stops, 1)
        }

        function test_theEndOfTheTextIsNoticedWithinAMoment() {
            const button = createTemporaryObject(buttonComponent, root)
            mouseClick(button)
            wait(400)
            compare(button.speaking, true)
            FakeSpeech.finishAll()
            tryCompare(button, "speaking", false, 700)
            compare(button.caption, "朗读")
        }

        function test_leavingTheScreenStopsReading() {
            const hidden = createTemporaryObject(buttonComponent, root)
            mouseClick(hidden)
            hidden.visible = false
            compare(hidden.speaking, false)
            compare(FakeSpeech.speakingCount, 0)

            const destroyed = createTemporaryObject(buttonComponent, root)
            mouseClick(destroyed)
            compare(FakeSpeech.speakingCount, 1)
            destroyed.destroy()
            tryCompare(FakeSpeech, "speakingCount", 0)
        }

        function test_twoButtonsHaveTheirOwnVoices() {
            const first = createTemporaryObject(buttonComponent, root)
            const second = createTemporaryObject(buttonComponent, root, { y: 80, text: "拔萝卜" })
            mouseClick(first)
            mouseClick(second)
            compare(FakeSpeech.synthesizersMade, 2)
            compare(FakeSpeech.speakingCount, 2)
            mouseClick(first)
            compare(first.speaking, false)
            compare(second.speaking, true)
            compare(FakeSpeech.speakingCount, 1)
        }

        function test_withoutASpeechEngineTheButtonSaysSo() {
            FakeSpeech.available = false
            const button = createTemporaryObject(buttonComponent, root)
            mouseClick(button)
            compare(button.speaking, false)
            compare(button.available, false)
            compare(button.caption, "无法朗读")
            compare(FakeSpeech.spoken.length, 0)
            mouseClick(button)
            compare(button.speaking, false)
        }
    }
}
