import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning

// The typing course page: the rules and what a round earns, the current level with its
// target speed and its cleared mark or streak, the two ways into practice, and the ladder
// of the five lessons.
ColumnLayout {
    id: root

    required property TrainingViewState viewState
    readonly property Trainer trainer: viewState.model
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property var currentRow: viewState.lessonRows[trainer.level - 1]
    readonly property int clearingStreak: trainer.clearingStreak

    objectName: "typingCourseOverview"
    spacing: 14

    StorybookSectionHeader {
        Layout.fillWidth: true
        title: "键盘指法"
        icon: "keyboard"
        color: root.kivoraPalette.brandPrimary
    }

    Rectangle {
        objectName: "courseRules"
        Layout.fillWidth: true
        implicitHeight: rules.implicitHeight + 28
        radius: 16
        color: StorybookStyle.withOpacity(root.kivoraPalette.brandWarm, 0.12)

        RowLayout {
            id: rules
            anchors.fill: parent
            anchors.margins: 14
            spacing: 12

            StorybookIconMedallion {
                Layout.alignment: Qt.AlignTop
                icon: "list.bullet"
                color: root.kivoraPalette.brandWarm
                size: 40
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 6
                Text {
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    text: "练习规则"
                    color: root.kivoraPalette.inkPrimary
                    font.pixelSize: StorybookStyle.title3Size
                    font.bold: true
                }
                RuleLine {
                    icon: "flag.fill"
                    text: "每轮 3 分钟，准确率达到 95% 并达到目标速度就算达标。连续达标 3 轮可解锁下一关，通过 L4 后即可跟打课文。"
                }
                RuleLine {
                    objectName: "ticketRule"
                    icon: "ticket.fill"
                    text: "有效轮次准确率 ≥ 90% 可得 " + root.viewState.ticketsPerRound + " 张心愿券，达到目标速度再得 "
                          + root.viewState.speedTickets + " 张。"
                }
            }
        }
    }

    StorybookCard {
        objectName: "currentLevelCard"
        Layout.fillWidth: true
        accent: root.kivoraPalette.inkSecondary
        padding: 20

        ColumnLayout {
            width: parent.width
            spacing: 16

            Text {
                Accessible.role: Accessible.Heading
                Accessible.name: text
                text: "当前关卡"
                color: root.kivoraPalette.brandPrimary
                font.pixelSize: StorybookStyle.bodySize
                font.bold: true
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "currentLevel"
                Layout.fillWidth: true
                text: "L" + root.trainer.level + " · " + root.trainer.lessonName
                color: root.kivoraPalette.inkPrimary
                font.pixelSize: StorybookStyle.titleSize
                font.bold: true
                wrapMode: Text.Wrap
            }
            Flow {
                Layout.fillWidth: true
                spacing: 16

                Row {
                    height: levelState.height
                    spacing: 6
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "speedometer"
                        size: 18
                        color: root.kivoraPalette.inkPrimary
                    }
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        anchors.verticalCenter: parent.verticalCenter
                        text: "目标速度 " + root.trainer.lessonTargetSpeed + " 字符/分钟"
                        color: root.kivoraPalette.inkPrimary
                        font.pixelSize: StorybookStyle.title3Size
                        font.bold: true
                    }
                }
                Item {
                    id: levelState
                    width: root.currentRow && root.currentRow.cleared ? clearedBadge.implicitWidth : streakText.implicitWidth
                    height: Math.max(clearedBadge.implicitHeight, streakText.implicitHeight)
                    LearningBadge {
                        id: clearedBadge
                        objectName: "levelClearedBadge"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.currentRow !== undefined && root.currentRow.cleared
                        color: root.kivoraPalette.brandMint
                        icon: "checkmark.seal.fill"
                        text: "本级已通关"
                    }
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        id: streakText
                        objectName: "levelStreak"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !clearedBadge.visible
                        text: "已连续达标 " + (root.currentRow ? root.currentRow.streak : 0) + " / " + root.clearingStreak + " 轮"
                        color: root.kivoraPalette.inkPrimary
                        font.pixelSize: StorybookStyle.title3Size
                    }
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 12
                StorybookPrimaryButton {
                    objectName: "openCourseButton"
                    focusPolicy: Qt.TabFocus
                    color: root.kivoraPalette.brandPrimary
                    text: "开始练打字"
                    onClicked: root.trainer.openCourse(false)
                }
                StorybookSecondaryButton {
                    objectName: "replayTutorialButton"
                    focusPolicy: Qt.TabFocus
                    text: "重看摆手教学"
                    onClicked: root.trainer.openCourse(true)
                }
            }
        }
    }

    Text {
        Accessible.role: Accessible.Heading
        Accessible.name: text
        text: "课程阶梯"
        color: root.kivoraPalette.inkPrimary
        font.pixelSize: StorybookStyle.titleSize
        font.bold: true
    }

    Repeater {
        model: root.viewState.lessonRows

        LessonLadderRow {
            required property var modelData
            objectName: "lessonRow_" + modelData.id
            Layout.fillWidth: true
            row: modelData
            onChosen: lessonID => {
                if (root.trainer.level !== lessonID)
                    root.trainer.level = lessonID
            }
        }
    }

    component RuleLine: RowLayout {
        property alias icon: symbol.name
        property alias text: label.text
        Layout.fillWidth: true
        spacing: 6
        SymbolIcon {
            id: symbol
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
            size: 15
            color: root.kivoraPalette.inkSecondary
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            id: label
            Layout.fillWidth: true
            color: root.kivoraPalette.inkSecondary
            font.pixelSize: StorybookStyle.bodySize
            wrapMode: Text.Wrap
        }
    }
}
