import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Reading

// The section's comprehension questions: after input-method typing the section with its
// wrong characters marked, then the questions (read aloud in the Chinese voice), one choice
// each, and "提交答案" once every question has an answer.
ColumnLayout {
    id: root

    required property ReadingPageModel page
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property var quiz: page.quiz

    spacing: 14

    ColumnLayout {
        visible: root.quiz.inputMethod ?? false
        Layout.fillWidth: true
        spacing: 6
        Text {
            objectName: "comparisonText"
            Layout.fillWidth: true
            // The page's own markup, the section text escaped, as styled text: rich text
            // keeps the height of a narrower first layout and leaves an empty band below.
            textFormat: Text.StyledText
            text: {
                root.quiz
                return root.page.comparisonText(StorybookStyle.standardRed(root.kivoraPalette))
                    .replace(/<span style="color:(#[0-9a-fA-F]+);">/g, "<font color=\"$1\">")
                    .replace(/<\/span>/g, "</font>")
            }
            font.pixelSize: StorybookStyle.titleSize
            color: root.kivoraPalette.inkPrimary
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: root.quiz.sectionText ?? ""
        }
        ReadingText {
            text: root.quiz.extrasLine ?? ""
            color: root.kivoraPalette.inkSecondary
        }
    }
    LearningBadge {
        text: "想一想"
        icon: "lightbulb.fill"
        color: root.kivoraPalette.brandWarm
    }
    SpeechButton {
        text: root.quiz.speech ?? ""
        language: "zh-CN"
        title: "朗读"
    }
    Repeater {
        model: root.quiz.questions ?? []
        ColumnLayout {
            id: question
            required property var modelData
            required property int index
            Layout.fillWidth: true
            spacing: 8
            ReadingText {
                Layout.fillWidth: true
                text: question.modelData.prompt
                font.pixelSize: StorybookStyle.headlineSize
                font.bold: true
                color: root.kivoraPalette.inkPrimary
                wrapMode: Text.Wrap
            }
            Repeater {
                model: question.modelData.choices
                ReadingCardButton {
                    id: choice
                    required property string modelData
                    required property int index
                    readonly property bool chosen: question.modelData.selected === index
                    Layout.fillWidth: true
                    minimumHeight: 48
                    cornerRadius: 14
                    accent: chosen ? root.kivoraPalette.brandPrimary : root.kivoraPalette.inkSecondary
                    name: modelData
                    selected: chosen
                    onClicked: root.page.chooseAnswer(question.index, index)
                    RowLayout {
                        width: parent.width
                        spacing: 10
                        SymbolIcon {
                            name: choice.chosen ? "checkmark.circle.fill" : "circle"
                            color: choice.chosen ? root.kivoraPalette.brandPrimary : root.kivoraPalette.inkMuted
                            size: 18
                        }
                        ReadingText {
                            Layout.fillWidth: true
                            text: choice.modelData
                            color: root.kivoraPalette.inkPrimary
                            font.pixelSize: StorybookStyle.bodySize
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }
    StorybookPrimaryButton {
        text: "提交答案"
        enabled: root.quiz.canSubmit ?? false
        onClicked: root.page.submitAnswers()
    }
}
