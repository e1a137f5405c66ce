import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.RewardPlayer
import Kivora.ParentCenter

// The "礼品与兑换" section: the local family panel in its gifts mode. The doors to the
// learning reward editor and to the catalogue editor (gifts and viewing, or mini-game
// rewards), the viewing time bought and left, and every gift order with hand-over and refund.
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

    LearningRewardSheet {
        editor: panelModel.learningEditor
        onClosed: panelModel.closeLearningEditor()
    }

    RewardCatalogSheet {
        editor: panelModel.catalogEditor
        onClosed: panelModel.closeCatalogEditor()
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
            title: "礼品与兑换"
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
            StorybookSecondaryButton {
                text: "学习奖励规则"
                onClicked: panelModel.openLearningEditor()
            }
            StorybookSecondaryButton {
                text: "管理礼品与观看设置"
                onClicked: panelModel.openCatalogEditor(RewardCatalogEditor.Gifts)
            }
            StorybookSecondaryButton {
                text: "小游戏奖励"
                onClicked: panelModel.openCatalogEditor(RewardCatalogEditor.Games)
            }
            StorybookText {
                text: panelModel.viewingLine
                color: root.kivoraPalette.inkPrimary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            StorybookText {
                text: panelModel.watchableLine
                color: root.kivoraPalette.inkPrimary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            StorybookText {
                visible: text !== ""
                Layout.fillWidth: true
                text: panelModel.catalogNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: StorybookStyle.subheadlineSize
                color: root.kivoraPalette.inkSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            StorybookTextField {
                objectName: "refundReasonField"
                Accessible.name: "退券原因"
                Layout.fillWidth: true
                placeholderText: "退券原因"
                text: panelModel.reason
                onTextChanged: panelModel.reason = text
            }
            StorybookText {
                visible: panelModel.orderRows.length === 0
                text: "还没有礼品兑换记录。"
                color: root.kivoraPalette.inkSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Repeater {
                model: panelModel.orderRows
                delegate: GiftOrderRow {
                    panel: panelModel
                    Layout.fillWidth: true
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
