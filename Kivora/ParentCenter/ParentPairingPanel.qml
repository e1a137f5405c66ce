import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Pairing

// The "连接家人" section: how a computer joins the family from the parent's iPhone, the
// warning for an administrator desktop user, "打开家庭配对", and the pairing and sync state
// of this computer as it is now.
ScrollView {
    id: root
    // A focus scope, which would report the keyboard's focus as an unnamed panel beside
    // the control that has it.
    Accessible.ignored: true

    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property ParentPairingPanelState panel: panelState

    signal openPairing()

    objectName: "parentPairingPanel"
    contentWidth: availableWidth
    // The page's margins scroll too: the last row comes fully into view, never under the edge.
    contentHeight: pageColumn.implicitHeight + 48

    ParentPairingPanelState {
        id: panelState
    }

    ColumnLayout {
        id: pageColumn
        x: 24
        y: 24
        width: Math.max(0, Math.min(640, root.availableWidth - 48))
        spacing: 12

        StorybookText {
            text: "连接家长 iPhone"
            font.pixelSize: 18
            font.bold: true
            color: root.kivoraPalette.inkPrimary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        StorybookText {
            Layout.fillWidth: true
            text: "在家长 iPhone 创建家庭并添加这台电脑。在这台电脑接受家长发来的邀请后，回到 iPhone 确认设备并分配孩子档案。"
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.round(font.pixelSize * 1.3) + 4
            color: root.kivoraPalette.inkSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        StorybookText {
            objectName: "administratorWarning"
            Layout.fillWidth: true
            visible: panelState.warnsAdministrator
            text: "当前登录这台电脑的用户是系统管理员；正式交给孩子单独使用时，建议在桌面的用户设置中为孩子使用普通用户账户。"
            wrapMode: Text.Wrap
            color: "orange"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        StorybookPrimaryButton {
            objectName: "openPairingButton"
            text: "打开家庭配对"
            color: root.kivoraPalette.brandPrimary
            onClicked: root.openPairing()
        }

        StorybookText {
            Layout.topMargin: 12
            text: "配对与同步状态"
            font.pixelSize: 18
            font.bold: true
            color: root.kivoraPalette.inkPrimary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        StorybookText {
            objectName: "statusMessage"
            Layout.fillWidth: true
            text: panelState.statusMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: root.kivoraPalette.inkPrimary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        StorybookText {
            objectName: "assignmentMessage"
            Layout.fillWidth: true
            visible: text !== ""
            text: panelState.assignmentMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: root.kivoraPalette.inkPrimary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        StorybookText {
            objectName: "activityLine"
            visible: text !== ""
            text: panelState.activityLine
            color: root.kivoraPalette.inkSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            objectName: "lastSyncRow"
            visible: panelState.lastSyncText !== ""
            spacing: 12
            Accessible.role: Accessible.StaticText
            Accessible.name: "最后同步：" + panelState.lastSyncText
            StorybookText {
                text: "最后同步"
                color: root.kivoraPalette.inkPrimary
                Accessible.ignored: true
            }
            StorybookText {
                text: panelState.lastSyncText
                color: root.kivoraPalette.inkSecondary
                Accessible.ignored: true
            }
        }
    }
}
