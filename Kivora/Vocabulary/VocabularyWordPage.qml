import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Vocabulary

// The page of one word of "我的单词": its card and "练一练", a free-practice question
// ("自由练习 · 不计奖", judged on the spot, stored nowhere), then the result with the card
// and "练一练" again.
ColumnLayout {
    id: root

    required property VocabularyPageModel model
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    spacing: 14

    LearningBadge {
        objectName: "practiceBadge"
        visible: root.model.practising
        icon: "pencil"
        color: root.kivoraPalette.brandMint
        text: "自由练习 · 不计奖"
    }
    Loader {
        Layout.fillWidth: true
        active: root.model.practising
        visible: active
        sourceComponent: VocabularyQuestionCard {
            model: root.model
            question: root.model.question
            onAnswered: text => root.model.judgePractice(text)
        }
    }
    LearningBadge {
        objectName: "practiceResult"
        visible: !root.model.practising && root.model.practiceResult !== -1
        icon: root.model.practiceResult === 1 ? "checkmark.seal.fill" : "book.fill"
        color: root.model.practiceResult === 1 ? root.kivoraPalette.brandMint : root.kivoraPalette.brandWarm
        text: root.model.practiceResult === 1 ? "答对了" : "再看看这个词"
    }
    WordCard {
        visible: !root.model.practising
        word: root.model.word
    }
    StorybookPrimaryButton {
        objectName: "practiceButton"
        visible: !root.model.practising
        color: root.kivoraPalette.brandMint
        text: "练一练"
        onClicked: root.model.startPractice()
    }
}
