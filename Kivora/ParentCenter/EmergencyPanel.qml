import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.RewardPlayer
import Kivora.ParentCenter

// The "应急控制" section: the local emergency panel on the chosen child's wallet. Rewards,
// deductions, pauses, the end of viewing and hand-overs are booked in the child's ledger.
ScrollView {
    id: root
    // A focus scope, which would report the keyboard's focus as an unnamed panel beside
    // the control that has it.
    Accessible.ignored: true

    required property ParentManagementCenter centre
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property LocalFamilyPanel panel: panelModel

    contentWidth: availableWidth
    // The page's margins scroll too: the last row comes fully into view, never under the edge.
    contentHeight: pageColumn.implicitHeight + 48

    LocalFamilyPanel {
        id: panelModel
        rewardPlayer: RewardPlayer
        profileID: root.centre.selectedChild
    }

    ColumnLayout {
        id: pageColumn
        x: 24
        y: 24
        width: Math.max(0, Math.min(640, root.availableWidth - 48))
        spacing: 10

        PanelHead {
            centre: root.centre
            panel: panelModel
            title: "本地应急家长面板"
        }

        ColumnLayout {
            visible: panelModel.hasProfile && panelModel.hasReport
            spacing: 10

            StorybookText {
                objectName: "balanceLine"
                text: panelModel.balanceLine
                color: root.kivoraPalette.inkPrimary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            StorybookText {
                objectName: "rulesLine"
                text: panelModel.rulesLine
                color: root.kivoraPalette.inkPrimary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Repeater {
                objectName: "todayEntries"
                model: panelModel.todayEntries
                delegate: StorybookText {
                    required property string modelData
                    text: modelData
                    color: root.kivoraPalette.inkSecondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            RowLayout {
                StorybookText {
                    text: "奖惩 " + panelModel.amount + " 张心愿券"
                    color: root.kivoraPalette.inkPrimary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                StorybookSpinBox {
                    objectName: "amountStepper"
                    Accessible.name: "奖惩心愿券张数"
                    from: -100
                    to: 100
                    value: panelModel.amount
                    onValueModified: panelModel.amount = value
                }
            }
            StorybookTextField {
                objectName: "reasonField"
                Accessible.name: "奖惩原因"
                Layout.fillWidth: true
                placeholderText: "奖惩原因"
                text: panelModel.reason
                onTextEdited: panelModel.reason = text
            }
            StorybookSecondaryButton {
                objectName: "bookButton"
                text: "记入账本"
                enabled: panelModel.canBook
                onClicked: panelModel.book()
            }
            StorybookSwitch {
                objectName: "continuousPause"
                text: "持续暂停观看，直到家长恢复"
                checked: panelModel.paused
                onToggled: panelModel.setContinuousPause(checked)
            }
            StorybookSecondaryButton {
                objectName: "todayPauseButton"
                visible: !panelModel.paused
                text: panelModel.pausedToday ? "恢复今天的观看" : "今天暂停观看"
                onClicked: panelModel.toggleTodayPause()
            }
            StorybookSecondaryButton {
                objectName: "endViewingButton"
                text: "立即结束观看"
                onClicked: panelModel.endViewing()
            }
            Repeater {
                model: panelModel.waitingOrders
                delegate: StorybookSecondaryButton {
                    required property var modelData
                    text: modelData.label
                    onClicked: panelModel.handOver(modelData.orderID)
                }
            }
        }

        StorybookText {
            objectName: "panelMessage"
            Layout.fillWidth: true
            visible: text !== ""
            text: panelModel.message
            color: root.kivoraPalette.inkPrimary
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
