import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Assistant

// "使用授权与用量": where the children's questions go, the switch that allows the
// assistant here, the daily limit per child and this month's usage of the default
// connection. Without a default connection only "请先添加配置。".
ColumnLayout {
    id: root

    required property ParentConfiguration configuration
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    spacing: 10

    StorybookText {
        visible: !root.configuration.hasDefault
        text: "请先添加配置。"
        color: root.kivoraPalette.inkSecondary
    }
    StorybookText {
        objectName: "useNotice"
        visible: root.configuration.hasDefault
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: root.configuration.notice
        color: root.kivoraPalette.inkPrimary
    }
    StorybookSwitch {
        id: useSwitch
        objectName: "allowAssistantSwitch"
        visible: root.configuration.hasDefault
        text: "允许本机使用 AI"
        Accessible.name: text
        checked: root.configuration.enabled
        onToggled: {
            root.configuration.setUse(checked)
            checked = Qt.binding(() => root.configuration.enabled)
        }
        Connections {
            target: root.configuration
            function onSettingsChanged() { useSwitch.checked = root.configuration.enabled }
        }
    }
    RowLayout {
        visible: root.configuration.hasDefault
        StorybookText {
            objectName: "dailyLimitLabel"
            text: "每个孩子每天最多 " + root.configuration.dailyLimit + " 次"
            color: root.kivoraPalette.inkPrimary
        }
        Item { Layout.fillWidth: true }
        StorybookSpinBox {
            id: limitBox
            objectName: "dailyLimitStepper"
            from: 1
            to: 1000
            stepSize: 1
            editable: true
            value: root.configuration.dailyLimit
            Accessible.name: "每个孩子每天最多 " + root.configuration.dailyLimit + " 次"
            onValueModified: {
                root.configuration.setDailyLimit(value)
                value = Qt.binding(() => root.configuration.dailyLimit)
            }
        }
    }
    RowLayout {
        visible: root.configuration.hasDefault && root.configuration.usageLine !== ""
        StorybookText {
            text: "当前配置本月用量"
            color: root.kivoraPalette.inkPrimary
        }
        Item { Layout.fillWidth: true }
        StorybookText {
            objectName: "usageLine"
            text: root.configuration.usageLine
            color: root.kivoraPalette.inkSecondary
        }
    }
    RowLayout {
        visible: root.configuration.hasDefault && root.configuration.budgetLine !== ""
        StorybookText {
            text: "已用及预留费用 / 月预算"
            color: root.kivoraPalette.inkPrimary
        }
        Item { Layout.fillWidth: true }
        StorybookText {
            objectName: "budgetLine"
            text: root.configuration.budgetLine
            color: root.kivoraPalette.inkSecondary
        }
    }
}
