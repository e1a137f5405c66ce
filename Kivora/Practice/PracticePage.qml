import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Typing
import Kivora.Practice
import "PracticeTexts.js" as Texts

// The page the child types on, for the model's pages tutorial, introduction (the untimed
// warm-up) and practice (the timed round): the title with the time left, the English input
// help, and either the keys to type with the keyboard guide or, while the round is paused,
// the way back into it. Keys reach the model through an invisible key capture, which is
// left out while the leave confirmation is open and while the round is paused. The model
// ticks its round itself; the page only shows it.
ColumnLayout {
    id: root

    required property Trainer trainer
    // Whether the learning window is asking to leave the running round.
    property bool pendingLeave: false
    property var kivoraPalette: EnvironmentValues.kivoraPalette

    readonly property bool onPractice: trainer.page === LearningStates.Practice
    readonly property bool hasRound: trainer.roundState !== LearningStates.None
    readonly property bool timed: onPractice && hasRound
    readonly property bool paused: timed && trainer.roundState === LearningStates.Paused
    readonly property string title: trainer.page === LearningStates.Tutorial ? "让手指就位" : Texts.levelTitle(trainer.level, trainer.lessonName)
    readonly property string trailingText: timed ? Texts.countdown(trainer.roundElapsed, trainer.roundSeconds) : "不限时热身"

    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        Text {
            objectName: "pageTitle"
            Layout.fillWidth: true
            text: root.title
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: StorybookStyle.largeTitleSize
            font.weight: Font.Bold
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "trailingLabel"
            text: root.trailingText
            color: root.timed ? root.kivoraPalette.inkPrimary : root.kivoraPalette.inkSecondary
            font.pixelSize: root.timed ? StorybookStyle.title3Size : StorybookStyle.bodySize
            font.family: root.timed ? "monospace" : Qt.application.font.family
            font.weight: root.timed ? Font.DemiBold : Font.Normal
        }
    }

    EnglishInputHelp {
        Layout.fillWidth: true
        kivoraPalette: root.kivoraPalette
    }

    StorybookCard {
        objectName: "pausedBody"
        visible: root.paused
        kivoraPalette: root.kivoraPalette
        accent: root.kivoraPalette.inkSecondary
        padding: 20

        ColumnLayout {
            width: parent.width
            spacing: 16

            Text {
                objectName: "pausedTitle"
                text: "练习已暂停"
                color: root.kivoraPalette.inkPrimary
                font.pixelSize: StorybookStyle.titleSize
                font.weight: Font.Bold
            }
            Text {
                objectName: "pausedReason"
                Layout.fillWidth: true
                visible: root.trainer.eligibilityMessage !== ""
                text: Texts.pausedNote(root.trainer.eligibilityMessage)
                color: root.kivoraPalette.inkPrimary
                font.pixelSize: StorybookStyle.bodySize
                wrapMode: Text.Wrap
            }
            StorybookPrimaryButton {
                objectName: "resumeButton"
                kivoraPalette: root.kivoraPalette
                text: "继续练习"
                onClicked: root.trainer.resumeRound()
            }
        }
    }

    StorybookCard {
        objectName: "workingBody"
        visible: !root.paused
        kivoraPalette: root.kivoraPalette
        accent: root.kivoraPalette.inkSecondary
        padding: 20

        ColumnLayout {
            width: parent.width
            spacing: 16

            Row {
                objectName: "keyChips"
                spacing: 8

                // The chips stay while the keys move through them: a key press changes
                // their keys in place instead of making new chips.
                Repeater {
                    model: root.trainer.upcomingKeys.length
                    KeyChip {
                        required property int index
                        kivoraPalette: root.kivoraPalette
                        key: root.trainer.upcomingKeys[index] ?? ""
                        current: index === 0
                    }
                }
            }
            Text {
                objectName: "instruction"
                Layout.fillWidth: true
                text: root.trainer.instruction
                color: root.kivoraPalette.inkPrimary
                font.pixelSize: StorybookStyle.title3Size
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            FeedbackLabel {
                objectName: "feedback"
                Layout.fillWidth: true
                visible: root.trainer.feedback !== ""
                kivoraPalette: root.kivoraPalette
                text: root.trainer.feedback
            }
            KeyboardGuide {
                objectName: "keyboardGuide"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(340, width * 288 / 620)
                kivoraPalette: root.kivoraPalette
                // The inside of the card it lies on.
                backdrop: root.kivoraPalette.card
                target: root.trainer.expectedKey
                lastKey: root.trainer.lastKey
                strokeNumber: root.trainer.strokeNumber
            }
        }
    }

    Loader {
        objectName: "keyCaptureLoader"
        active: !root.paused && !root.pendingLeave
        Layout.preferredWidth: 0
        Layout.preferredHeight: 0

        sourceComponent: KeyCapture {
            objectName: "keyCapture"
            preserveCase: false
            homeKeySample: false
            letterGame: false
            onInput: function (key, isRepeat) { root.trainer.handleKey(key, isRepeat) }
            onPaste: root.trainer.handlePaste()
            onBlur: {
                if (root.onPractice)
                    root.trainer.pauseRound()
            }
        }
    }

    StorybookSecondaryButton {
        objectName: "pauseButton"
        visible: root.onPractice && !root.paused
        kivoraPalette: root.kivoraPalette
        text: "暂停练习"
        onClicked: root.trainer.pauseRound()
    }
}
