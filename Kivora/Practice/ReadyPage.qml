import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import "PracticeTexts.js" as Texts

// Between the warm-up and the timed round (the model's page ready): what a round must
// reach to count, and the button that starts it.
StorybookCard {
    id: root

    required property Trainer trainer

    accent: kivoraPalette.inkSecondary
    padding: 20

    ColumnLayout {
        width: parent.width
        spacing: 16

        StorybookSectionHeader {
            Layout.fillWidth: true
            kivoraPalette: root.kivoraPalette
            title: "热身完成"
            icon: "flag.checkered"
            color: root.kivoraPalette.brandMint
        }
        Text {
            objectName: "readySentence"
            Layout.fillWidth: true
            text: Texts.readySentence(root.trainer.lessonName, root.trainer.lessonTargetSpeed)
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: StorybookStyle.bodySize
            wrapMode: Text.Wrap
        }
        StorybookPrimaryButton {
            objectName: "startButton"
            kivoraPalette: root.kivoraPalette
            text: Texts.startText(root.trainer.roundSeconds)
            onClicked: root.trainer.startRound()
        }
    }
}
