import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Vocabulary

// The day's round on the vocabulary page, in the stage the page model derives from the
// stored round: the study cards one by one, a question per word (with its hint), the
// feedback after each answer and the round's summary. Each stage names the control its
// task goes on at (`taskFocus`): the next card, the question's first choice or field, the
// next question, the end of the round.
ColumnLayout {
    id: root

    required property VocabularyPageModel model
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property color feedbackColor: model.feedbackCorrect ? kivoraPalette.brandMint : kivoraPalette.brandWarm

    readonly property Item taskFocus: [study, question, feedback, summary].find(stage => stage.active) ?? null

    spacing: 18

    LearningBadge {
        objectName: "stageBadge"
        visible: root.model.stage === VocabularyPageModel.Study || root.model.stage === VocabularyPageModel.Question
        color: root.kivoraPalette.brandMint
        text: root.model.stageBadge
    }

    // Study.
    Loader {
        id: study
        Layout.fillWidth: true
        active: root.model.stage === VocabularyPageModel.Study
        visible: active
        sourceComponent: ColumnLayout {
            readonly property Item taskFocus: studyButton
            spacing: 18
            WordCard {
                // A new word gets a fresh card.
                word: root.model.word
            }
            StorybookPrimaryButton {
                id: studyButton
                objectName: "studyButton"
                color: root.kivoraPalette.brandMint
                text: root.model.studyButtonTitle
                onClicked: root.model.markCardSeen()
            }
        }
    }

    // Question.
    Loader {
        id: question
        Layout.fillWidth: true
        active: root.model.stage === VocabularyPageModel.Question
        visible: active
        sourceComponent: ColumnLayout {
            readonly property Item taskFocus: questionCard
            spacing: 18
            Loader {
                id: questionCard
                // Keyed on the word: a new question always builds a new card.
                readonly property string wordKey: root.model.question.wordID || ""
                Layout.fillWidth: true
                onWordKeyChanged: {
                    active = false
                    active = true
                }
                sourceComponent: VocabularyQuestionCard {
                    model: root.model
                    question: root.model.question
                    onAnswered: text => root.model.submitAnswer(text)
                }
            }
            WordCard {
                visible: root.model.hinted
                word: root.model.word
            }
            StorybookText {
                objectName: "hintNote"
                visible: root.model.hinted
                text: "已看提示，这次用来练习。"
                color: root.kivoraPalette.inkSecondary
            }
            StorybookCompactButton {
                objectName: "hintButton"
                visible: !root.model.hinted
                text: "看提示（本词本次不计奖）"
                // The answer field keeps the keyboard: the child types on after the hint.
                focusPolicy: Qt.TabFocus
                onClicked: root.model.useHint()
            }
        }
    }

    // Feedback.
    Loader {
        id: feedback
        Layout.fillWidth: true
        active: root.model.stage === VocabularyPageModel.Feedback
        visible: active
        sourceComponent: ColumnLayout {
            readonly property Item taskFocus: nextButton
            spacing: 18
            Rectangle {
                objectName: "feedbackBlock"
                Layout.fillWidth: true
                implicitHeight: feedbackColumn.implicitHeight + 32
                radius: 18
                color: StorybookStyle.withOpacity(root.feedbackColor, StorybookStyle.isCozyNight(root.kivoraPalette) ? 0.2 : 0.12)
                ColumnLayout {
                    id: feedbackColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    StorybookSectionHeader {
                        objectName: "feedbackHeader"
                        Layout.fillWidth: true
                        title: root.model.feedbackCorrect ? "答对了，记得真牢！" : "再看一眼，下次就更熟悉了"
                        icon: root.model.feedbackCorrect ? "checkmark.seal.fill" : "sun.max.fill"
                        color: root.feedbackColor
                    }
                    StorybookText {
                        objectName: "feedbackResponse"
                        visible: !root.model.feedbackCorrect
                        Layout.fillWidth: true
                        text: "你的答案 · " + root.model.feedbackResponse
                        color: root.kivoraPalette.inkPrimary
                        wrapMode: Text.Wrap
                    }
                    StorybookText {
                        objectName: "progressMessage"
                        Layout.fillWidth: true
                        text: root.model.progressMessage
                        color: root.kivoraPalette.inkSecondary
                        wrapMode: Text.Wrap
                    }
                }
            }
            WordCard {
                word: root.model.word
            }
            StorybookPrimaryButton {
                id: nextButton
                objectName: "nextButton"
                color: root.kivoraPalette.brandMint
                text: root.model.nextTitle
                font.pixelSize: 20
                font.weight: Font.DemiBold
                horizontalPadding: 24
                verticalPadding: 12
                onClicked: root.model.nextItem()
            }
        }
    }

    // Summary.
    Loader {
        id: summary
        Layout.fillWidth: true
        active: root.model.stage === VocabularyPageModel.Summary
        visible: active
        sourceComponent: StorybookCard {
            readonly property Item taskFocus: finishButton
            accent: root.kivoraPalette.brandMint
            padding: 16
            ColumnLayout {
                width: parent.width
                spacing: 12
                StorybookSectionHeader {
                    Layout.fillWidth: true
                    title: "本轮完成"
                    icon: "party.popper.fill"
                    color: root.kivoraPalette.brandGold
                }
                StorybookText {
                    objectName: "summaryCounts"
                    text: root.model.summaryCounts
                    color: root.kivoraPalette.inkPrimary
                }
                StorybookText {
                    objectName: "summaryTickets"
                    text: root.model.summaryTickets
                    color: root.kivoraPalette.inkPrimary
                }
                StorybookPrimaryButton {
                    id: finishButton
                    objectName: "finishButton"
                    color: root.kivoraPalette.brandMint
                    text: "完成"
                    onClicked: root.model.finishRound()
                }
            }
        }
    }
}
