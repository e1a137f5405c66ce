import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Vocabulary

// The vocabulary page's home: today's practice (figures, bar, start and my-words buttons),
// the day's tickets and the three-step guide.
ColumnLayout {
    id: root

    required property VocabularyPageModel model
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    spacing: 18

    StorybookCard {
        accent: root.kivoraPalette.brandMint
        padding: 20

        ColumnLayout {
            width: parent.width
            spacing: 16

            StorybookSectionHeader {
                Layout.fillWidth: true
                title: "今日练习"
                icon: "character.book.closed.fill"
                color: root.kivoraPalette.brandMint
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                FigureTile {
                    objectName: "learnedTile"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    title: "已学进度"
                    icon: "book.fill"
                    figure: root.model.learned + " / " + root.model.target + " 词"
                }
                FigureTile {
                    objectName: "dueTile"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    title: "待巩固"
                    icon: "arrow.clockwise"
                    figure: root.model.due + " 词"
                }
            }
            StorybookProgressBar {
                objectName: "learnedBar"
                Layout.fillWidth: true
                implicitHeight: 10
                value: root.model.learnedFraction
                total: 1
                tint: root.kivoraPalette.brandMint
                Accessible.ignored: true
            }
            RowLayout {
                spacing: 10
                StorybookPrimaryButton {
                    objectName: "startButton"
                    color: root.kivoraPalette.brandMint
                    text: root.model.inProgress ? "继续本轮练习" : "开始今日练习"
                    enabled: root.model.canStart
                    onClicked: root.model.startOrContinue()
                }
                StorybookSecondaryButton {
                    objectName: "myWordsButton"
                    text: "我的单词"
                    onClicked: root.model.openShelf()
                }
            }
            StorybookText {
                objectName: "allPractisedNote"
                visible: !root.model.canStart
                Layout.fillWidth: true
                text: "今天的词都练过了，可以去「我的单词」复习。"
                color: root.kivoraPalette.inkSecondary
                wrapMode: Text.Wrap
            }
        }
    }

    StorybookCard {
        accent: root.kivoraPalette.brandGold
        padding: 16

        ColumnLayout {
            width: parent.width
            spacing: 8

            LearningBadge {
                objectName: "earnedBadge"
                icon: "ticket.fill"
                color: root.kivoraPalette.brandGold
                text: "今日已得 " + root.model.earnedToday + " 张心愿券"
            }
            StorybookText {
                objectName: "ticketLine"
                Layout.fillWidth: true
                text: root.model.ticketLine
                color: root.kivoraPalette.inkPrimary
                font.pixelSize: StorybookStyle.headlineSize
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            StorybookText {
                Layout.fillWidth: true
                text: "新词第一次独立答对记一次，至少 24 小时后再独立答对记一次。每满 5 次发券，零头会保留。"
                color: root.kivoraPalette.inkSecondary
                font.pixelSize: StorybookStyle.calloutSize
                wrapMode: Text.Wrap
            }
        }
    }

    StorybookCard {
        accent: root.kivoraPalette.brandWarm
        padding: 16

        ColumnLayout {
            width: parent.width
            spacing: 14

            StorybookSectionHeader {
                Layout.fillWidth: true
                title: "每日背单词小指南"
                icon: "book.pages"
                color: root.kivoraPalette.brandWarm
            }
            // Three equal columns; the row is as tall as the tallest step.
            Row {
                id: guideSteps
                readonly property real stepWidth: (width - 2 * spacing) / 3
                Layout.fillWidth: true
                spacing: 12
                GuideStep {
                    width: guideSteps.stepWidth
                    title: "① 看图听发音"
                    text: "看看图，点小喇叭，跟着读一遍。"
                    icon: "speaker.wave.2.fill"
                    color: root.kivoraPalette.brandMint
                }
                GuideStep {
                    width: guideSteps.stepWidth
                    title: "② 趣味测验巩固"
                    text: "不看词卡，试试自己还记得几个词。"
                    icon: "puzzlepiece.fill"
                    color: root.kivoraPalette.brandCoral
                }
                GuideStep {
                    width: guideSteps.stepWidth
                    title: "③ 隔日复习攒心愿券"
                    text: "过 24 小时再来，独立答对就能继续攒券。"
                    icon: "ticket.fill"
                    color: root.kivoraPalette.brandGold
                }
            }
        }
    }
}
