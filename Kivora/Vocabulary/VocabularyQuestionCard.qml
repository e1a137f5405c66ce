import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Vocabulary
import "qrc:/qt/qml/Kivora/DesignSystem/FocusMoves.js" as FocusMoves

// One question about one word (a question map of the page model) in its card: the
// instruction of a meaning question, the prompt, the kind's second row, then a two-column
// grid of choices or a text field with "确认答案". The card neither judges nor stores:
// `answered(text)` hands the choice, or the text exactly as typed, to its user. The field
// takes the keyboard focus when it is shown (a choice question's first choice takes it from
// the page's `TaskFocusKeeper`); an answer of only spaces and tabs is never sent.
StorybookCard {
    id: root

    required property VocabularyPageModel model
    required property var question
    readonly property bool choosing: (question.choices || []).length > 0

    // Where the keyboard goes when the card shows: the first choice, or the answer field.
    readonly property Item taskFocus: !root.choosing ? field : choices.count > 0 ? choices.itemAt(0) : null

    signal answered(string text)

    objectName: "questionCard"
    accent: kivoraPalette.brandMint
    padding: 16

    function send() {
        if (root.model.canSubmit)
            root.answered(root.model.response)
    }

    ColumnLayout {
        width: parent.width
        spacing: 14

        StorybookText {
            objectName: "questionInstruction"
            visible: text !== ""
            text: root.question.instruction || ""
            color: root.kivoraPalette.inkSecondary
        }
        StorybookText {
            objectName: "questionPrompt"
            Layout.fillWidth: true
            // The missing letter's "＿" is as wide as two Latin letters: one letter's blank
            // on screen, so that "Saturda＿" does not read as two missing letters.
            text: (root.question.prompt || "").replace(/＿/g, "_")
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: StorybookStyle.titleSize
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        SpeechButton {
            objectName: "questionSpeech"
            visible: root.question.kindValue === VocabularyQuestionKind.Listen
            text: root.question.speakText || ""
            language: "en-GB"
            title: "朗读"
        }
        StorybookText {
            objectName: "questionDetail"
            visible: text !== ""
            Layout.fillWidth: true
            text: root.question.detail || ""
            color: root.question.kindValue === VocabularyQuestionKind.Meaning ? root.kivoraPalette.inkSecondary : root.kivoraPalette.inkPrimary
            font.pixelSize: root.question.kindValue === VocabularyQuestionKind.Meaning ? StorybookStyle.calloutSize : StorybookStyle.bodySize
            wrapMode: Text.Wrap
        }

        GridLayout {
            objectName: "choiceGrid"
            visible: root.choosing
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 10
            rowSpacing: 10

            Repeater {
                id: choices
                model: root.question.choices || []

                InteractiveCard {
                    id: choice
                    required property string modelData
                    objectName: "choice"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 10
                    Layout.preferredWidth: 1
                    implicitHeight: Math.max(48, choiceText.implicitHeight + 16)
                    accent: root.kivoraPalette.brandMint
                    cornerRadius: 14
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData
                    Accessible.onPressAction: root.answered(choice.modelData)
                    // The named card takes the keyboard, so that a screen reader says its choice.
                    activeFocusOnTab: true
                    Keys.onPressed: event => {
                        if (FocusMoves.activates(event)) {
                            event.accepted = true
                            root.answered(choice.modelData)
                        }
                    }

                    Item {
                        anchors.fill: parent
                        StorybookText {
                            id: choiceText
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            text: choice.modelData
                            color: root.kivoraPalette.inkPrimary
                            font.pixelSize: StorybookStyle.headlineSize
                            font.weight: Font.DemiBold
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.Wrap
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.answered(choice.modelData)
                        }
                    }
                }
            }
        }

        RowLayout {
            objectName: "answerRow"
            visible: !root.choosing
            Layout.fillWidth: true

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: Math.max(48, field.implicitHeight + 12)
                radius: 14
                color: root.kivoraPalette.cardSubtle
                border.width: 1
                border.color: field.activeFocus ? root.kivoraPalette.brandMint : root.kivoraPalette.cardBorder

                TextField {
                    id: field
                    objectName: "answerField"
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    background: null
                    placeholderText: root.question.placeholder || ""
                    placeholderTextColor: root.kivoraPalette.inkMuted
                    color: root.kivoraPalette.inkPrimary
                    font.pixelSize: StorybookStyle.title3Size + 3
                    verticalAlignment: TextInput.AlignVCenter
                    inputMethodHints: Qt.ImhLatinOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    text: root.model.response
                    onTextEdited: root.model.response = text
                    Accessible.name: placeholderText
                    Keys.onReturnPressed: root.send()
                    Keys.onEnterPressed: root.send()
                }
            }
            StorybookPrimaryButton {
                objectName: "confirmAnswer"
                color: root.kivoraPalette.brandMint
                text: "确认答案"
                enabled: root.model.canSubmit
                onClicked: root.send()
            }
        }
    }

    // The field takes the keyboard focus once the card is on screen.
    Timer {
        interval: 0
        running: root.visible && !root.choosing
        onTriggered: field.forceActiveFocus()
    }
}
