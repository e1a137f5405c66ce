import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import "PracticeTexts.js" as Texts

// How the finished round went (the model's page result): the headline with the child's
// companion, accuracy and speed, the tickets, why the round did not count, how far the
// next level is, and the way back to practising. Without a finished round it shows nothing.
Item {
    id: root

    required property Trainer trainer
    // The child's display avatar, drawn as the companion.
    property childAvatar avatar
    property var kivoraPalette: EnvironmentValues.kivoraPalette

    readonly property var result: trainer.roundResult
    readonly property bool hasResult: result !== undefined && result !== null
    readonly property bool passed: hasResult && result.passed
    readonly property int streak: trainer.streaks[trainer.level - 1] || 0

    implicitWidth: card.implicitWidth
    implicitHeight: hasResult ? card.implicitHeight : 0
    Layout.fillWidth: true

    StorybookCard {
        id: card
        objectName: "resultCard"
        width: parent.width
        visible: root.hasResult
        kivoraPalette: root.kivoraPalette
        accent: root.kivoraPalette.inkSecondary
        padding: 20

        ColumnLayout {
            width: parent.width
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                spacing: 14

                ChildCompanionMascot {
                    objectName: "mascot"
                    Layout.alignment: Qt.AlignVCenter
                    kivoraPalette: root.kivoraPalette
                    avatar: root.avatar
                    pose: root.passed ? CompanionPose.cheering : CompanionPose.hiking
                    size: 78
                }
                Text {
                    objectName: "headline"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    text: Texts.headline(root.passed)
                    color: root.kivoraPalette.inkPrimary
                    font.pixelSize: StorybookStyle.largeTitleSize
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
            RowLayout {
                spacing: 12

                FigureTile {
                    objectName: "accuracyTile"
                    kivoraPalette: root.kivoraPalette
                    value: root.hasResult ? Texts.percent(root.result.accuracy, Qt.locale()) : ""
                    label: "准确率"
                    tint: root.kivoraPalette.brandMint
                }
                FigureTile {
                    objectName: "speedTile"
                    kivoraPalette: root.kivoraPalette
                    value: root.hasResult ? Texts.decimal(root.result.speed, Qt.locale()) : ""
                    label: "正确字符 / 分钟"
                    tint: root.kivoraPalette.brandWarm
                }
            }
            Text {
                objectName: "ticketLine"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
                text: Texts.ticketLine(root.trainer.roundTickets, root.trainer.typingTickets)
                color: root.kivoraPalette.inkPrimary
                font.pixelSize: StorybookStyle.bodySize
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "reasonLine"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
                visible: root.hasResult && !root.result.eligible
                text: Texts.reasonLine(root.trainer.eligibilityMessage)
                color: root.kivoraPalette.inkPrimary
                font.pixelSize: StorybookStyle.bodySize
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "levelLine"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
                text: Texts.levelLine(root.trainer.level, root.trainer.unlockedLevel, root.trainer.clearedFinalLesson, root.streak,
                                      root.trainer.finalLevel, root.trainer.clearingStreak)
                color: root.kivoraPalette.inkPrimary
                font.pixelSize: StorybookStyle.bodySize
                wrapMode: Text.Wrap
            }
            StorybookPrimaryButton {
                objectName: "continueButton"
                kivoraPalette: root.kivoraPalette
                text: "继续练习"
                onClicked: {
                    if (root.trainer.level !== root.trainer.unlockedLevel)
                        root.trainer.level = root.trainer.unlockedLevel
                    root.trainer.openCourse(false)
                }
            }
        }
    }
}
